#!/usr/bin/env bash
# A session bus that takes connections and never answers, at start (a bare
# socket) and later (a bus daemon stopped while the program runs): the window
# still comes up with its log, Export still ends (in Documents, no dialog
# being left to ask), and the window still closes. Without any session bus,
# nothing starts one for the display that would outlive the program.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/transfer_lib.sh"

mute=$E2E_TMP/mute_bus
cc -O1 -o "$mute" "$(dirname "$0")/mute_bus.c" || { e2e_fail "could not build the mute bus"; e2e_finish; }
"$mute" "$E2E_TMP/bus.sock" &
mute_pid=$!
daemon_pid=""
cleanup_bus() {
  kill "$mute_pid" 2>/dev/null
  if [ -n "$daemon_pid" ]; then kill -CONT "$daemon_pid" 2>/dev/null; kill "$daemon_pid" 2>/dev/null; fi
}
trap 'cleanup_bus; e2e_cleanup' EXIT
for _ in $(seq 1 100); do [ -S "$E2E_TMP/bus.sock" ] && break; sleep 0.1; done

transfer_prepare_data
docs=$E2E_TMP/Documents
mkdir -p "$docs"
e2e_start_x

export_goes_to_documents() {
  rm -f "$docs"/*.zip
  transfer_open_data_tab
  e2e_click $DATA_EXPORT
  e2e_check "$1: Export ends in Documents" e2e_until 30 sh -c "ls '$docs'/velumo-export-*.zip >/dev/null 2>&1"
}

# At start: a socket that never answers.
e2e_start_app DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/bus.sock" PATH=/nonexistent XDG_DOCUMENTS_DIR="$docs"
e2e_wait_window
e2e_move_window 0 0
e2e_check "the log is open" e2e_wait_log "VELU: Global app pointer set"
e2e_check "the bus is given up" e2e_wait_log "the session bus did not answer in time; going on without it"
export_goes_to_documents "mute at start"
e2e_close_window
e2e_check "the window closes" e2e_wait_exit 15

# Later: a real bus that stops answering while the program runs.
address_file=$E2E_TMP/address
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$address_file" 4>"$E2E_TMP/daemon.pid"
daemon_pid=$(cat "$E2E_TMP/daemon.pid")
e2e_start_app DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$address_file")" PATH=/nonexistent XDG_DOCUMENTS_DIR="$docs"
e2e_wait_window
e2e_move_window 0 0
kill -STOP "$daemon_pid"
export_goes_to_documents "stopped later"
e2e_check "the portal's bus was given up" e2e_wait_log "no session bus for the file dialog"
e2e_close_window
e2e_check "the window closes" e2e_wait_exit 15
kill -CONT "$daemon_pid"

# No bus at all: X11 autolaunch would start one that outlives the program and
# leave its address under the home folder.
if command -v dbus-launch >/dev/null; then
  home=$E2E_TMP/home
  mkdir -p "$home"
  e2e_start_app -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_DOCUMENTS_DIR="$docs"
  e2e_wait_window
  e2e_close_window
  e2e_wait_exit 15
  started=$(cat "$home"/.dbus/session-bus/* 2>/dev/null | sed -n 's/^DBUS_SESSION_BUS_PID=//p')
  for pid in $started; do kill "$pid" 2>/dev/null; done
  e2e_check "no session bus was started for the display (${started:-none})" test -z "$started"
else
  e2e_note "skipped the autolaunch check: dbus-launch (Debian package dbus-x11) is not installed"
fi
e2e_finish
