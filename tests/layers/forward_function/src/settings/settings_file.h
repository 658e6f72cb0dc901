// The settings' language, as the settings file holds it.
#pragma once

const char *settings_language();
