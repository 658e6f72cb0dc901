#!/usr/bin/env bash
# Export and import through zenity's file dialogs, driven with xdotool: the
# save dialog opens in the documents folder with the proposed name, the
# program keeps drawing while it is open and a second click starts no second
# dialog; the open dialog takes a typed path and the import follows after
# the confirmation.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/transfer_lib.sh"

if ! command -v zenity >/dev/null; then
  e2e_fail "zenity is not installed (scripts/setup.sh installs it)"
  e2e_finish
fi

transfer_prepare_data
docs=$E2E_TMP/Documents
mkdir -p "$docs"
today=$(date +%Y-%m-%d)
before=$(transfer_tree)

# zenity's windows: the ones titled by the program's dialog titles.
dialog_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
zenity_children() { pgrep -P "$E2E_APP_PID" -x zenity | wc -l; }

e2e_start_x
e2e_start_app DBUS_SESSION_BUS_ADDRESS= XDG_CURRENT_DESKTOP=none XDG_DOCUMENTS_DIR="$docs"
e2e_wait_window
e2e_move_window 700 0  # zenity opens at the top left
transfer_open_data_tab

e2e_click $DATA_EXPORT
zwin=$(dialog_window "Export Data")
e2e_check "zenity's save dialog opens" test -n "$zwin"
# Out of the way of the program's own window, whose pixels are checked next.
xdotool windowmove --sync "$zwin" 0 580 2>/dev/null
sleep 1
# The program answers the pointer while the dialog is open: the back button
# lights up under it.
e2e_move 200 470
e2e_screenshot away
e2e_move 25 25
e2e_screenshot over
e2e_check "the window keeps drawing during the dialog" \
  test "$(e2e_pixel away 712 12)" != "$(e2e_pixel over 712 12)"
e2e_click $DATA_EXPORT
e2e_click $DATA_CSV
e2e_check "no second dialog starts ($(zenity_children) running)" test "$(zenity_children)" = 1
e2e_screenshot save_dialog
# The name field holds the proposed name in the documents folder: Return saves.
xdotool windowfocus --sync "$zwin" 2>/dev/null
xdotool key --delay 50 Return
e2e_check "the archive is saved under the proposed name" \
  transfer_wait_file "$docs/velumo-export-$today.zip" 15
e2e_check "the dialog is gone" e2e_wait_log "DATA: exported 4 sessions to $docs/velumo-export-$today.zip"

e2e_click $DATA_DELETE
e2e_click $DIALOG_RIGHT
e2e_check "every session is gone" test -z "$(transfer_tree)"

e2e_click $DATA_IMPORT
zwin=$(dialog_window "Import Data")
e2e_check "zenity's open dialog opens" test -n "$zwin"
sleep 1
xdotool windowfocus --sync "$zwin" 2>/dev/null
xdotool key --delay 50 ctrl+l
xdotool type --delay 30 "$docs/velumo-export-$today.zip"
sleep 0.3
xdotool key --delay 50 Return
e2e_check "the confirmation opens for the chosen file" e2e_until 20 transfer_confirm_shown
e2e_screenshot confirm
e2e_check "nothing is written before the answer" test -z "$(transfer_tree)"
e2e_click $DIALOG_RIGHT
e2e_check "the import completes" e2e_wait_log "DATA: import completed: 4 imported, 0 failed" 20
e2e_check "the tree is back byte for byte" test "$(transfer_tree)" = "$before"

e2e_close_window
e2e_wait_exit 10
e2e_check "the program ends normally (rc $E2E_RC)" test "$E2E_RC" = 0
e2e_finish
