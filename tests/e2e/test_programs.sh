#!/usr/bin/env bash
# Programs with a real X server and real input: the current (short) settings
# saved as a program on the Programs tab and named by typing, renamed, then
# chosen on home with the Left and Right keys, each choice reaching
# settings.ini; Enter starts a practice with the chosen program's values.
source "$(dirname "$0")/lib.sh" "$1"

e2e_write_home_settings speed=12 max_rounds=2 max_breaths=15 pause_seconds=1 sound_volume=0
PROGRAMS=$E2E_DATA/Velu/programs.ini
SETTINGS=$E2E_DATA/Velu/settings.ini

# Control centres at 320x560.
SETTINGS_TAB="258 531"
PRACTICE_ROW="160 128"
PROGRAMS_TAB="257 88"
SAVE_BUTTON="40 142"
RENAME_BUTTON="100 186"
CLOSE="289 25"

# wait_for_line file line [seconds]: waits until the file holds the whole line.
wait_for_line() {
  local _
  for _ in $(seq 1 $((${3:-5} * 10))); do
    grep -qxF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

e2e_start_x
e2e_start_app
e2e_wait_window
e2e_move_window 0 0

# shellcheck disable=SC2086
{
  e2e_click $SETTINGS_TAB
  e2e_click $PRACTICE_ROW
  e2e_click $PROGRAMS_TAB
  e2e_click $SAVE_BUTTON
}
e2e_check "saving writes the new program, chosen" wait_for_line "$PROGRAMS" "chosen 3"
e2e_key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
e2e_type "Quick"
e2e_key Return
e2e_check "the typed name is kept" wait_for_line "$PROGRAMS" "name Quick"

# shellcheck disable=SC2086
e2e_click $RENAME_BUTTON
e2e_key BackSpace BackSpace BackSpace BackSpace BackSpace
e2e_type "Fast"
e2e_key Return
e2e_check "renamed" wait_for_line "$PROGRAMS" "name Fast"
no_program_lines() { ! grep -q '^name \|program' "$SETTINGS"; }
e2e_check "settings.ini keeps its own lines only" no_program_lines

# shellcheck disable=SC2086
e2e_click $CLOSE
e2e_screenshot home
e2e_key Left
e2e_check "Left chooses the built-in before it" \
  e2e_wait_log "VELU: program 2 chosen: speed 7, 6 rounds of 40 breaths" 5
e2e_check "its values reach settings.ini" wait_for_line "$SETTINGS" "max_rounds 6"
e2e_key Right
e2e_check "Right comes back to the saved program" \
  e2e_wait_log "VELU: program 3 chosen: speed 12, 2 rounds of 15 breaths" 5
e2e_check "and its values to settings.ini" wait_for_line "$SETTINGS" "max_rounds 2"
e2e_check "the file says it is chosen" wait_for_line "$PROGRAMS" "chosen 3"

e2e_key Return
e2e_check "Enter starts the practice (the back button is drawn)" \
  e2e_wait_pixel 16 16 5 not "$(e2e_pixel home 16 16)"

e2e_close_window
e2e_wait_exit 10
e2e_check "closing the window exits with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
e2e_check "settings.ini still has the saved program's values" grep -qx "speed 12" "$SETTINGS"
e2e_finish
