// What a screen tells the keyboard focus beyond the basic calls of
// kovra_widgets.h: keys it keeps for itself, the scrolled view its controls
// lie in, and a header whose own controls come before its close button.
#pragma once

// Enter and Space belong to the screen in the next kovra_focus_begin_frame
// (a running breath hold ends on them, whatever has the focus); told before
// each frame, 0 gives them back.
void kovra_focus_keep_activate_keys(int kept);
// Whether they were kept for this frame: a press that reached a focused
// control at the frame's start (Continue, say) must not act again on the
// screen because the control changed what the screen would do with it.
int kovra_focus_activate_keys_kept();

// The controls asked for after this lie in a view scrolled between top and
// bottom (screen rows): kovra_focus_view_delta then tells how far to scroll
// (+ down) to bring the focused one into it, 0 when it is in view or outside
// any view. Every control the keyboard reaches is scrolled to.
void kovra_focus_view(int top, int bottom);
void kovra_focus_view_end();
int kovra_focus_view_delta();

// The header's close button alone (1 when pressed), for a header whose own
// controls come before it in Tab order: kovra_header(title, 0), they, then
// this, so Tab goes left to right as the eye does.
int kovra_header_close();
