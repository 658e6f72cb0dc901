#!/usr/bin/env bash
# On a desktop at twice the usual scale the window opens at twice its design
# size with text twice as large, as its neighbours do: GNOME's and KDE's
# Xft.dpi of 192 in the X resources, or GDK_SCALE=2 for this program alone.
# Without either it opens at 320x560 as before.
source "$(dirname "$0")/lib.sh" "$1"

e2e_write_home_settings

# A screen tall enough for the doubled window.
e2e_start_x 1600x1400

# run NAME [NAME=value...]: starts the program, notes its size and its log's
# text size, takes a picture, and closes it again.
run() {
  local name=$1
  shift
  rm -f "$E2E_LOG"
  e2e_start_app "$@"
  e2e_wait_window
  e2e_move_window 0 0
  SIZE=$(e2e_window_size)
  e2e_until 20 grep -q "VELU: text [0-9]* px" "$E2E_LOG"
  TEXT=$(sed -n 's/.*VELU: text \([0-9]*\) px.*/\1/p' "$E2E_LOG" | tail -n1)
  e2e_screenshot "$name"
  e2e_close_window
  e2e_wait_exit 20
}

run plain
e2e_check "without a desktop scale the window is 320x560 (got $SIZE)" test "$SIZE" = "320 560"
e2e_check "and its text 16 px (got $TEXT)" test "$TEXT" = 16
e2e_check "no desktop scale is logged" bash -c '! grep -q "PLAT: Desktop scale" "$1"' _ "$E2E_LOG"

# What GNOME writes for 2x, among resources of other programs.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER \
  "$(printf 'Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n')"
run xft
e2e_check "at Xft.dpi 192 the window is 640x1120 (got $SIZE)" test "$SIZE" = "640 1120"
e2e_check "and its text 32 px (got $TEXT)" test "$TEXT" = 32
e2e_check "the log names where the scale came from" grep -qF "PLAT: Desktop scale 2.00 from Xft.dpi" "$E2E_LOG"
drawn() { [ "$(e2e_pixel xft "$1" "$2")" != "0,0,0" ]; }
for spot in "5 5" "634 5" "5 1114" "634 1114" "320 560"; do
  # shellcheck disable=SC2086
  e2e_check "the doubled window is drawn at ($spot)" drawn $spot
done
e2e_check "nothing drawn beyond it" test "$(e2e_pixel xft 700 600)" = "0,0,0"

# GTK's variable for one program, with the desktop itself at 1x.
xprop -root -remove RESOURCE_MANAGER
run gdk GDK_SCALE=2
e2e_check "with GDK_SCALE=2 the window is 640x1120 (got $SIZE)" test "$SIZE" = "640 1120"
e2e_check "and its text 32 px (got $TEXT)" test "$TEXT" = 32

e2e_finish
