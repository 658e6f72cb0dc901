#!/usr/bin/env bash
# Without any display (no DISPLAY, no WAYLAND_DISPLAY, no SDL_VIDEODRIVER) the
# program must not run invisibly: it reports the failure on standard error
# and exits with code 1, touching no data.
source "$(dirname "$0")/lib.sh" "$1"

e2e_start_app -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
e2e_wait_exit 20
e2e_check "exit code is 1 (got $E2E_RC)" test "$E2E_RC" = 1
e2e_check "standard error starts with the failure text" \
  test "$(head -c 33 "$E2E_STDERR")" = "Velumo could not create a window."
e2e_check "the failure names the log file's real place" grep -qF "A full log was written to $E2E_LOG." "$E2E_STDERR"
e2e_check "no log in the working directory" test ! -e "$E2E_WORK/velu.log"
e2e_check "the log records the failed window" grep -qF "[ERROR] VELU: InitWindow failed" "$E2E_LOG"
e2e_check "no data directory was created" test ! -e "$E2E_DATA/Velu"

e2e_finish
