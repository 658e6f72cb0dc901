// A screen that reads the keyboard through SDL itself instead of the platform layer.
#include <SDL2/SDL.h>

#include "core/app_state.h"

bool shift_held() { return (SDL_GetModState() & KMOD_SHIFT) != 0; }
