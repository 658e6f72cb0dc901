#!/usr/bin/env bash
# A short CO2 table with a real X server and real input: a max-hold test
# already saved is its base (a breathing session's longer hold is not), the
# tables button under PLAY, the safety note
# agreed, the first hold marked with C and left to end by itself, the second
# ended with Space; then the table's file and the log. Two steps of two
# seconds (VELUMO_TABLE_SHORT) keep it short.
source "$(dirname "$0")/lib.sh" "$1"

e2e_write_home_settings
day=$(date +%Y/%m/%d)
mkdir -p "$E2E_DATA/Velu/$day"
printf '150\n' >"$E2E_DATA/Velu/$day/velu-000001"
printf 'kind max\nbest 92\nfinished 1\nstep 120 120 0 92 stopped -\n' >"$E2E_DATA/Velu/$day/table-000002"

# Control centres at 320x560.
TABLES="160 479"
PILL="160 527"

e2e_start_x
e2e_start_app VELUMO_TABLE_SHORT=2x2
e2e_wait_window
e2e_move_window 0 0

# shellcheck disable=SC2086
e2e_click $TABLES
e2e_wait_log "TABLE: choice opened, max test 92 s of $(date +%Y-%m-%d)" 5
# shellcheck disable=SC2086
e2e_click $PILL # Start: the safety note first
# shellcheck disable=SC2086
e2e_click $PILL # I understand
e2e_wait_log "TABLE: safety note acknowledged" 5
e2e_wait_log "TABLE: step 1 hold" 10
e2e_key c
e2e_wait_log "TABLE: step 1 first contraction" 5
e2e_wait_log "TABLE: step 2 hold" 10
e2e_key space
e2e_wait_log "s (stopped)" 5
e2e_wait_log "TABLE: saved" 10

file=$(grep -l '^kind co2$' "$E2E_DATA/Velu/$day"/table-* 2>/dev/null | head -n1)
e2e_check "the table is saved under a table name in today's folder" test -n "$file"
text=$(cat "$file" 2>/dev/null)
e2e_check "it is a finished CO2 table based on the test of 92 s" \
  test "$(head -n3 <<<"$text" | tr '\n' ' ')" = "kind co2 best 92 finished 1 "
e2e_check "two steps planned at two seconds each" test "$(grep -c '^step 2 2 2 ' <<<"$text")" -eq 2
e2e_check "the first hold ran to its end with a contraction marked" grep -qE '^step 2 2 2 2 full [01]$' <<<"$text"
e2e_check "the second hold was stopped" grep -qE '^step 2 2 2 [01] stopped -$' <<<"$text"
e2e_check "the settings keep the acknowledged note" grep -q '^tables_safety_seen 2$' "$E2E_DATA/Velu/settings.ini"
e2e_check "the breathing session is untouched" test "$(cat "$E2E_DATA/Velu/$day/velu-000001")" = 150

e2e_close_window
e2e_wait_exit
e2e_finish
