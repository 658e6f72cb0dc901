#!/usr/bin/env bash
# A hold's first contraction marked with the real C key: one short round
# skipped to its hold, C (twice: the second press is ignored), Space; the
# results show the mark beside the hold, Save writes the marks beside the
# session, whose own file keeps its one line.
source "$(dirname "$0")/lib.sh" "$1"

e2e_write_home_settings speed=12 max_rounds=1 max_breaths=15 pause_seconds=1 sound_volume=0 \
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

# shellcheck disable=SC2086
e2e_click $PLAY
skip() {
  # shellcheck disable=SC2086
  e2e_click $SKIP
}
skip # countdown -> breathing
e2e_check "the breathing begins" e2e_wait_log "SESSION: round 1, breathing" 10
skip # breathing -> hold
e2e_check "the hold begins" e2e_wait_log "SESSION: round 1, hold" 10
e2e_screenshot hold
e2e_key c
e2e_check "C marks the first contraction" e2e_wait_log "SESSION: round 1, first contraction at" 5
e2e_key c
e2e_key space
e2e_check "Space still ends the hold" e2e_wait_log "SESSION: round 1, recovery" 5
e2e_check "only the first press of the hold counted" \
  test "$(grep -c "first contraction at" "$E2E_LOG")" = 1
mark=$(sed -n 's/.*round 1, first contraction at \([0-9]*\)s.*/\1/p' "$E2E_LOG" | head -n1)
skip # recovery -> release; the one round ends the session

results_shown() { e2e_screenshot results; [ "$(e2e_pixel results 300 100)" != "$bg" ]; }
for _ in $(seq 1 100); do results_shown && break; sleep 0.1; done
e2e_check "the results appear" results_shown
# The round's row (from y 215) carries the mark in its right half: the row's
# fill alone is one colour, its text (drawn crisp) a second.
colours=$(convert "$E2E_TMP/results.png" -crop 120x20+180+221 +repage -format %k info:)
e2e_check "the results show the mark beside the hold ($colours colours)" test "$colours" -gt 1

# shellcheck disable=SC2086
e2e_click $SAVE
e2e_check "the session is saved" e2e_wait_log "VELU: session saved successfully" 5
mapfile -t files < <(find "$E2E_DATA/Velu" -name 'velu-*' -type f)
e2e_check "exactly one session file (got ${#files[@]})" test "${#files[@]}" = 1
if [ "${#files[@]}" = 1 ]; then
  f=${files[0]}
  marks=$(dirname "$f")/cont-$(basename "$f" | cut -c6-)
  hold=$(cat "$f")
  e2e_note "session file: $hold; marks file: $(cat "$marks" 2>/dev/null)"
  e2e_check "the session file keeps one line, the hold" grep -qx '[0-9]\+' "$f"
  e2e_check "the marks file lies beside it" test -f "$marks"
  e2e_check "it holds the hold and its mark ($mark s)" test "$(cat "$marks")" = "$hold $mark"
  e2e_check "the mark lies within the hold" test "$mark" -le "$hold"
fi

e2e_close_window
e2e_wait_exit 10
e2e_check "closing the window exits with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
e2e_finish
