// Fading a playing sound out, for the spoken guidance: a phrase that gives
// way to the next, or is silenced when the session is left, ends over a few
// milliseconds rather than on a click. Implemented with the other sounds in
// audio.cpp.
#pragma once

#include "plat.h"

namespace plat {

// Brings a playing sound down to silence over `ms` milliseconds and stops it
// there (at once for 0); nothing when it is not playing.
void fade_out_sound(Sound sound, int ms);

} // namespace plat
