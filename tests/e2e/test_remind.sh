#!/usr/bin/env bash
# The daily reminder against stand-ins on a private session bus: a service
# manager that records its calls and a notification server that records what
# it is asked to show. Turning the reminder on writes and enables the timer
# with the chosen time and days; `velumo --remind` notifies only on a day
# without a saved session; turning it off disables the timer and removes the
# files; without a manager the option says it is unavailable.
if [ -z "${VELUMO_E2E_IN_BUS:-}" ]; then
  exec env VELUMO_E2E_IN_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$1"

here=$(dirname "$0")
for stand_in in fake_systemd fake_notifications; do
  # shellcheck disable=SC2046
  cc -O1 -o "$E2E_TMP/$stand_in" "$here/$stand_in.c" $(pkg-config --cflags --libs dbus-1) || {
    e2e_fail "could not build $stand_in"; e2e_finish; }
done
manager_calls=$E2E_TMP/manager_calls.txt
notify_calls=$E2E_TMP/notify_calls.txt
"$E2E_TMP/fake_systemd" "$manager_calls" &
manager_pid=$!
"$E2E_TMP/fake_notifications" "$notify_calls" &
notify_pid=$!
stop_stand_ins() {
  kill "$manager_pid" "$notify_pid" 2>/dev/null
  wait "$manager_pid" "$notify_pid" 2>/dev/null
}

# remind_wait_name NAME present|absent
remind_wait_name() {
  for _ in $(seq 1 50); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      "string:$1" 2>/dev/null | grep -q "boolean true"; then
      [ "$2" = present ] && return 0
    else
      [ "$2" = absent ] && return 0
    fi
    sleep 0.1
  done
  return 1
}
remind_wait_name org.freedesktop.systemd1 present || { e2e_fail "the stand-in manager did not start"; e2e_finish; }
remind_wait_name org.freedesktop.Notifications present || { e2e_fail "the stand-in notifications did not start"; e2e_finish; }

# remind_wait CONDITION...: polls a command for up to five seconds.
remind_wait() {
  for _ in $(seq 1 50); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

config=$E2E_TMP/config
units=$config/systemd/user
timer=$units/velumo-reminder.timer
service=$units/velumo-reminder.service
# The reminder belongs to the computer: its keys live in computer.ini.
settings=$E2E_DATA/Velu/computer.ini
# The manager's private socket is looked for here: there is none.
mkdir -p "$E2E_TMP/run"
env_common=(XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$E2E_TMP/run")

e2e_write_home_settings
e2e_start_x
e2e_start_app "${env_common[@]}"
e2e_wait_window
e2e_move_window 0 0
# Settings, App, and its first tab (Sound) with the reminder under the volume.
e2e_click 258 531
e2e_click 160 260
e2e_check "the manager is found on the session bus" e2e_wait_log "REMIND: user service manager: on the session bus"
REMIND_SWITCH="27 387"
HOUR_UP="149 427"
SATURDAY="239 469"
SUNDAY="280 469"

e2e_click $REMIND_SWITCH
e2e_check "turning it on writes the timer for every day at 20:00" \
  remind_wait grep -qx 'OnCalendar=\*-\*-\* 20:00:00' "$timer"
e2e_check "the timer catches up on a missed time" grep -qx 'Persistent=true' "$timer"
e2e_check "the service runs this program with --remind" grep -qxF "ExecStart=\"$E2E_BIN\" --remind" "$service"
e2e_check "the manager reloads, then enables and starts the timer" \
  remind_wait test "$(cat "$manager_calls")" = "Reload
EnableUnitFiles velumo-reminder.timer
StartUnit velumo-reminder.timer"

e2e_click $HOUR_UP
e2e_click $SATURDAY
e2e_click $SUNDAY
e2e_check "the new time and days reach the timer" \
  remind_wait grep -qx 'OnCalendar=Mon\.\.Fri \*-\*-\* 21:00:00' "$timer"
e2e_check "the settings keep them under their own keys" \
  test "$(grep '^reminder' "$settings")" = "reminder 1
reminder_time 21:00
reminder_days 1111100"
e2e_screenshot reminder_on

# The timer's run, as the service starts it: no window, one notification.
remind_run() {
  (cd "$E2E_WORK" && env -u LOCALAPPDATA -u APPDATA XDG_DATA_HOME="$E2E_DATA" XDG_STATE_HOME="$E2E_STATE" \
    "${env_common[@]}" timeout 10 "$E2E_BIN" --remind 2>"$E2E_TMP/remind_stderr.txt")
}
remind_run
e2e_check "--remind without a session today ends by itself with 0" test $? -eq 0
e2e_check "it sent one notification with the Start practice action" \
  grep -qx "Notify Time for your breathing practice|You have not practised today yet.|default,Start practice,start-practice,Start practice" \
  "$notify_calls"
today=$E2E_DATA/Velu/$(date +%Y/%m/%d)
mkdir -p "$today"
printf '42\n' >"$today/velu-$(date +%H%M%S)"
remind_run
e2e_check "--remind after a session today ends with 0" test $? -eq 0
e2e_check "and sends nothing" test "$(grep -c '^Notify' "$notify_calls")" -eq 1

e2e_click $REMIND_SWITCH
e2e_check "turning it off removes the timer" remind_wait test ! -e "$timer"
e2e_check "and the service" test ! -e "$service"
e2e_check "the manager stops and disables the timer, then reloads" \
  remind_wait test "$(tail -n 3 "$manager_calls")" = "StopUnit velumo-reminder.timer
DisableUnitFiles velumo-reminder.timer
Reload"
e2e_check "the settings say off" grep -qx 'reminder 0' "$settings"

# Without a manager on the bus or a private socket: unavailable, and said so.
kill "$manager_pid" 2>/dev/null
wait "$manager_pid" 2>/dev/null
remind_wait_name org.freedesktop.systemd1 absent
e2e_key BackSpace
e2e_click 160 260
e2e_check "without a manager the option is unavailable" e2e_wait_log "REMIND: user service manager: none"
e2e_click $REMIND_SWITCH
e2e_check "and its switch writes nothing" test ! -e "$timer"
e2e_screenshot reminder_unavailable

e2e_close_window
e2e_wait_exit 10

# The notification's action is the one way --remind opens the window.
kill "$notify_pid" 2>/dev/null
wait "$notify_pid" 2>/dev/null
remind_wait_name org.freedesktop.Notifications absent
"$E2E_TMP/fake_notifications" "$notify_calls" start-practice &
notify_pid=$!
remind_wait_name org.freedesktop.Notifications present
rm -f "$today"/velu-*
(
  cd "$E2E_WORK" || exit 1
  unset LOCALAPPDATA APPDATA
  export XDG_DATA_HOME=$E2E_DATA XDG_STATE_HOME=$E2E_STATE
  exec env "${env_common[@]}" "$E2E_BIN" --remind >"$E2E_TMP/stdout.txt" 2>"$E2E_STDERR"
) &
E2E_APP_PID=$!
e2e_wait_window
e2e_check "Start practice opens the program" test -n "$E2E_WID"
e2e_close_window
e2e_wait_exit 10
e2e_check "which closes as usual (got $E2E_RC)" test "$E2E_RC" = 0
stop_stand_ins
e2e_finish
