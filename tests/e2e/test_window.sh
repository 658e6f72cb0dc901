#!/usr/bin/env bash
# The program opens a resizable 320x560 window titled "Velumo" with its icon
# in every size the window manager uses, follows a resize to 640x1120 with
# frames that fill the new size, logs its start-up,
# and ends with exit code 0 when the window is closed or Escape is pressed.
source "$(dirname "$0")/lib.sh" "$1"

e2e_start_x
e2e_start_app
e2e_wait_window

e2e_check "client size is 320x560" test "$(e2e_window_size)" = "320 560"
e2e_check "log holds the start-up line" grep -qF "[INFO] VELU: Windows startup" "$E2E_LOG"
hints=$(xprop -id "$E2E_WID" WM_NORMAL_HINTS)
e2e_check "window is resizable (no fixed maximum size)" \
  bash -c '! grep -q "program specified maximum size: 320 by 560" <<<"$1"' _ "$hints"
# The window manager gets the icon in each size it draws one at.
icons=$(xprop -id "$E2E_WID" _NET_WM_ICON | grep -oE "Icon \([0-9]+ x [0-9]+\)" | tr '\n' ' ')
for size in 16 32 48 64 128; do
  e2e_check "the window carries a ${size}x${size} icon ($icons)" grep -qF "Icon ($size x $size)" <<<"$icons"
done

# At the top-left corner the doubled window shows its first 1024 rows.
e2e_move_window 0 0
e2e_screenshot before
e2e_resize 640 1120
e2e_check "client size is 640x1120 after the resize" test "$(e2e_window_size)" = "640 1120"
# The new area is drawn once the program has its next frame out.
e2e_check "the new area is drawn" e2e_wait_pixel 630 1000 20 not "0,0,0"
e2e_screenshot after
not_black() { [ "$(e2e_pixel after "$1" "$2")" != "0,0,0" ]; }
for spot in "630 20" "630 1000" "10 1000" "400 700" "600 600"; do
  # shellcheck disable=SC2086
  e2e_check "pixel ($spot) of the new area is drawn" not_black $spot
done
e2e_check "nothing drawn beyond the window" test "$(e2e_pixel after 700 500)" = "0,0,0"

e2e_close_window
e2e_wait_exit 10
e2e_check "closing the window exits with code 0 (got $E2E_RC)" test "$E2E_RC" = 0

# Escape, the exit key, ends the program the same way.
e2e_start_app
e2e_wait_window
e2e_key Escape
e2e_wait_exit 10
e2e_check "Escape exits with code 0 (got $E2E_RC)" test "$E2E_RC" = 0

e2e_finish
