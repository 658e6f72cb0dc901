#!/usr/bin/env bash
# Where the program keeps its data when told otherwise: VELUMO_DATA_DIR for
# one run (an absolute folder, made when missing; a relative value refused,
# the usual folder used and the user told), and a pointer left by "Move Data
# To..." that names a folder no longer there (the default used meanwhile,
# nothing made where the pointer leads, the user told); and the usual folder
# itself a link to a disk not plugged in (told, nothing written anywhere).
source "$(dirname "$0")/lib.sh" "$1"

home=$E2E_DATA/Velu
run_once() {  # run_once LOG-LINE [NAME=value...]: starts, waits for the line, closes
  local line=$1
  shift
  rm -f "$E2E_LOG"
  e2e_start_app "$@"
  e2e_wait_window
  e2e_check "the log says: $line" e2e_wait_log "$line" 10
  e2e_close_window
  e2e_wait_exit 10
  e2e_check "closed with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
}

e2e_start_x
e2e_write_home_settings

chosen="$E2E_TMP/for one run/Velu data"
run_once "DATA: root directory: $chosen" "VELUMO_DATA_DIR=$chosen"
e2e_check "the folder for the run was made and holds the settings" test -f "$chosen/settings.ini"

run_once "DATA: ignoring VELUMO_DATA_DIR: not an absolute path of a folder" "VELUMO_DATA_DIR=relative/Velu"
e2e_check "the refused value made nothing in the working directory" test ! -e "$E2E_WORK/relative"
e2e_check "the usual folder was used" e2e_wait_log "DATA: root directory: $home" 1

printf '%s\n' "$E2E_TMP/unplugged/Velu" >"$home/data-folder"
run_once "DATA: the chosen data folder $E2E_TMP/unplugged/Velu is missing; using $home for now"
e2e_check "nothing was made where the pointer leads" test ! -e "$E2E_TMP/unplugged"
e2e_check "the pointer stays for when the folder is back" test -f "$home/data-folder"

# The usual folder is a link to a disk that is not there.
rm -f "$home/data-folder"
mv "$home" "$E2E_TMP/home-saved"
ln -s "$E2E_TMP/unplugged disk/Velu" "$home"
run_once "DATA: the data folder $home links to $E2E_TMP/unplugged disk/Velu, which is missing; nothing is written"
e2e_check "nothing was made where the link leads" test ! -e "$E2E_TMP/unplugged disk"
e2e_check "the link is still the link" test -L "$home"
e2e_check "no folder creation was tried" sh -c "! grep -q 'failed to create directory' '$E2E_LOG'"
rm "$home"
mv "$E2E_TMP/home-saved" "$home"

e2e_finish
