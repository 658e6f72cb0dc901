#!/usr/bin/env bash
# Export and import on a desktop without the portal or zenity: the archive and
# the spreadsheet land in the documents folder under free names, the built-in
# list offers the archive for import, and export -> delete all -> import gives
# back the very same files. Closing the window during a large import waits for
# the session being written and leaves no half-written file.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/transfer_lib.sh"

transfer_prepare_data
docs=$E2E_TMP/Documents
mkdir -p "$docs"
today=$(date +%Y-%m-%d)
# A file of the proposed name is already there and stays untouched.
echo "older export" >"$docs/velumo-export-$today.zip"
touch -d '2 days ago' "$docs/velumo-export-$today.zip"
before=$(transfer_tree)

e2e_start_x
# No portal (no bus) and no zenity or kdialog (nothing on PATH).
e2e_start_app PATH=/nonexistent DBUS_SESSION_BUS_ADDRESS= XDG_DOCUMENTS_DIR="$docs" XDG_DOWNLOAD_DIR=
e2e_wait_window
e2e_move_window 0 0
transfer_open_data_tab

e2e_click $DATA_EXPORT
zip2="$docs/velumo-export-$today (2).zip"
e2e_check "the archive is written beside the older one" transfer_wait_file "$zip2"
e2e_check "the older file is untouched" test "$(cat "$docs/velumo-export-$today.zip")" = "older export"
e2e_check "the log names the file" e2e_wait_log "DATA: exported 4 sessions to $zip2"
e2e_screenshot exported

e2e_click $DATA_CSV
csv="$docs/velumo-sessions-$today.csv"
e2e_check "the spreadsheet is written" transfer_wait_file "$csv"
e2e_check "the spreadsheet reads as CSV, one row per round" python3 - "$csv" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
assert rows[0] == ['date', 'time', 'round', 'hold_seconds', 'first_contraction_seconds', 'kind', 'program', 'program_settings'], rows[0]
assert rows[1:] == [
    ['2024-12-31', '23:59:59', '1', '30', '', 'breathing', '', ''], ['2024-12-31', '23:59:59', '2', '31', '', 'breathing', '', ''],
    ['2024-12-31', '23:59:59', '3', '32', '', 'breathing', '', ''], ['2025-01-01', '00:05:10', '1', '120', '', 'breathing', '', ''],
    ['2025-03-07', '07:15:02', '1', '45', '', 'breathing', '', ''], ['2025-03-07', '07:15:02', '2', '60', '', 'breathing', '', ''],
    ['2025-03-07', '21:30:00', '1', '90', '', 'breathing', '', '']], rows[1:]
PY

# Delete everything through the dialog.
e2e_click $DATA_DELETE
e2e_click $DIALOG_RIGHT
e2e_check "every session is gone" test -z "$(transfer_tree)"

# Import: the built-in list shows the newest archive first.
e2e_check "the list of archives opens (the page is shaded)" e2e_then_pixel_changes 5 500 e2e_click $DATA_IMPORT
e2e_screenshot pick
e2e_click $(pick_first 2)
e2e_check "the confirmation follows the pick" e2e_until 20 transfer_confirm_shown
e2e_screenshot confirm
e2e_check "nothing is written before the answer" test -z "$(transfer_tree)"
e2e_click $DIALOG_RIGHT
e2e_check "the import completes" e2e_wait_log "DATA: import completed: 4 imported, 0 failed" 20
e2e_check "the tree is back byte for byte" test "$(transfer_tree)" = "$before"
e2e_screenshot imported

# A large archive, and the window closed while it is being imported.
big=$E2E_TMP/big
mkdir -p "$big"
python3 - "$big" <<'PY'
import os, sys, zipfile
root = sys.argv[1]
with zipfile.ZipFile(os.path.join(root, 'big.zip'), 'w', zipfile.ZIP_STORED) as z:
    z.writestr('runel-data/metadata.txt', 'Velumo Data Export\nVersion: 1.2.6\nExport Date: x\nSession Count: 3000\n')
    for i in range(3000):
        day = 1 + i % 28
        z.writestr('runel-data/sessions/2023/%02d/%02d/velu-%06d' % (1 + i // 280 % 12, day, 100000 + i), '%d\n%d\n' % (1 + i % 999, 42))
PY
cp "$big/big.zip" "$docs/velumo-big.zip"
touch "$docs/velumo-big.zip"
e2e_check "the list of three archives opens" e2e_then_pixel_changes 5 500 e2e_click $DATA_IMPORT
e2e_click $(pick_first 3)
e2e_check "the large archive's confirmation" e2e_until 20 transfer_confirm_shown
e2e_click $DIALOG_RIGHT
# Under way once the first session file is there (the log keeps a line per
# import, not per session).
for i in $(seq 1 100); do
  [ -n "$(find "$E2E_DATA/Velu/2023" -type f -name 'velu-*' 2>/dev/null | head -n1)" ] && break
  sleep 0.1
done
e2e_screenshot progress
e2e_close_window
e2e_wait_exit 30
e2e_check "the program ends normally during an import (rc $E2E_RC)" test "$E2E_RC" = 0
e2e_check "it waited for the session being written" grep -qF "waiting for the import" "$E2E_LOG"
e2e_check "no temporary file is left" test -z "$(find "$E2E_DATA/Velu" -name '.*tmp*')"
e2e_check "every imported session file is whole" python3 - "$E2E_DATA/Velu/2023" <<'PY'
import os, sys
n = 0
for d, _, files in os.walk(sys.argv[1]):
    for f in files:
        text = open(os.path.join(d, f)).read()
        lines = text.split('\n')
        assert len(lines) == 3 and lines[1] == '42' and lines[2] == '', (f, text)
        n += 1
assert 0 < n < 3000, n
PY
e2e_finish
