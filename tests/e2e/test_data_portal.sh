#!/usr/bin/env bash
# Export and import through the desktop portal's file chooser, answered by a
# small stand-in service on a private session bus: the program asks with the
# proposed name, takes the file:// answer (spaces and commas escaped) as the
# path, and imports the archive it is given after the confirmation. The
# dialog belongs to the program's window (parent_window names its X11 id) and
# lists the filter by its name.
if [ -z "${VELUMO_E2E_IN_BUS:-}" ]; then
  exec env VELUMO_E2E_IN_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/transfer_lib.sh"

helper=$(transfer_build_fake_portal) || { e2e_fail "could not build the stand-in portal"; e2e_finish; }

transfer_prepare_data
before=$(transfer_tree)
chosen_dir="$E2E_TMP/my files"
mkdir -p "$chosen_dir"
chosen="$chosen_dir/backup, march.zip"
calls=$E2E_TMP/portal_calls.txt
"$helper" "$chosen" "$chosen" "$calls" &
portal_pid=$!
for _ in $(seq 1 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.portal.Desktop 2>/dev/null | grep -q "boolean true" && break
  sleep 0.1
done
today=$(date +%Y-%m-%d)

e2e_start_x
# Nothing else to fall back on: only the portal can answer.
e2e_start_app PATH=/nonexistent XDG_DOCUMENTS_DIR="$E2E_TMP"
e2e_wait_window
e2e_move_window 0 0
transfer_open_data_tab

e2e_click $DATA_EXPORT
e2e_check "the archive is written where the portal said" transfer_wait_file "$chosen" 15
e2e_check "the portal was asked to save with the proposed name" \
  grep -qx "SaveFile velumo-export-$today.zip" "$calls"
e2e_check "the log names the file" e2e_wait_log "file dialog through the desktop portal"
e2e_check "the dialog's parent is the window ($(grep parent_window "$calls" | head -n1))" \
  grep -qx "parent_window $(printf 'x11:%x' "$E2E_WID")" "$calls"
e2e_check "the filter has its name" grep -qxF "filter Velumo archive (*.zip)" "$calls"

e2e_click $DATA_DELETE
e2e_click $DIALOG_RIGHT
e2e_check "every session is gone" test -z "$(transfer_tree)"

e2e_click $DATA_IMPORT
e2e_check "the confirmation opens for the portal's file" e2e_until 20 transfer_confirm_shown
e2e_screenshot confirm
e2e_check "the portal was asked to open a file" grep -q "^OpenFile" "$calls"
e2e_click $DIALOG_RIGHT
e2e_check "the import completes" e2e_wait_log "DATA: import completed: 4 imported, 0 failed" 20
e2e_check "the tree is back byte for byte" test "$(transfer_tree)" = "$before"

e2e_close_window
e2e_wait_exit 10
kill "$portal_pid" 2>/dev/null
wait "$portal_pid" 2>/dev/null
e2e_finish
