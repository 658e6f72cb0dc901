// The modifiers of this frame's key events, beside plat.h's event queue: a
// quick Shift+Tab chord can be over (Shift up again) before the frame that
// reads it, so the frame's key-down table cannot say what was held; the key
// event itself can.
#pragma once

namespace plat {

enum KeyModifier { KEY_MOD_SHIFT = 1, KEY_MOD_CONTROL = 2, KEY_MOD_ALT = 4 };

// The KeyModifier bits held when the frame's input event `index` (see
// get_input_event) came; 0 for a typed character or an index outside.
int get_input_event_mods(int index);

} // namespace plat
