#!/usr/bin/env bash
# Two computers, one history, through a real sync tool: two Syncthing
# instances on 127.0.0.1 (private homes; discovery, relays, NAT, usage
# reports and upgrades off) share one folder, and two copies of the program,
# each with its own X server and XDG folders, keep their data in it
# (VELUMO_DATA_DIR). Driven like two people: sessions saved on both in the
# same minute; the same session edited on both while sync is paused (through
# the REST API), then resumed; the settings changed on one and then on both
# while paused. After each step both trees agree file for file, every
# session exists once or as a visible conflict copy, no byte of any version
# is lost, and the logs say what each program took.
#
# Steps are functions (step_*) run in order at the end; a later step of
# another part of the program (a move refused inside the tree, a table
# finished on both, conflicts settled) is added as one more function there.
source "$(dirname "$0")/lib.sh" "$1"

if ! command -v syncthing >/dev/null 2>&1 || ! command -v curl >/dev/null 2>&1 || ! command -v python3 >/dev/null 2>&1; then
  e2e_note "SKIP: syncthing, curl or python3 is not installed (scripts/setup.sh --test installs them)"
  exit 0
fi

# ---- Syncthing ----

ST_FOLDER=velu
declare -A ST_HOME ST_ID ST_GUI ST_LISTEN ST_KEY ST_PID SYNC_DIR

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

st_prepare() {  # st_prepare SIDE: keys, device ID, ports and API key
  local side=$1
  ST_HOME[$side]=$E2E_TMP/syncthing-$side
  SYNC_DIR[$side]=$E2E_TMP/sync-$side
  mkdir -p "${ST_HOME[$side]}" "${SYNC_DIR[$side]}" "$E2E_TMP/home-$side"
  HOME=$E2E_TMP/home-$side syncthing generate --home="${ST_HOME[$side]}" >"${ST_HOME[$side]}/generate.log" 2>&1 ||
    return 1
  ST_ID[$side]=$(HOME=$E2E_TMP/home-$side syncthing --home="${ST_HOME[$side]}" --device-id 2>/dev/null | tail -n1)
  [ -n "${ST_ID[$side]}" ] || return 1
  ST_GUI[$side]=$(free_port)
  ST_LISTEN[$side]=$(free_port)
  ST_KEY[$side]=velumo-e2e-$side-$RANDOM$RANDOM$RANDOM
}

# The whole configuration, written before the first start: only loopback,
# the other side's address given, the folder shared, nothing reaching out.
st_config() {  # st_config SIDE OTHER
  local side=$1 other=$2
  cat >"${ST_HOME[$side]}/config.xml" <<XML
<configuration version="36">
    <folder id="$ST_FOLDER" label="Velu" path="${SYNC_DIR[$side]}" type="sendreceive" rescanIntervalS="2" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <device id="${ST_ID[$side]}"></device>
        <device id="${ST_ID[$other]}"></device>
        <maxConflicts>-1</maxConflicts>
    </folder>
    <device id="${ST_ID[$side]}" name="$side" compression="metadata">
        <address>dynamic</address>
    </device>
    <device id="${ST_ID[$other]}" name="$other" compression="metadata">
        <address>tcp://127.0.0.1:${ST_LISTEN[$other]}</address>
    </device>
    <gui enabled="true" tls="false">
        <address>127.0.0.1:${ST_GUI[$side]}</address>
        <apikey>${ST_KEY[$side]}</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:${ST_LISTEN[$side]}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <startBrowser>false</startBrowser>
        <urAccepted>-1</urAccepted>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <crashReportingEnabled>false</crashReportingEnabled>
    </options>
</configuration>
XML
}

st_start() {
  local side=$1
  HOME=$E2E_TMP/home-$side STNOUPGRADE=1 STNORESTART=1 STNODEFAULTFOLDER=1 \
    syncthing serve --home="${ST_HOME[$side]}" --no-browser --no-restart --no-upgrade --no-default-folder \
    --logfile="${ST_HOME[$side]}/syncthing.log" >"${ST_HOME[$side]}/stdout.log" 2>&1 &
  ST_PID[$side]=$!
}

st_api() {  # st_api SIDE METHOD PATH
  curl -s -m 10 -X "$2" -H "X-API-Key: ${ST_KEY[$1]}" "http://127.0.0.1:${ST_GUI[$1]}$3"
}

st_ready() { st_api "$1" GET /rest/system/ping | grep -q pong; }

st_connected() {
  st_api "$1" GET /rest/system/connections |
    python3 -c 'import json, sys; c = json.load(sys.stdin)["connections"]; sys.exit(0 if any(v.get("connected") for v in c.values()) else 1)'
}

# Idle, nothing needed from the other side, and the other side complete.
st_idle() {  # st_idle SIDE OTHER
  st_api "$1" GET "/rest/db/status?folder=$ST_FOLDER" |
    python3 -c 'import json, sys; s = json.load(sys.stdin); sys.exit(0 if s["state"] == "idle" and s["needTotalItems"] == 0 else 1)' &&
    st_api "$1" GET "/rest/db/completion?folder=$ST_FOLDER&device=${ST_ID[$2]}" |
    python3 -c 'import json, sys; c = json.load(sys.stdin); sys.exit(0 if c["completion"] == 100 and c["needItems"] == 0 else 1)'
}

st_pause() { st_api A POST /rest/system/pause >/dev/null; st_api B POST /rest/system/pause >/dev/null; }
st_resume() { st_api A POST /rest/system/resume >/dev/null; st_api B POST /rest/system/resume >/dev/null; }
st_disconnected() { ! st_connected A && ! st_connected B; }

# ---- The two trees ----

# Every file of a synced folder with its checksum, the sync tool's own
# bookkeeping left out.
tree_list() {
  (cd "${SYNC_DIR[$1]}" && find . -type f ! -path './.stfolder/*' ! -path './.stversions/*' ! -name '.syncthing.*' \
    -print0 | sort -z | xargs -0 -r sha1sum)
}

# Both sides idle and holding the same files: what "in sync" means here. The
# folders are scanned first, so a change the watcher has not yet noticed counts.
trees_agree() {
  st_api A POST "/rest/db/scan?folder=$ST_FOLDER" >/dev/null
  st_api B POST "/rest/db/scan?folder=$ST_FOLDER" >/dev/null
  st_idle A B && st_idle B A && [ "$(tree_list A)" = "$(tree_list B)" ]
}

wait_in_sync() {
  local i
  for i in $(seq 1 240); do
    trees_agree && return 0
    sleep 0.5
  done
  return 1
}

# The session, mark and table files under a data folder, with sync tools'
# copies of them: "name size" lines.
record_files() {
  (cd "${SYNC_DIR[$1]}/Velu" 2>/dev/null && find . -path './[0-9][0-9][0-9][0-9]/*' -type f \
    \( -name 'velu-*' -o -name 'cont-*' -o -name 'table-*' \) -printf '%P %s\n' | sort)
}

# Every version of a session the test made must still be somewhere in the
# tree, byte for byte: as the session or as a copy the sync tool kept of it.
declare -a KEPT_VERSIONS=()  # "relative-path|content"
expect_version() {  # the same bytes under the same name are one version
  local v
  for v in "${KEPT_VERSIONS[@]}"; do [ "$v" = "$1|$2" ] && return 0; done
  KEPT_VERSIONS+=("$1|$2")
}
# An edit replaces the version it was made on: that one need not stay.
replace_versions() {  # replace_versions REL
  local v kept=()
  for v in "${KEPT_VERSIONS[@]}"; do [ "${v%%|*}" = "$1" ] || kept+=("$v"); done
  KEPT_VERSIONS=("${kept[@]}")
}
version_kept() {  # version_kept SIDE "rel|content"
  local rel=${2%%|*} content=${2#*|} f
  for f in "${SYNC_DIR[$1]}/Velu/$rel"*; do
    [ -f "$f" ] && [ "$(cat "$f")" = "$content" ] && return 0
  done
  return 1
}
byte_total() { record_files "$1" | awk '{ n += $2 } END { print n + 0 }'; }

check_nothing_lost() {  # check_nothing_lost STEP
  local step=$1 v side
  for side in A B; do
    for v in "${KEPT_VERSIONS[@]}"; do
      e2e_check "$step: $side keeps ${v%%|*} as '$(tr '\n' ' ' <<<"${v#*|}")'" version_kept "$side" "$v"
    done
  done
  local want=0
  for v in "${KEPT_VERSIONS[@]}"; do want=$((want + $(printf '%s\n' "${v#*|}" | wc -c))); done
  e2e_check "$step: A and B hold the same records ($(byte_total A) and $(byte_total B) bytes)" \
    test "$(record_files A)" = "$(record_files B)"
  e2e_check "$step: no byte of any version is lost (want at least $want, have $(byte_total A))" \
    test "$(byte_total A)" -ge "$want"
}

# Each session exists once under its name, or beside it as a copy a sync
# tool made (a name the history shows as a conflict); nothing else lies in a
# day folder under a session's name (no temporary file, no stray copy).
check_sessions_once() {  # check_sessions_once STEP
  local step=$1 odd
  odd=$(record_files A | awk '{ print $1 }' | sed 's|.*/||' | grep '^velu-' |
    grep -v -e '^velu-[0-9]\{6\}$' -e '^velu-[0-9]\{6\}\.sync-conflict-[0-9]\{8\}-[0-9]\{6\}-[A-Z0-9]\{7\}$')
  e2e_check "$step: every session exists once or as a sync tool's copy${odd:+ (not: $odd)}" test -z "$odd"
}

# ---- The two programs ----

declare -A X_PID DISP APP_PID WID APP_LOG APP_XDG

side_start_x() {
  local side=$1 fdfile=$E2E_TMP/display-$1 i
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fdfile" >"$E2E_TMP/xvfb-$side.log" 2>&1 &
  X_PID[$side]=$!
  for i in $(seq 1 100); do
    [ -s "$fdfile" ] && break
    sleep 0.1
  done
  DISP[$side]=:$(head -n1 "$fdfile")
  for i in $(seq 1 50); do
    DISPLAY=${DISP[$side]} xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  e2e_fail "Xvfb for $side did not start"
  return 1
}

side_start_app() {
  local side=$1
  APP_XDG[$side]=$E2E_TMP/xdg-$side
  mkdir -p "${APP_XDG[$side]}"/{data,state,config,run,work}
  chmod 700 "${APP_XDG[$side]}/run"
  APP_LOG[$side]=${APP_XDG[$side]}/state/Velu/velu.log
  (
    cd "${APP_XDG[$side]}/work" || exit 1
    unset LOCALAPPDATA APPDATA DBUS_SESSION_BUS_ADDRESS
    export DISPLAY=${DISP[$side]} XDG_DATA_HOME=${APP_XDG[$side]}/data XDG_STATE_HOME=${APP_XDG[$side]}/state \
      XDG_CONFIG_HOME=${APP_XDG[$side]}/config XDG_RUNTIME_DIR=${APP_XDG[$side]}/run \
      VELUMO_DATA_DIR=${SYNC_DIR[$side]}/Velu SDL_AUDIODRIVER=dummy
    exec "$E2E_BIN" >"${APP_XDG[$side]}/stdout.txt" 2>"${APP_XDG[$side]}/stderr.txt"
  ) &
  APP_PID[$side]=$!
}

side_log_has() {  # side_log_has SIDE TEXT [SECONDS]
  local i
  for i in $(seq 1 $((${3:-10} * 10))); do
    grep -qF -- "$2" "${APP_LOG[$1]}" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
side_log_count() { grep -cF -- "$2" "${APP_LOG[$1]}" 2>/dev/null || true; }

side_wait_window() {
  local side=$1
  WID[$side]=$(DISPLAY=${DISP[$side]} timeout 30 xdotool search --sync --onlyvisible --name '^Velumo$' 2>/dev/null |
    head -n1)
  [ -n "${WID[$side]}" ] || { e2e_fail "no window on $side"; return 1; }
  side_log_has "$side" "VELU: Global app pointer set" 30 || true
  DISPLAY=${DISP[$side]} xdotool windowmove --sync "${WID[$side]}" 0 0 2>/dev/null
  sleep 0.5
}

side_click() {  # side_click SIDE X Y
  DISPLAY=${DISP[$1]} xdotool mousemove --window "${WID[$1]}" "$2" "$3"
  sleep 0.1
  DISPLAY=${DISP[$1]} xdotool click 1
  sleep 0.2
}
side_key() {
  local side=$1
  shift
  DISPLAY=${DISP[$side]} xdotool windowfocus "${WID[$side]}" 2>/dev/null
  DISPLAY=${DISP[$side]} xdotool key --delay 50 "$@"
  sleep 0.2
}
side_type() {
  DISPLAY=${DISP[$1]} xdotool windowfocus "${WID[$1]}" 2>/dev/null
  DISPLAY=${DISP[$1]} xdotool type --delay 50 "$2"
  sleep 0.2
}
side_screenshot() { DISPLAY=${DISP[$1]} import -window root "$E2E_TMP/$1-$2.png"; }

side_close() {
  local side=$1 i
  [ -n "${APP_PID[$side]:-}" ] || return 0
  cc -O1 -o "$E2E_TMP/wm_close" "$(dirname "${BASH_SOURCE[0]}")/wm_close.c" -lX11 2>/dev/null
  DISPLAY=${DISP[$side]} "$E2E_TMP/wm_close" "${WID[$side]}"
  for i in $(seq 1 100); do
    kill -0 "${APP_PID[$side]}" 2>/dev/null || break
    sleep 0.1
  done
  wait "${APP_PID[$side]}" 2>/dev/null
  APP_PID[$side]=""
}

sync_cleanup() {
  local p
  for p in "${APP_PID[@]}" "${ST_PID[@]}" "${X_PID[@]}"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null
  done
  sleep 0.3
  for p in "${APP_PID[@]}" "${ST_PID[@]}" "${X_PID[@]}"; do
    [ -n "$p" ] && kill -9 "$p" 2>/dev/null
  done
  e2e_cleanup
}
trap sync_cleanup EXIT

# Window-relative places at 320x560 (as the other tests use them).
PLAY="160 443"
SKIP="215 532"
SAVE="234 535"
HISTORY_TAB="60 531"
SETTINGS_TAB="258 531"
APP_PAGE="160 260"
DATA_PAGE="160 392"
TODAY_EDIT="292 152"

# ---- Steps ----

step_both_save_in_one_minute() {
  local side
  # Both practise side by side, each step on both before the next, so both
  # saves fall within a few seconds of each other.
  for side in A B; do side_click $side $PLAY; done
  for side in A B; do side_click $side $SKIP; done  # countdown -> breathing
  for side in A B; do side_log_has $side "SESSION: round 1, breathing" 30; done
  for side in A B; do side_click $side $SKIP; done  # breathing -> hold
  for side in A B; do side_log_has $side "SESSION: round 1, hold" 30; done
  # Holds of different lengths: two saves within one second then differ.
  sleep 2
  side_key A space
  sleep 2
  side_key B space
  for side in A B; do side_log_has $side "SESSION: round 1, recovery" 30; done
  for side in A B; do side_click $side $SKIP; done  # recovery -> release, then the results
  for side in A B; do side_log_has $side "VELU: screen 2 shown" 30; done
  sleep 0.5
  # Each file is read the moment its program has written it, before the
  # other computer's version can arrive over it.
  local saved f
  for side in A B; do
    side_click $side $SAVE
    e2e_check "$side saved its session" side_log_has $side "VELU: session saved successfully" 30
    saved=$(grep -o 'DATA: saved session to .*' "${APP_LOG[$side]}" | tail -n1 | sed 's/^DATA: saved session to //')
    f=${saved#"${SYNC_DIR[$side]}/Velu/"}
    e2e_note "$side saved $f: $(tr '\n' ' ' <"$saved")"
    [ -f "$saved" ] && expect_version "$f" "$(cat "$saved")"
    eval "SAVED_$side=\$f"
  done
  e2e_check "both saves: the two folders come to agree" wait_in_sync
  if [ "$SAVED_A" = "$SAVED_B" ]; then
    e2e_note "both saved in the same second: one of them must be a visible copy"
    e2e_check "the same second's two sessions: one kept as a sync copy" \
      test "$(find "${SYNC_DIR[A]}/Velu/$TODAY" -name "$(basename "$SAVED_A").sync-conflict-*" | wc -l)" -ge 1
  fi
  check_nothing_lost "both saves"
  check_sessions_once "both saves"
}

# The history's editor on today's newest session (prepared at 23:59:58, so
# it is the first row): its second round becomes the given value.
edit_second_round() {  # edit_second_round SIDE VALUE
  local side=$1
  side_click $side $HISTORY_TAB
  sleep 0.5
  side_click $side $TODAY_EDIT
  sleep 0.5
  side_click $side 264 184
  side_key $side BackSpace BackSpace BackSpace
  side_type $side "$2"
  side_key $side Return
  sleep 0.3
  side_key $side BackSpace
  side_key $side BackSpace
}

step_same_session_edited_while_paused() {
  st_pause
  e2e_check "paused through the REST API: the two are apart" e2e_until 60 st_disconnected
  edit_second_round A 85
  edit_second_round B 95
  local rel=$TODAY/velu-235958
  e2e_check "A's log names the edit" side_log_has A "DATA: replaced session ${SYNC_DIR[A]}/Velu/$rel" 20
  e2e_check "B's log names the edit" side_log_has B "DATA: replaced session ${SYNC_DIR[B]}/Velu/$rel" 20
  e2e_check "A's edit is in A's file" e2e_until 20 test "$(tr '\n' ' ' <"${SYNC_DIR[A]}/Velu/$rel")" = "60 85 80 "
  e2e_check "B's edit is in B's file" e2e_until 20 test "$(tr '\n' ' ' <"${SYNC_DIR[B]}/Velu/$rel")" = "60 95 80 "
  replace_versions "$rel"
  expect_version "$rel" "$(printf '60\n85\n80')"
  expect_version "$rel" "$(printf '60\n95\n80')"
  st_resume
  e2e_check "resumed: the two folders come to agree" wait_in_sync
  check_nothing_lost "edits while paused"
  check_sessions_once "edits while paused"
  local copies
  copies=$(find "${SYNC_DIR[A]}/Velu/$TODAY" -name 'velu-235958?*' | wc -l)
  e2e_check "the edit that lost is kept as a visible conflict copy ($copies)" test "$copies" -ge 1
}

# The Sound tab's volume slider, clicked at x: a value that depends on x.
set_volume() {  # set_volume SIDE X
  local side=$1
  side_click $side $SETTINGS_TAB
  side_click $side $APP_PAGE
  # A slider follows the held button: pressed, held a few frames, released.
  DISPLAY=${DISP[$side]} xdotool mousemove --window "${WID[$side]}" "$2" "$VOLUME_Y"
  sleep 0.1
  DISPLAY=${DISP[$side]} xdotool mousedown 1
  sleep 0.3
  DISPLAY=${DISP[$side]} xdotool mouseup 1
  sleep 0.3
  side_key $side BackSpace
  side_key $side BackSpace
}
volume_of() { sed -n 's/^sound_volume //p' "${SYNC_DIR[$1]}/Velu/settings.ini"; }

step_settings_changed() {
  local before taken
  # On A alone: B takes the new value while running.
  before=$(side_log_count B "VELU: settings changed on disk; taken")
  set_volume A "$VOLUME_X1"
  e2e_check "one side's change: the two folders come to agree" wait_in_sync
  e2e_check "B took A's settings while running" \
    e2e_until 30 test "$(side_log_count B "VELU: settings changed on disk; taken")" -gt "$before"
  e2e_check "A did not take its own write for another's" \
    test "$(side_log_count A "VELU: settings changed on disk; taken")" = 0
  local va
  va=$(volume_of A)
  e2e_check "both files say volume $va" test "$(volume_of B)" = "$va"
  e2e_check "the computer's own settings stay out of the shared file" \
    bash -c '! grep -qE "^(fullscreen|reminder|backups)" "$1"' _ "${SYNC_DIR[A]}/Velu/settings.ini"

  # On both while paused: one value wins, the other is kept as a copy the
  # Data tab names, and neither program writes its old value back.
  st_pause
  e2e_until 60 st_disconnected
  set_volume A "$VOLUME_X2"
  set_volume B "$VOLUME_X3"
  local a_val b_val
  a_val=$(volume_of A)
  b_val=$(volume_of B)
  e2e_note "while paused: A set $a_val, B set $b_val"
  st_resume
  e2e_check "both changed: the two folders come to agree" wait_in_sync
  local won
  won=$(volume_of A)
  e2e_check "the winner ($won) is one of the two choices" test "$won" = "$a_val" -o "$won" = "$b_val"
  taken_file() { find "${SYNC_DIR[A]}/Velu" -maxdepth 1 -name 'settings*conflict*.ini' | grep -q .; }
  e2e_check "the other choice is kept as a sync copy" taken_file
  # The program whose value lost takes the winner instead of writing its own back.
  sleep 3
  e2e_check "after a while still in agreement" wait_in_sync
  e2e_check "nobody wrote its old value back (still $won)" test "$(volume_of A)" = "$won"
  check_nothing_lost "settings on both"
}

# ---- The run ----

TODAY=$(date +%Y/%m/%d)
for side in A B; do
  st_prepare $side || { e2e_note "SKIP: syncthing could not make its keys ($side)"; exit 0; }
done
st_config A B
st_config B A
st_start A
st_start B
both_ready() { st_ready A && st_ready B; }
both_connected() { st_connected A && st_connected B; }
if ! e2e_until 60 both_ready; then
  e2e_note "SKIP: syncthing did not start (see $E2E_TMP/syncthing-*/syncthing.log)"
  E2E_KEEP=1
  exit 0
fi
e2e_check "the two syncthings connect over loopback" e2e_until 120 both_connected

# One computer's data folder: the settled user's settings and, for the edit
# step, a session at the end of today.
e2e_write_settings "${SYNC_DIR[A]}/Velu/settings.ini" speed=12 max_rounds=1 max_breaths=15 pause_seconds=1 \
  sound_volume=60 advanced_session_controls=1
# As this version writes it: full screen belongs to each computer.
sed -i '/^fullscreen /d' "${SYNC_DIR[A]}/Velu/settings.ini"
mkdir -p "${SYNC_DIR[A]}/Velu/$TODAY"
printf '60\n70\n80\n' >"${SYNC_DIR[A]}/Velu/$TODAY/velu-235958"
expect_version "$TODAY/velu-235958" "$(printf '60\n70\n80')"
e2e_check "the prepared folder reaches the other computer" wait_in_sync

# One after the other, as two people would: what the first start writes
# (the programs list) reaches the second computer before it starts.
for side in A B; do
  side_start_x $side || e2e_finish
  side_start_app $side
  side_wait_window $side || e2e_finish
  e2e_check "$side started and the folders agree" wait_in_sync
done

# Where the Sound tab's volume slider lies, and three points along it.
VOLUME_Y=176  # the track under its label, as the UI tests place it
VOLUME_X1=60
VOLUME_X2=110
VOLUME_X3=250

step_both_save_in_one_minute
step_same_session_edited_while_paused
step_settings_changed

for side in A B; do
  side_screenshot $side end
  e2e_check "$side logged no error" bash -c '! grep -q "^\[ERROR\]" "$1"' _ "${APP_LOG[$side]}"
  side_close $side
done
e2e_finish
