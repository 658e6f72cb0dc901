#!/usr/bin/env bash
# The first run from an empty data directory, as a person does it: pick
# Deutsch in the language list, Next, page through the whole tutorial and
# finish it. settings.ini then holds the choice, and the next start opens on
# the home screen in German (the same picture the first run ended on, and not
# the English one).
source "$(dirname "$0")/lib.sh" "$1"

settings=$E2E_DATA/Velu/settings.ini
value_of() { awk -v k="$1" '$1 == k { sub(/^[^ ]* /, ""); print; exit }' "$settings"; }
has_value() { [ "$(value_of "$1")" = "$2" ]; }

# The window's 320x560 client area out of a full-screen shot.
window_shot() {
  e2e_move 160 100  # away from every control, so nothing is highlighted
  e2e_settled_screenshot "$1-full"
  convert "$E2E_TMP/$1-full.png" -crop 320x560+0+0 +repage "$E2E_TMP/$1.png"
}
same_picture() { [ "$(compare -metric AE "$E2E_TMP/$1.png" "$E2E_TMP/$2.png" null: 2>&1)" = 0 ]; }
different_picture() { ! same_picture "$1" "$2"; }

e2e_start_x
e2e_start_app
e2e_wait_window
e2e_move_window 0 0

e2e_check "the first start wrote the defaults" test -f "$settings"
e2e_check "no language on record yet" has_value language ""
e2e_check "tutorial not seen yet" has_value tutorial_seen 0

# The language field sits in the middle of the window; Deutsch is the fourth row of its list.
e2e_click 160 280
e2e_click 160 432
e2e_check "the choice is written at once (language de)" e2e_until 10 has_value language de
window_shot picker-de

# Next, then five NEXT and FINISH on the tutorial's right button.
e2e_then_screen 5 e2e_click 160 341
window_shot tutorial-0
e2e_check "Next left the picker" different_picture picker-de tutorial-0
for page in 1 2 3 4 5; do
  e2e_then_log "VELU: tutorial page $((page + 1))" e2e_click 226 539
done
window_shot tutorial-5
e2e_check "the tutorial is still open before FINISH" has_value tutorial_seen 0
e2e_click 226 539
e2e_check "FINISH recorded the tutorial as seen" e2e_until 10 has_value tutorial_seen 1
e2e_check "language still de" has_value language de
window_shot home-first-run

e2e_close_window
e2e_wait_exit 10
e2e_check "closed with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
cp "$settings" "$E2E_TMP/settings-after-first-run.ini"

# The second start goes straight to the home screen, in German.
e2e_start_app
e2e_wait_window
e2e_move_window 0 0
window_shot home-second-start
e2e_check "the second start shows the home screen the first run ended on" \
  same_picture home-first-run home-second-start
e2e_check "the second start did not rewrite the choices" \
  cmp -s "$settings" "$E2E_TMP/settings-after-first-run.ini"
e2e_close_window
e2e_wait_exit 10

# The same home screen in English differs: the picture above is the German one.
sed -i 's/^language de$/language en/' "$settings"
e2e_start_app
e2e_wait_window
e2e_move_window 0 0
window_shot home-english
e2e_check "the English home screen looks different" different_picture home-english home-second-start
e2e_close_window
e2e_wait_exit 10

expected="speed 6
max_rounds 4
max_breaths 30
pause_seconds 2
sound_volume 100
tutorial_seen 1
theme 0
dark_mode 0
on_screen_keyboard 0
progressive_speed 1
progressive_start_speed 3
advanced_session_controls 0
hold_display_mode 0
language de
appearance follow
guidance voice_and_tones
hold_callouts 1
cue_pulse 0
read_aloud follow
tables_safety_seen 0"
e2e_check "settings.ini after the first run is the defaults with tutorial_seen 1 and language de" \
  test "$(cat "$E2E_TMP/settings-after-first-run.ini")" = "$expected"
# What belongs to this computer stays out of the shared file.
e2e_check "computer.ini holds the computer's own defaults" \
  test "$(cat "$E2E_DATA/Velu/computer.ini")" = "fullscreen 0
reminder 0
reminder_time 20:00
reminder_days 1111111
backups 1"

e2e_finish
