#!/usr/bin/env bash
# The native Wayland window on a real compositor: weston at output scale 2,
# shown in an Xvfb window of its own (its X11 backend, so that xdotool's keys
# reach weston's seat and the screen can be photographed). The window carries
# the app id the .desktop file is named for, is drawn at twice its size in
# sharp 32-pixel text, takes keys, and a practice started and ended by keys
# alone is saved.
source "$(dirname "$0")/lib.sh" "$1"

if ! command -v weston >/dev/null 2>&1; then
  e2e_note "SKIP: weston is not installed (make test installs it)"
  exit 0
fi

e2e_write_home_settings speed=12 max_rounds=1 max_breaths=15 pause_seconds=0 advanced_session_controls=1

e2e_start_x 1600x1400
export XDG_RUNTIME_DIR=$E2E_TMP/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
SOCKET=velumo-wayland
# Logical 400x700 at scale 2: an X window of 800x1400 pixels at the screen's
# top left, with weston's panel along its top.
weston --backend=x11-backend.so --use-pixman --width=400 --height=700 --scale=2 --socket="$SOCKET" \
  --idle-time=0 --no-config >"$E2E_TMP/weston.log" 2>&1 &
WESTON_PID=$!
stop_weston() { kill "$WESTON_PID" 2>/dev/null; wait "$WESTON_PID" 2>/dev/null; }
weston_up() { [ -S "$XDG_RUNTIME_DIR/$SOCKET" ] && grep -q "desktop-shell" "$E2E_TMP/weston.log"; }
if ! e2e_until 60 weston_up; then
  e2e_note "SKIP: weston did not start here; its log:"
  tail -n 20 "$E2E_TMP/weston.log"
  stop_weston
  exit 0
fi
WESTON_WID=$(timeout 20 xdotool search --sync --classname weston | head -n1)

WAYLAND=(WAYLAND_DISPLAY="$SOCKET" SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR")

# The app id, as the program itself sends it to the compositor.
e2e_start_app "${WAYLAND[@]}" WAYLAND_DEBUG=client
app_id_sent() { grep -q 'xdg_toplevel@[0-9]*\.set_app_id' "$E2E_STDERR"; }
e2e_check "the window gets an app id" e2e_until 60 app_id_sent
e2e_check "the app id is velumo, as the .desktop file is named" \
  grep -qF 'set_app_id("velumo")' "$E2E_STDERR"
kill "$E2E_APP_PID" 2>/dev/null
e2e_wait_exit 20 || kill -9 "$E2E_APP_PID"
rm -f "$E2E_LOG"

e2e_start_app "${WAYLAND[@]}"
e2e_check "the program shows its first screen" e2e_wait_log "VELU: screen 0 shown" 60
e2e_check "a native Wayland window of 320x560 in the desktop's units" \
  grep -qF "PLAT: Window 320x560 (drawable" "$E2E_LOG"
e2e_check "its video driver is wayland" grep -qF "on video driver 'wayland'" "$E2E_LOG"
# The drawable follows the output the window is on; text takes the 2x step.
e2e_check "drawn at 640x1120 pixels with 32-pixel text" \
  e2e_until 30 grep -qF "VELU: text 32 px, layout scale 2.00, frame 640x1120" "$E2E_LOG"

# Keys go to weston's X window; weston hands them to the focused window.
xdotool windowfocus --sync "$WESTON_WID" 2>/dev/null || xdotool windowfocus "$WESTON_WID"
last_focus() { sed -n 's/.*VELU: focus on //p' "$E2E_LOG" | tail -n1; }
press() { xdotool key --delay 80 "$@"; }
tab_to() {
  local want=$1 i
  for i in $(seq 1 40); do
    press Tab
    e2e_until 10 test -n "$(last_focus)" || return 1
    [ "$(last_focus)" = "$want" ] && return 0
  done
  return 1
}
seen() { grep -qF -- "$1" "$E2E_LOG"; }
e2e_screenshot home
# Enter on the home screen is PLAY.
press Return
e2e_check "Enter reaches the window: the practice starts" e2e_until 30 seen "VELU: session phase 0"
e2e_check "Tab moves the focus to the skip button" tab_to "Next step, button"
press Return
e2e_check "the breathing" e2e_until 30 seen "VELU: session phase 1"
press Return
e2e_check "the hold" e2e_until 30 seen "VELU: session phase 2"
# A hold counts from a second; the program's own clock measures it.
held=$(date +%s.%N)
while awk -v b="$held" -v n="$(date +%s.%N)" 'BEGIN { exit !(n - b < 2.5) }'; do sleep 0.1; done
press Return
e2e_check "the recovery" e2e_until 30 seen "VELU: session phase 3"
press Return
e2e_check "the exhale" e2e_until 30 seen "VELU: session phase 4"
press Return
e2e_check "the results" e2e_until 30 seen "VELU: screen 2 shown"
press Return
e2e_check "Enter saves" e2e_until 30 seen "VELU: session saved successfully"
mapfile -t files < <(find "$E2E_DATA/Velu" -name 'velu-*' -type f)
e2e_check "one session file (got ${#files[@]})" test "${#files[@]}" = 1
e2e_check "its hold is at least 2 s ($(head -n1 "${files[0]:-/dev/null}" 2>/dev/null))" \
  test "$(head -n1 "${files[0]:-/dev/null}" 2>/dev/null || echo 0)" -ge 2

e2e_screenshot wayland
kill "$E2E_APP_PID" 2>/dev/null
e2e_wait_exit 20
stop_weston
e2e_finish
