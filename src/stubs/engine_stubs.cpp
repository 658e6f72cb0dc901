// Stand-ins that let the engine and the settings file link while the shell,
// cue and results modules are still being written. Every real definition
// overrides these weak ones.
#include "app/shell.h"
#include "session/cues.h"
#include "session/results.h"

__attribute__((weak)) void app_init(AppState *) {}
__attribute__((weak)) void shell_refresh_texts(AppState *) {}
__attribute__((weak)) void play_cue(AppState *, Sound, float) {}
__attribute__((weak)) void cue_snapshot(AppState *) {}
__attribute__((weak)) bool session_has_holds(AppState *) { return false; }
__attribute__((weak)) bool session_save(AppState *) { return false; }
