#!/usr/bin/env bash
# A whole practice with the keyboard alone, through a real X server: the first
# start's language picker (Down, Up, Enter), the tutorial (Right to the last
# page, Enter), Escape on the home screen ends the program. Then, with the
# session shortened in the settings file the first start wrote (one round of
# 15 breaths at the fastest pace, so the run takes under a minute), a second
# start: Enter starts the practice, Escape opens and closes the leave dialog,
# Space ends the hold, Enter on the results saves, Escape quits.
source "$(dirname "$0")/lib.sh" "$1"

settings=$E2E_DATA/Velu/settings.ini
value_of() { awk -v k="$1" '$1 == k { sub(/^[^ ]* /, ""); print; exit }' "$settings"; }
has_value() { [ "$(value_of "$1")" = "$2" ]; }
running() { kill -0 "$E2E_APP_PID" 2>/dev/null; }

e2e_start_x
e2e_start_app
e2e_wait_window
e2e_move_window 0 0

# ---- First start: language picker, tutorial, home ----
e2e_check "the first start shows the language picker (no language yet)" has_value language ""
e2e_key Down
e2e_check "Down chose the second language and wrote it" e2e_until 10 bash -c '[ -n "$(awk '\''$1=="language"{print $2}'\'' "$1")" ] && ! grep -qx "language en" "$1"' _ "$settings"
e2e_key Up
e2e_check "Up went back to English" e2e_until 10 has_value language en
e2e_key Return
e2e_key Right Right Right Right Right
e2e_check "five pages on, the tutorial is still open" has_value tutorial_seen 0
e2e_key Return
e2e_check "Enter on the last page finished the tutorial" e2e_until 10 has_value tutorial_seen 1
e2e_wait_log "VELU: screen 0 shown" 20
e2e_settled_screenshot home
bg=$(e2e_pixel home 5 100)
e2e_check "the home screen shows the resting circle" test "$(e2e_pixel home 160 230)" != "$bg"
e2e_key Escape
e2e_wait_exit 10
e2e_check "Escape on the home screen ends the program with code 0 (got $E2E_RC)" test "$E2E_RC" = 0

# ---- A short practice on the second start ----
sed -i -e 's/^speed .*/speed 12/' -e 's/^max_rounds .*/max_rounds 1/' -e 's/^max_breaths .*/max_breaths 15/' \
  -e 's/^progressive_speed .*/progressive_speed 0/' "$settings"
e2e_start_app
e2e_wait_window
e2e_move_window 0 0
e2e_key Return
e2e_check "Enter on the home screen started the practice (the back button is drawn)" \
  e2e_wait_pixel 16 16 20 not "$bg"
e2e_screenshot session

# Escape asks instead of quitting; Escape again closes the question.
e2e_key Escape
e2e_check "Escape in a session opens the leave dialog (the screen is dimmed)" \
  e2e_wait_pixel 5 100 20 not "$bg"
e2e_screenshot leave-dialog
e2e_check "Escape in a session leaves the program running" running
e2e_key Escape
e2e_check "Escape closes the dialog" e2e_wait_pixel 5 100 20 is "$bg"
e2e_screenshot dialog-closed

# The BREATH button appears below the circle when the hold begins.
e2e_check "the hold begins (BREATH shown)" e2e_wait_pixel 160 447 90 not "$bg"
sleep 2.3
e2e_key space
# The hold began after the last screenshot without the button; on a busy
# machine that can be a few seconds before the button was seen.
most=$(awk -v a="$E2E_LAST_MISS" -v b="$(date +%s.%N)" 'BEGIN { print int(b - a) + 1 }')
# The recovery (about 17 s), then the results' summary box.
e2e_check "the results appear" e2e_wait_pixel 300 100 60 not "$bg"
e2e_screenshot results
e2e_check "no file before Enter" test -z "$(find "$E2E_DATA/Velu" -name 'velu-*' -type f)"
e2e_key Return
e2e_wait_log "VELU: session saved successfully" 5
mapfile -t files < <(find "$E2E_DATA/Velu" -name 'velu-*' -type f)
e2e_check "exactly one session file (got ${#files[@]})" test "${#files[@]}" = 1
if [ "${#files[@]}" = 1 ]; then
  e2e_note "session file: $(tr '\n' ' ' <"${files[0]}")"
  hold=$(sed -n 1p "${files[0]}")
  e2e_check "one line, a hold from 2 s (Space 2.3 s after the button was seen) to $most s (got $hold)" \
    bash -c '[ "$(wc -l <"$1")" = 1 ] && [ "$2" -ge 2 ] && [ "$2" -le "$3" ]' _ "${files[0]}" "$hold" "$most"
fi
e2e_check "back on the home screen" e2e_wait_pixel 160 230 20 is "$(e2e_pixel home 160 230)"
e2e_screenshot after-save
e2e_key Escape
e2e_wait_exit 10
e2e_check "Escape on the home screen ends the program with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
e2e_finish
