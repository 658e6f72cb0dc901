#!/usr/bin/env bash
# A system missing a part, or a log folder someone tampered with: a pipe or a
# link where the log goes never blocks or redirects the program, and without a
# usable ZIP library an export says so, in the error colour, naming the
# package, and writes nothing.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/transfer_lib.sh"

transfer_prepare_data
docs=$E2E_TMP/Documents
mkdir -p "$docs" "$E2E_STATE/Velu"
e2e_start_x

# ---- A pipe at the log's name: nobody reads it, so opening it would block.
mkfifo "$E2E_STATE/Velu/velu.log"
e2e_start_app PATH=/nonexistent DBUS_SESSION_BUS_ADDRESS=
# Not e2e_wait_window: it waits for a line in the log, and reading a pipe
# nobody writes would block the test itself.
window() { E2E_WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velumo$' 2>/dev/null | head -n1); }
window
e2e_check "a pipe at the log's name: the window opens" test -n "$E2E_WID"
e2e_close_window
e2e_wait_exit 10
e2e_check "and closes with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
e2e_check "the pipe is left a pipe" test -p "$E2E_STATE/Velu/velu.log"
rm -f "$E2E_STATE/Velu/velu.log"

# ---- A link at the log's name: its target is never written.
target=$E2E_TMP/someone-elses-file
: >"$target"
ln -s "$target" "$E2E_STATE/Velu/velu.log"
e2e_start_app PATH=/nonexistent DBUS_SESSION_BUS_ADDRESS=
window
e2e_check "a link at the log's name: the window opens" test -n "$E2E_WID"
e2e_close_window
e2e_wait_exit 10
e2e_check "a link at the log's name: closes with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
e2e_check "the link's target stays empty" test ! -s "$target"
rm -f "$E2E_STATE/Velu/velu.log"

# ---- No usable ZIP library: a file of its name that is not a library comes
# first on the search path, as a broken install would leave it.
libs=$E2E_TMP/libs
mkdir -p "$libs"
for name in libzip.so.4 libzip.so.5; do echo "not a library" >"$libs/$name"; done
e2e_start_app PATH=/nonexistent DBUS_SESSION_BUS_ADDRESS= XDG_DOCUMENTS_DIR="$docs" XDG_DOWNLOAD_DIR= \
  LD_LIBRARY_PATH="$libs"
e2e_wait_window
e2e_move_window 0 0
transfer_open_data_tab
e2e_click $DATA_EXPORT
e2e_check "the log names the missing package" e2e_wait_log "libzip is missing (package libzip4)"
# The notice under the buttons, in the error colour (red strong over green
# and blue), once it is drawn.
red_pixels() {
  e2e_screenshot notice
  convert "$E2E_TMP/notice.png" -crop 300x120+10+400 +repage txt:- |
    awk -F'[(),]' 'NR > 1 && $2 > 150 && $3 < 110 && $4 < 110 { n++ } END { print n + 0 }'
}
seen=0
for i in $(seq 1 50); do
  [ "$(red_pixels)" -gt 40 ] && { seen=1; break; }
  sleep 0.1
done
e2e_check "the notice is drawn in the error colour" test "$seen" = 1
e2e_check "no archive was written" test -z "$(ls -A "$docs")"
e2e_close_window
e2e_wait_exit 10
e2e_check "closes with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
e2e_finish
