#!/usr/bin/env bash
# The tables timed by the clock on a busy machine: two processes spin on the
# CPU beside the program while it runs a max-hold test, stopped outright for
# three seconds in the hold (SIGSTOP), and then a short CO2 table based on
# that test. Every rest and hold the files store is held against the log's
# own start and end lines (the wall clock's time of each change): within a
# second, whatever the frames did.
source "$(dirname "$0")/lib.sh" "$1"

busy=()
stop_busy() {
  local p
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null; done
  busy=()
}
trap 'stop_busy; e2e_cleanup' EXIT

e2e_write_home_settings
printf 'tables_safety_seen 2\n' >>"$E2E_DATA/Velu/settings.ini"
day=$(date +%Y/%m/%d)

TABLES="160 479"
PILL="160 527"

e2e_start_x
# A three-second preparation; a CO2 table of two steps of three seconds.
e2e_start_app VELUMO_TABLE_SHORT=2x3
e2e_wait_window
e2e_move_window 0 0
for _ in 1 2; do
  yes >/dev/null &
  busy+=($!)
done

# The time of day a log line gives ("... at 1766000000.123"), its last one.
at() { grep -F "TABLE: $1 at " "$E2E_LOG" | tail -n1 | sed 's/.* at //'; }
# within SECONDS FROM TO: the stored whole seconds are the span's, cut down.
within() {
  python3 -c 'import sys; s, a, b = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]); sys.exit(0 if 0 <= (b - a) - s < 1 else 1)' "$@"
}

# shellcheck disable=SC2086
e2e_click $TABLES
e2e_wait_log "TABLE: choice opened, max test 0 s" 10
# shellcheck disable=SC2086
e2e_click $PILL # no test yet: the max test
e2e_wait_log "TABLE: step 1 hold at" 20
sleep 1
kill -STOP "$E2E_APP_PID"
sleep 3
kill -CONT "$E2E_APP_PID"
sleep 1
e2e_key space
e2e_wait_log "TABLE: step 1 hold ended after" 10
e2e_wait_log "TABLE: saved" 10
max=$(grep -l '^kind max$' "$E2E_DATA/Velu/$day"/table-* 2>/dev/null | head -n1)
e2e_check "the max test is saved" test -n "$max"
held=$(awk '/^step /{print $5}' "$max" 2>/dev/null)
e2e_note "max test: stored ${held}s, log $(at 'step 1 hold') to $(at 'step 1 hold ended')"
e2e_check "the stall of three seconds counts in the hold" test "${held:-0}" -ge 5
e2e_check "the stored hold is the log's span within a second" \
  within "${held:-0}" "$(at 'step 1 hold')" "$(at 'step 1 hold ended')"

# shellcheck disable=SC2086
e2e_click $PILL # Done
# shellcheck disable=SC2086
e2e_click $TABLES
e2e_wait_log "TABLE: choice opened, max test ${held:-0} s" 10
# shellcheck disable=SC2086
e2e_click $PILL # the CO2 table, based on the test
e2e_wait_log "TABLE: co2 started" 10
# The second table saved (the folder looked at anew each time).
saved_twice() { test "$(grep -c 'TABLE: saved ' "$E2E_LOG" 2>/dev/null)" -ge 2; }
e2e_until 60 saved_twice
stop_busy
co2=$(grep -l '^kind co2$' "$E2E_DATA/Velu/$day"/table-* 2>/dev/null | head -n1)
e2e_check "the CO2 table is saved" test -n "$co2"
steps=$(grep -c '^step ' "$co2" 2>/dev/null)
e2e_check "two steps" test "${steps:-0}" -eq 2
for n in 1 2; do
  line=$(grep '^step ' "$co2" | sed -n "${n}p")
  rest=$(awk '{print $3}' <<<"$line")
  hold=$(awk '{print $5}' <<<"$line")
  # The CO2 table's lines come after the max test's in the log.
  rest_at=$(grep -F "TABLE: step $n rest at " "$E2E_LOG" | tail -n1 | sed 's/.* at //')
  hold_at=$(grep -F "TABLE: step $n hold at " "$E2E_LOG" | tail -n1 | sed 's/.* at //')
  end_at=$(grep -F "TABLE: step $n hold ended at " "$E2E_LOG" | tail -n1 | sed 's/.* at //')
  e2e_note "step $n: rest ${rest}s ($rest_at..$hold_at), hold ${hold}s (..$end_at)"
  e2e_check "step $n's rest is the log's span" within "${rest:-0}" "$rest_at" "$hold_at"
  e2e_check "step $n's hold is the log's span" within "${hold:-0}" "$hold_at" "$end_at"
done

e2e_close_window
e2e_wait_exit
e2e_finish
