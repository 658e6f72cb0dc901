// The current frame size in pixels, kept beside the application record. The
// shell sets it at start-up and every frame; the circle layout and the
// screens read it.
#include "core/app_state.h"

int g_frame_w = 320;
int g_frame_h = 560;
