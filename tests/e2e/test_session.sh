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
e2e_check "the play button starts the session" e2e_then_screen 1 e2e_click $PLAY
e2e_check "the session screen shows the advanced row" e2e_wait_pixel 200 514 20 not "$bg"
e2e_screenshot countdown

skip() {
  # shellcheck disable=SC2086
  e2e_click $SKIP
}
now() { date +%s.%N; }
phase() { e2e_wait_log "SESSION: round $1" 30; }

# hold_for SECONDS: waits until the hold has lasted that long, then Space. The
# length the file must hold is bounded by what was measured around the two
# moments (the click that began it, the key that ended it), not by a guess of
# how long the machine took.
hold_for() {
  local want=$1 begun=$2
  while awk -v b="$begun" -v n="$(now)" -v w="$want" 'BEGIN { exit !(n - b < w) }'; do sleep 0.05; done
  PRESSED=$(now)
  e2e_key space
}

# Round 1: skip the countdown and the breathing, hold, Space.
skip                # countdown -> breathing
phase "1, breathing"
before1=$(now)
skip                # breathing -> hold
phase "1, hold"
after1=$(now)
hold_for 3 "$after1"
pressed1=$PRESSED
phase "1, recovery"
end1=$(now)
e2e_screenshot recovery
skip                # recovery -> release
# Round 2: the release and the 1-second wait run out by themselves.
phase "2, breathing"
before2=$(now)
skip                # breathing -> hold
phase "2, hold"
after2=$(now)
hold_for 2 "$after2"
pressed2=$PRESSED
phase "2, recovery"
end2=$(now)
skip                # recovery -> release; the session ends on its own
results_shown() { e2e_screenshot results; [ "$(e2e_pixel results 300 100)" != "$bg" ]; }
for _ in $(seq 1 100); do results_shown && break; sleep 0.1; done
e2e_check "the results appear" results_shown
e2e_check "no file before Save" test -z "$(find "$E2E_DATA/Velu" -name 'velu-*' -type f)"

# shellcheck disable=SC2086
e2e_click $SAVE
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
  # A hold is stored in whole seconds: at least the shortest it can have been
  # (from the hold seen in the log to the key being sent) rounded down, at
  # most the longest (from the Skip click sent to the recovery seen in the
  # log) rounded up.
  within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= int(lo) && v <= int(hi) + 1) }'; }
  span() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
  lo1=$(span "$after1" "$pressed1"); hi1=$(span "$before1" "$end1")
  lo2=$(span "$after2" "$pressed2"); hi2=$(span "$before2" "$end2")
  e2e_check "two lines" test "$(wc -l <"$f")" = 2
  e2e_check "the first hold ($first s) lies in [$lo1, $hi1] s as measured" within "$first" "$lo1" "$hi1"
  e2e_check "the second hold ($second s) lies in [$lo2, $hi2] s as measured" within "$second" "$lo2" "$hi2"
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
