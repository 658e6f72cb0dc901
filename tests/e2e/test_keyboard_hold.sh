#!/usr/bin/env bash
# Keys as a person (or a tool) sends them, through a real X server: Space ends
# the breath hold wherever a Tab left the ring (on Back, on Volume), never
# opening the leave dialog or the volume panel; a burst of eight Tabs and
# Return 5 ms apart opens Settings; a quick Shift+Tab chord moves back.
source "$(dirname "$0")/lib.sh" "$1"

running() { kill -0 "$E2E_APP_PID" 2>/dev/null; }
log_count() { grep -cF -- "$1" "$E2E_LOG" 2>/dev/null || true; }
# Waits until the log holds the text more than n times.
wait_count() {
  local text=$1 n=$2 limit=${3:-30} i
  for i in $(seq 1 $((limit * 10))); do
    [ "$(log_count "$text")" -gt "$n" ] && return 0
    sleep 0.1
  done
  return 1
}

e2e_write_home_settings speed=12 max_rounds=2 max_breaths=15
e2e_start_x
e2e_start_app
e2e_wait_window
e2e_move_window 0 0

# ---- Space in the hold after Tab, twice over ----
e2e_key Return
e2e_check "Enter started the practice" e2e_wait_log "VELU: screen 1 shown" 10
e2e_check "the breathing began" e2e_wait_log "VELU: session phase 1" 30
e2e_key Tab
e2e_check "Tab put the ring on Back" e2e_wait_log "VELU: focus on Back" 10
for round in 1 2; do
  holds=$(log_count "VELU: session phase 2")
  recoveries=$(log_count "VELU: session phase 3")
  e2e_check "round $round: the hold began" wait_count "VELU: session phase 2" "$holds" 60
  sleep 1
  e2e_key space
  e2e_check "round $round: Space ended the hold (the recovery began)" wait_count "VELU: session phase 3" "$recoveries" 10
  e2e_check "round $round: no leave dialog asked" test "$(log_count "VELU: focus on Cancel")" = 0
  # The ring on to Volume for the second hold.
  [ "$round" = 1 ] && e2e_key Tab
done
e2e_check "the results appear" e2e_wait_log "VELU: screen 2 shown" 60
e2e_check "the program runs on" running

# ---- A burst within one frame ----
homes=$(log_count "VELU: screen 0 shown")
e2e_key Escape   # the results are left for home
e2e_check "back home" wait_count "VELU: screen 0 shown" "$homes" 10
settings_shown=$(log_count "VELU: screen 3 shown")
e2e_focus
xdotool key --delay 5 Tab Tab Tab Tab Tab Tab Tab Tab Return
e2e_check "eight Tabs and Return, 5 ms apart, opened Settings" wait_count "VELU: screen 3 shown" "$settings_shown" 10
homes=$(log_count "VELU: screen 0 shown")
e2e_key BackSpace
e2e_check "home again" wait_count "VELU: screen 0 shown" "$homes" 10
nexts=$(log_count "VELU: focus on Next program")
e2e_key Tab Tab Tab
e2e_check "three Tabs reach the next program" wait_count "VELU: focus on Next program" "$nexts" 10
programs=$(log_count "VELU: focus on Program")
e2e_focus
xdotool key --delay 0 shift+Tab
e2e_check "a quick Shift+Tab chord moved back" wait_count "VELU: focus on Program" "$programs" 10
e2e_key Escape
e2e_wait_exit 10
e2e_check "Escape on the home screen ends the program with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
e2e_finish
