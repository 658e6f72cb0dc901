// Stand-ins for the settings screen's shared pieces until that screen lands.
#include "settings/settings_screen.h"

__attribute__((weak)) int hold_display_choice(AppState *, int, int, int) { return 0; }
__attribute__((weak)) void preview_circle_draw(const BreathState *, int, int) {}
