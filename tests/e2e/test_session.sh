#!/usr/bin/env bash
# The main path with a real X server and real input: a prepared settings file
# (language chosen, tutorial seen, advanced controls on), PLAY, a session
# skipped through with the skip button, real holds of a few seconds ended with
# the Space key, the results, Save; then the session file and the log.
source "$(dirname "$0")/lib.sh" "$1"

e2e_write_home_settings speed=12 max_rounds=2 max_breaths=15 pause_seconds=1 sound_volume=60 \
  advanced_session_controls=1

# Control centres at 320x560.
PLAY="160 443"
SKIP="215 532"
SAVE="234 535"

e2e_start_x
e2e_start_app
e2e_wait_window
e2e_move_window 0 0
e2e_screenshot home
bg=$(e2e_pixel home 5 100)
e2e_check "starts on the home screen (resting circle drawn)" \
  test "$(e2e_pixel home 160 230)" != "$bg"

# shellcheck disable=SC2086
e2e_click $PLAY
sleep 0.3
e2e_screenshot countdown
e2e_check "the session screen shows the advanced row" test "$(e2e_pixel countdown 200 514)" != "$bg"

skip() {
  # shellcheck disable=SC2086
  e2e_click $SKIP
}

# Round 1: skip the countdown and the breathing, hold, Space.
skip                # countdown -> breathing
skip                # breathing -> hold
sleep 3.4
e2e_key space
e2e_screenshot recovery
skip                # recovery -> release
# Round 2: the release and the 1-second wait run out; breathing lasts ~26 s.
sleep 3
skip                # breathing -> hold
sleep 2.4
e2e_key space
skip                # recovery -> release; the session ends on its own
sleep 1.5
e2e_screenshot results
e2e_check "no file before Save" test -z "$(find "$E2E_DATA/Velu" -name 'velu-*' -type f)"

# shellcheck disable=SC2086
e2e_click $SAVE
sleep 0.5
e2e_wait_log "VELU: session saved successfully" 5
mapfile -t files < <(find "$E2E_DATA/Velu" -name 'velu-*' -type f)
e2e_check "exactly one session file (got ${#files[@]})" test "${#files[@]}" = 1
if [ "${#files[@]}" = 1 ]; then
  f=${files[0]}
  day=$(date +%Y/%m/%d)
  e2e_check "the file lies under today's date ($f)" grep -q "/Velu/$day/velu-[0-9]\{6\}$" <<<"$f"
  content=$(cat "$f")
  e2e_note "session file: $(tr '\n' ' ' <"$f")"
  first=$(sed -n 1p "$f"); second=$(sed -n 2p "$f")
  e2e_check "two lines, the holds of about 3 and 2 seconds" \
    bash -c '[ "$(wc -l <"$1")" = 2 ] && [ "$2" -ge 2 ] && [ "$2" -le 4 ] && [ "$3" -ge 1 ] && [ "$3" -le 3 ]' _ "$f" "$first" "$second"
  e2e_check "the log names the saved file" grep -qF "DATA: saved session to $f" "$E2E_LOG"
fi
e2e_check "the log says the session was saved" grep -qF "[INFO] VELU: session saved successfully" "$E2E_LOG"
e2e_check "no save failure logged" bash -c '! grep -qF "session save failed" "$1"' _ "$E2E_LOG"

e2e_screenshot after_save
e2e_check "back on the home screen (title area drawn like at start)" \
  test "$(e2e_pixel after_save 160 230)" = "$(e2e_pixel home 160 230)"

e2e_close_window
e2e_wait_exit 10
e2e_check "closing the window exits with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
e2e_finish
