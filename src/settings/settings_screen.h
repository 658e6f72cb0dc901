// The settings screen: the category list and the open page with its tabs.
#pragma once

#include "app/app_state.h"

void settings_screen(AppState *app);
