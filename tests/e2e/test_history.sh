#!/usr/bin/env bash
# The history of a prepared data directory, worked like a person would: open
# the history tab, open today's day editor, correct a hold by typing, delete a
# round through the confirmation dialog, and find both changes in the files.
source "$(dirname "$0")/lib.sh" "$1"

e2e_write_home_settings

# Two sessions today (2 and 3 rounds) and one in an older month.
day=$E2E_DATA/Velu/$(date +%Y/%m/%d)
mkdir -p "$day" "$E2E_DATA/Velu/2020/01/05"
printf '40\n50\n' >"$day/velu-071530"
printf '60\n70\n80\n' >"$day/velu-214010"
printf '33\n' >"$E2E_DATA/Velu/2020/01/05/velu-060000"

holds() { tr '\n' ' ' <"$1" | sed 's/ *$//'; }
holds_are() { [ "$(holds "$1")" = "$2" ]; }

e2e_start_x
e2e_start_app
e2e_wait_window
e2e_move_window 0 0  # screenshots then show the window at the top left

# The history tab on the home screen's tab bar.
e2e_check "the history opens" e2e_then_screen 6 e2e_click 60 531
e2e_settled_screenshot tree
# The tree opens on this month: year, month, then today's day row (centre 152)
# with its edit pencil at the right.
e2e_click 292 152
# The editor's rows replace the tree's (the header row stays).
e2e_check "the day editor opens" e2e_wait_change tree 200x120+20+200
e2e_settled_screenshot editor
# Editor rows from 72, 32 high: header, 21:40 and its rounds (rows 2..4),
# 07:15 (row 5) and its rounds (rows 6, 7). Edit the 21:40 session's second
# round: 70 becomes 85.
e2e_click 264 184
e2e_key BackSpace BackSpace
e2e_type "85"
e2e_key Return
e2e_until 20 holds_are "$day/velu-214010" "60 85 80"
e2e_check "typed hold written (got '$(holds "$day/velu-214010")')" \
  test "$(holds "$day/velu-214010")" = "60 85 80"

# Delete the 07:15 session's first round through the dialog.
e2e_check "the confirmation opens (the page is shaded)" e2e_then_pixel_changes 5 500 e2e_click 292 280
e2e_screenshot dialog
e2e_click 216 326
e2e_until 20 holds_are "$day/velu-071530" 50
e2e_check "round deleted (got '$(holds "$day/velu-071530")')" \
  test "$(holds "$day/velu-071530")" = "50"
e2e_check "the other sessions are untouched" \
  test "$(holds "$E2E_DATA/Velu/2020/01/05/velu-060000")" = "33"
e2e_check "no stray files in the day directory" \
  test "$(ls -A "$day" | tr '\n' ' ')" = "velu-071530 velu-214010 "

# The screen still answers: back to the tree, then home through the back key.
e2e_key BackSpace
e2e_check "the back key leads home" e2e_then_screen 0 e2e_key BackSpace
e2e_screenshot home
e2e_close_window
e2e_wait_exit 10
e2e_check "closing the window exits with code 0 (got $E2E_RC)" test "$E2E_RC" = 0

e2e_finish
