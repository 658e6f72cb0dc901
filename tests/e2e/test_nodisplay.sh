#!/usr/bin/env bash
# Without any display (no DISPLAY, no WAYLAND_DISPLAY, no SDL_VIDEODRIVER) the
# program must not run invisibly: it reports the failure on standard error
# and exits with code 1, touching no data. Neither does it without any home
# folder, nor do --help and --version succeed when their answer is lost.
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

# Without HOME the password database gives the home folder; with no entry
# there either the program says so and stops, writing nothing into the
# folder it was started from.
shim=$E2E_TMP/no_passwd.so
cc -shared -fPIC -o "$shim" "$(dirname "$0")/no_passwd.c" || e2e_fail "could not build no_passwd.so"
fresh_work() { rm -rf "$E2E_WORK" && mkdir -p "$E2E_WORK"; }
while IFS='|' read -r what env_args rc stderr_text; do
  fresh_work
  # shellcheck disable=SC2086
  e2e_start_app -u HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $env_args
  e2e_wait_exit 20
  e2e_check "$what: exit code $rc (got $E2E_RC)" test "$E2E_RC" = "$rc"
  e2e_check "$what: standard error says why" grep -qF "$stderr_text" "$E2E_STDERR"
  e2e_check "$what: nothing in the working directory" test -z "$(ls -A "$E2E_WORK")"
done <<EOF_CASES
HOME unset, no password entry|LD_PRELOAD=$shim|1|velumo: no home folder: HOME is unset
HOME relative, no password entry|HOME=here LD_PRELOAD=$shim|1|set HOME and start it again
HOME empty, the password entry's home|HOME= XDG_STATE_HOME=$E2E_STATE|1|Velumo could not create a window.
EOF_CASES

# --help and --version that cannot be written fail loudly, never quietly with 0.
for opt in --help --version; do
  for sink in /dev/full closed; do
    if [ "$sink" = closed ]; then
      "$E2E_BIN" "$opt" >&- 2>"$E2E_TMP/write.txt"
    else
      "$E2E_BIN" "$opt" >"$sink" 2>"$E2E_TMP/write.txt"
    fi
    got=$?
    e2e_check "$opt into $sink exits with 1 (got $got)" test "$got" = 1
    e2e_check "$opt into $sink says so on standard error" grep -q "^velumo: write error: " "$E2E_TMP/write.txt"
  done
done

e2e_finish
