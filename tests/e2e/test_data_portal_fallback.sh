#!/usr/bin/env bash
# A session bus without a working file chooser: first no portal service at all
# (the call is refused at once), then a portal that answers every call with an
# error. Export, Export CSV and Import each go on to the next dialog (a
# stand-in zenity that accepts what it is offered) and the Data buttons are
# free again afterwards. Last, a dialog that ignores SIGTERM is open when the
# window is closed: the program ends anyway and takes the dialog with it.
if [ -z "${VELUMO_E2E_IN_BUS:-}" ]; then
  # A bus of our own that starts no services, so an installed portal cannot
  # answer in place of the stand-ins.
  conf=$(mktemp)
  cat >"$conf" <<'XML'
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
XML
  env VELUMO_E2E_IN_BUS=1 dbus-run-session --config-file="$conf" -- bash "$0" "$@"
  rc=$?
  rm -f "$conf"
  exit $rc
fi
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/transfer_lib.sh"

helper=$(transfer_build_fake_portal) || { e2e_fail "could not build the stand-in portal"; e2e_finish; }

transfer_prepare_data
docs=$E2E_TMP/Documents
bin=$E2E_TMP/bin
mkdir -p "$docs" "$bin"
today=$(date +%Y-%m-%d)
dialogs=$E2E_TMP/dialogs.txt
stubborn=$E2E_TMP/stubborn
# zenity's stand-in: saves under the name it is offered, opens the archive
# named in $E2E_TMP/open; while $stubborn exists it ignores SIGTERM and never
# answers (its pid goes into that file).
cat >"$bin/zenity" <<SH
#!/bin/sh
echo "\$*" >>"$dialogs"
if [ -e "$stubborn" ]; then
  trap '' TERM
  echo \$\$ >"$stubborn"
  while :; do sleep 1; done
fi
save=""
for a in "\$@"; do
  case \$a in
    --filename=*) start=\${a#--filename=} ;;
    --save) save=1 ;;
  esac
done
if [ -n "\$save" ]; then echo "\$start"; else cat "$E2E_TMP/open"; fi
SH
chmod +x "$bin/zenity"
dialog_count() { if [ -e "$dialogs" ]; then wc -l <"$dialogs"; else echo 0; fi; }
# transfer_wait_dialogs N: until the stand-in has been asked N times.
transfer_wait_dialogs() {
  local i
  for i in $(seq 1 100); do
    [ "$(dialog_count)" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

e2e_start_x
e2e_start_app PATH="$bin:/usr/bin:/bin" XDG_CURRENT_DESKTOP=none XDG_DOCUMENTS_DIR="$docs" XDG_DOWNLOAD_DIR=
e2e_wait_window
e2e_move_window 0 0
transfer_open_data_tab

# No portal on the bus.
e2e_click $DATA_EXPORT
e2e_check "without a portal the export goes through the next dialog" \
  transfer_wait_file "$docs/velumo-export-$today.zip"
e2e_check "the bus said there is no portal" e2e_wait_log "desktop portal has no file dialog: org.freedesktop.DBus.Error.ServiceUnknown"
e2e_check "the next dialog was asked to save" grep -q -- "--save" "$dialogs"

# A portal that answers with an error.
calls=$E2E_TMP/portal_calls.txt
"$helper" /nonexistent /nonexistent "$calls" error &
portal_pid=$!
for _ in $(seq 1 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.portal.Desktop 2>/dev/null | grep -q "boolean true" && break
  sleep 0.1
done
e2e_click $DATA_CSV
e2e_check "after the portal's error the spreadsheet goes through the next dialog" \
  transfer_wait_file "$docs/velumo-sessions-$today.csv"
e2e_check "the portal was asked first" grep -q "^SaveFile velumo-sessions-$today.csv" "$calls"
e2e_check "its error is logged" e2e_wait_log "desktop portal has no file dialog: org.freedesktop.DBus.Error.Failed"

echo "$docs/velumo-export-$today.zip" >"$E2E_TMP/open"
e2e_click $DATA_IMPORT
e2e_check "the import asks the next dialog too" transfer_wait_dialogs 3
e2e_check "the portal was asked to open first" grep -q "^OpenFile" "$calls"
e2e_wait_log "VELU: file dialog through zenity" 5
e2e_check "the confirmation opens for the file zenity named" e2e_until 20 transfer_confirm_shown
e2e_click $DIALOG_RIGHT
e2e_check "the archive it named is imported" e2e_wait_log "DATA: import completed: 4 imported, 0 failed" 20

# The buttons are free: one more export starts a dialog.
before=$(dialog_count)
e2e_click $DATA_EXPORT
e2e_check "the Data buttons work again" transfer_wait_dialogs $((before + 1))
e2e_check "the second archive is written" transfer_wait_file "$docs/velumo-export-$today.zip"

# A dialog that ignores SIGTERM, open while the window is closed.
touch "$stubborn"
e2e_click $DATA_EXPORT
for _ in $(seq 1 100); do [ -s "$stubborn" ] && break; sleep 0.1; done
stubborn_pid=$(cat "$stubborn")
e2e_check "the stubborn dialog runs" kill -0 "$stubborn_pid"
e2e_close_window
e2e_wait_exit 10
e2e_check "the program ends with the dialog open (rc $E2E_RC)" test "$E2E_RC" = 0
e2e_check "the dialog was killed" e2e_wait_log "did not end; killing it" 1
gone() { ! kill -0 "$1" 2>/dev/null; }
for _ in $(seq 1 50); do gone "$stubborn_pid" && break; sleep 0.1; done
e2e_check "the dialog is gone" gone "$stubborn_pid"

kill "$portal_pid" 2>/dev/null
wait "$portal_pid" 2>/dev/null
e2e_finish
