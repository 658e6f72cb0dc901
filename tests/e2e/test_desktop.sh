#!/usr/bin/env bash
# The program and the desktop, on a private session bus with a stand-in
# Settings portal: a new user's first run draws dark when the desktop prefers
# dark and turns light while running when the desktop switches; the picker
# offers the desktop's language (LANG) and Enter takes it; a second launch on
# the same data opens no window, exits 0 and brings the first one forward.
# Without a bus, a lock file in the runtime directory does the same, and a
# lock left by a killed process blocks nothing.
if [ -z "${VELUMO_E2E_IN_BUS:-}" ]; then
  exec env VELUMO_E2E_IN_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$1"

settings=$E2E_DATA/Velu/settings.ini
portal=$E2E_TMP/settings_portal
look=$E2E_TMP/look
mkdir -p "$look"
# shellcheck disable=SC2046
cc -O1 -o "$portal" "$(dirname "$0")/settings_portal.c" $(pkg-config --cflags --libs dbus-1) || {
  e2e_fail "could not build the stand-in portal"; e2e_finish; }

echo 1 >"$look/color-scheme"
echo true >"$look/enable-animations"
"$portal" "$look" &
portal_pid=$!
trap 'kill $portal_pid 2>/dev/null; e2e_cleanup' EXIT
for _ in $(seq 1 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.portal.Desktop 2>/dev/null | grep -q "boolean true" && break
  sleep 0.1
done

# poll_until SECONDS command...: true once the command succeeds.
poll_until() {
  local limit=$1 i; shift
  for i in $(seq 1 $((limit * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# The brightness (r+g+b) of the window's top-left corner, away from every control.
corner() {
  e2e_screenshot corner
  e2e_pixel corner 4 4 | awk -F, '{ print $1 + $2 + $3 }'
}
is_dark() { [ "$(corner)" -lt 300 ]; }
is_light() { [ "$(corner)" -gt 450 ]; }
velumo_windows() { xdotool search --onlyvisible --name '^Velumo$' 2>/dev/null | wc -l; }

e2e_start_x
e2e_start_app LANG=de_DE.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES=
e2e_wait_window
e2e_move_window 0 0

e2e_check "the desktop's dark preference was read" e2e_wait_log "VELU: desktop look: dark" 10
e2e_check "the first run draws dark" poll_until 5 is_dark
e2e_check "a new user follows the desktop" grep -qx "appearance follow" "$settings"
e2e_check "the desktop's language is offered first" e2e_wait_log "VELU: desktop language de offered first" 5

echo 0 >"$look/color-scheme"
e2e_check "the desktop's switch reaches the running program" e2e_wait_log "VELU: desktop look: light" 5
e2e_check "and it draws light without a restart" poll_until 5 is_light

# A second launch on the same data: no second window, exit 0, the first asked.
first_pid=$E2E_APP_PID
second_rc=$(
  cd "$E2E_WORK" && XDG_DATA_HOME=$E2E_DATA XDG_STATE_HOME=$E2E_STATE timeout 20 "$E2E_BIN" >/dev/null 2>&1
  echo $?
)
e2e_check "the second launch exits 0 (got $second_rc)" test "$second_rc" = 0
e2e_check "the first one was asked for its window" e2e_wait_log "VELU: another launch asked for the window" 5
e2e_check "one window only" test "$(velumo_windows)" = 1
e2e_check "the first one still runs" kill -0 "$first_pid"

# Enter takes the language offered.
e2e_key Return
e2e_check "Enter recorded the desktop's language" poll_until 5 grep -qx "language de" "$settings"
e2e_close_window
e2e_wait_exit 10

# Without a session bus: the lock file in the runtime directory.
runtime=$E2E_TMP/run
mkdir -p "$runtime"
chmod 700 "$runtime"
nobus() { env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$runtime" "$@"; }
nobus_start() {
  (
    cd "$E2E_WORK" || exit 1
    export XDG_DATA_HOME=$E2E_DATA XDG_STATE_HOME=$E2E_STATE
    exec env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$runtime" "$E2E_BIN" >/dev/null 2>&1
  ) &
  E2E_APP_PID=$!
}
: >"$E2E_LOG"
nobus_start
e2e_wait_window
second_rc=$(cd "$E2E_WORK" && XDG_DATA_HOME=$E2E_DATA XDG_STATE_HOME=$E2E_STATE nobus timeout 20 "$E2E_BIN" \
  >/dev/null 2>&1; echo $?)
e2e_check "without a bus the second launch exits 0 (got $second_rc)" test "$second_rc" = 0
e2e_check "without a bus the first one is asked too" e2e_wait_log "VELU: another launch asked for the window" 5
e2e_check "without a bus one window only" test "$(velumo_windows)" = 1

# A crash leaves the lock file; the next start is not blocked by it.
kill -9 "$E2E_APP_PID"
wait "$E2E_APP_PID" 2>/dev/null
E2E_APP_PID=""
e2e_check "the lock file outlives the crash" bash -c 'ls "$1"/*.lock >/dev/null 2>&1' _ "$runtime"
poll_until 5 bash -c '[ "$(xdotool search --onlyvisible --name "^Velumo$" 2>/dev/null | wc -l)" = 0 ]'
nobus_start
e2e_check "a start after the crash opens its window" \
  bash -c 'timeout 20 xdotool search --sync --onlyvisible --name "^Velumo\$" >/dev/null 2>&1'
E2E_WID=$(xdotool search --onlyvisible --name '^Velumo$' 2>/dev/null | head -n1)
e2e_close_window
e2e_wait_exit 10

e2e_finish
