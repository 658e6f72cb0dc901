// The texts asking the settings for the language by a declaration of their own.
#include "locale/locale.h"

extern const char *settings_language();

const char *locale_code() { return settings_language(); }
