// The guided tutorial pages shown on first start and from the home screen.
#pragma once

#include <string>

#include "core/app_state.h"

void tutorial_screen(AppState *app);
// Marks the tutorial seen (writing the settings the first time) and goes home.
void tutorial_finish(AppState *app);
// Draws page `page`'s body text at (x, *y) and moves *y below it.
// A page text's lines joined into paragraphs, so it wraps to the window's
// width: the texts were broken for 320 pixels. Blank lines and list items
// ("1.", "-", a bullet) keep their own lines.
std::string tutorial_reflow(const char *text);
void tutorial_step_text(AppState *app, int page, int x, int *y, int width, int size);
