#!/usr/bin/env bash
# End-to-end runner, sourced by every tests/e2e/test_*.sh with the path of the
# built program as $1. It gives each test its own Xvfb on a free display, a
# fresh data directory and working directory, helpers that drive the program
# with xdotool like a person, and a cleanup that always stops what it started.
#
#   source "$(dirname "$0")/lib.sh" "$1"
#   e2e_start_x
#   e2e_start_app               # program in $E2E_WORK, data in $E2E_DATA, log $E2E_LOG
#   e2e_wait_window             # sets E2E_WID
#   e2e_click 160 400; e2e_type "12"; e2e_key BackSpace
#   e2e_screenshot home         # $E2E_TMP/home.png (root window)
#   e2e_pixel home 10 10        # "226,238,252"
#   e2e_wait_pixel 10 10 5 not "226,238,252"
#   e2e_wait_log "VELU: Global app pointer set"
#   e2e_close_window; e2e_wait_exit; echo "$E2E_RC"
#   e2e_finish                  # exit status: 0 when every check passed
set -uo pipefail

E2E_BIN=$(readlink -f "${1:?usage: test.sh path/to/velumo}")
E2E_NAME=$(basename "$0" .sh)
E2E_TMP=$(mktemp -d "/tmp/velumo-e2e-XXXXXX")
E2E_WORK=$E2E_TMP/work
E2E_DATA=$E2E_TMP/data
E2E_STATE=$E2E_TMP/state
mkdir -p "$E2E_WORK" "$E2E_DATA" "$E2E_STATE"
E2E_FAILS=0
E2E_CHECKS=0
E2E_XVFB_PID=""
E2E_APP_PID=""
E2E_WID=""
E2E_RC=""
# The log lives in the state folder ($XDG_STATE_HOME/Velu), set per test.
E2E_LOG=$E2E_STATE/Velu/velu.log
E2E_STDERR=$E2E_TMP/stderr.txt

e2e_note() { echo "[$E2E_NAME] $*"; }

e2e_fail() {
  E2E_FAILS=$((E2E_FAILS + 1))
  echo "[$E2E_NAME] FAIL: $*" >&2
}

# e2e_check "description" command...: runs the command, counts a failure if it fails.
e2e_check() {
  local what=$1; shift
  E2E_CHECKS=$((E2E_CHECKS + 1))
  if "$@"; then e2e_note "ok: $what"; else e2e_fail "$what"; fi
}

e2e_cleanup() {
  if [ -n "$E2E_APP_PID" ] && kill -0 "$E2E_APP_PID" 2>/dev/null; then
    kill "$E2E_APP_PID" 2>/dev/null
    sleep 0.2
    kill -9 "$E2E_APP_PID" 2>/dev/null
  fi
  if [ -n "$E2E_XVFB_PID" ] && kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
    kill "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
  fi
  if [ "$E2E_FAILS" -eq 0 ] && [ -z "${E2E_KEEP:-}" ]; then
    rm -rf "$E2E_TMP"
  else
    echo "[$E2E_NAME] artefacts kept in $E2E_TMP" >&2
  fi
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM

# Starts Xvfb on a display number it picks itself and waits until it accepts
# clients; e2e_start_x [WxH] for a screen of another size than 1280x1024.
e2e_start_x() {
  local fdfile=$E2E_TMP/display screen=${1:-1280x1024}
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$fdfile" \
    >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$fdfile" ] && break
    sleep 0.1
  done
  if [ ! -s "$fdfile" ]; then
    e2e_fail "Xvfb did not start"; exit 1
  fi
  export DISPLAY=":$(head -n1 "$fdfile" | tr -d '[:space:]')"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
  e2e_note "Xvfb on $DISPLAY"
}

# A settled user's settings file: language chosen, tutorial seen, sound off,
# English, Sky light, so the program opens on the home screen. Arguments after
# the file's path change single values: e2e_write_settings FILE theme=3 ...
e2e_write_settings() {
  local file=$1 kv key text
  shift
  text=$(
    cat <<'INI'
speed 6
max_rounds 3
max_breaths 30
pause_seconds 2
sound_volume 0
tutorial_seen 1
theme 0
dark_mode 0
fullscreen 0
on_screen_keyboard 0
progressive_speed 0
progressive_start_speed 3
advanced_session_controls 0
hold_display_mode 0
language en
INI
  )
  for kv in "$@"; do
    key=${kv%%=*}
    grep -q "^$key " <<<"$text" || { e2e_fail "no setting named $key"; exit 1; }
    text=$(sed "s/^$key .*/$key ${kv#*=}/" <<<"$text")
  done
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$text" >"$file"
}

# The settled user's file in the test's data directory.
e2e_write_home_settings() { e2e_write_settings "$E2E_DATA/Velu/settings.ini" "$@"; }

# Starts the program in its own working directory with a fresh data
# directory and state (log) directory. Extra arguments are environment assignments (NAME=value).
e2e_start_app() {
  (
    cd "$E2E_WORK" || exit 1
    unset LOCALAPPDATA APPDATA
    export XDG_DATA_HOME=$E2E_DATA
    export XDG_STATE_HOME=$E2E_STATE
    exec env "$@" "$E2E_BIN" >"$E2E_TMP/stdout.txt" 2>"$E2E_STDERR"
  ) &
  E2E_APP_PID=$!
  E2E_RC=""
}

# Waits for the program's window (title "Velumo") and for its frame loop.
e2e_wait_window() {
  E2E_WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velumo$' 2>/dev/null | head -n1)
  if [ -z "$E2E_WID" ]; then
    e2e_fail "no window titled Velumo appeared"; exit 1
  fi
  e2e_wait_log "VELU: Global app pointer set" 20 || true
  sleep 0.5  # a few frames
}

# e2e_wait_log "text" [seconds]: waits until velu.log holds the text.
e2e_wait_log() {
  local text=$1 limit=${2:-10} i
  for i in $(seq 1 $((limit * 10))); do
    grep -qF -- "$text" "$E2E_LOG" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Window-relative pointer actions (real X input through XTEST).
e2e_move() { xdotool mousemove --window "$E2E_WID" "$1" "$2"; sleep 0.1; }
e2e_click() { e2e_move "$1" "$2"; xdotool click 1; sleep 0.2; }
e2e_focus() { xdotool windowfocus --sync "$E2E_WID" 2>/dev/null || xdotool windowfocus "$E2E_WID"; }
e2e_key() { e2e_focus; xdotool key --delay 50 "$@"; sleep 0.2; }
e2e_type() { e2e_focus; xdotool type --delay 50 "$1"; sleep 0.2; }
e2e_wheel() {  # e2e_wheel up|down [times]
  local button=4; [ "$1" = down ] && button=5
  xdotool click --repeat "${2:-1}" "$button"; sleep 0.2
}

e2e_move_window() { xdotool windowmove --sync "$E2E_WID" "$1" "$2"; sleep 0.3; }
e2e_resize() { xdotool windowsize --sync "$E2E_WID" "$1" "$2"; sleep 0.5; }

# "W H" of the window's client area.
e2e_window_size() {
  xwininfo -id "$E2E_WID" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'
}

# e2e_screenshot NAME: the whole X screen as $E2E_TMP/NAME.png.
e2e_screenshot() { import -window root "$E2E_TMP/$1.png"; }

# e2e_pixel NAME X Y: "r,g,b" of a screenshot pixel.
e2e_pixel() {
  convert "$E2E_TMP/$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# e2e_wait_pixel X Y SECONDS not|is COLOUR: takes screenshots until the
# pixel differs from (not) or equals (is) the colour. E2E_LAST_MISS is when
# the last screenshot that did not show it was begun (seconds since the epoch).
E2E_LAST_MISS=0
e2e_wait_pixel() {
  local x=$1 y=$2 limit=$3 mode=$4 colour=$5 i p t
  for i in $(seq 1 $((limit * 2))); do
    t=$(date +%s.%N)
    e2e_screenshot poll
    p=$(e2e_pixel poll "$x" "$y")
    if [ "$mode" = not ] && [ "$p" != "$colour" ]; then return 0; fi
    if [ "$mode" = is ] && [ "$p" = "$colour" ]; then return 0; fi
    E2E_LAST_MISS=$t
    sleep 0.5
  done
  return 1
}

# e2e_until SECONDS COMMAND...: runs the command every tenth of a second until
# it succeeds or the time is up (a busy machine writes a file a few frames
# after the key that asked for it).
e2e_until() {
  local limit=$1 i
  shift
  for i in $(seq 1 $((limit * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# e2e_log_count TEXT: how many lines of the log hold the text (0 before it exists).
e2e_log_count() { local n; n=$(grep -cF -- "$1" "$E2E_LOG" 2>/dev/null); echo "${n:-0}"; }

# e2e_then_log TEXT COMMAND...: runs the command, then waits (20 s at most)
# until one more line of the log holds the text than before it ran.
e2e_then_log() {
  local text=$1 n
  shift
  n=$(e2e_log_count "$text")
  "$@"
  e2e_until 20 e2e_log_more "$text" "$n"
}
e2e_log_more() { [ "$(e2e_log_count "$1")" -gt "$2" ]; }

# e2e_then_screen N COMMAND...: runs the command and waits for screen N to be
# shown (the program logs each screen it turns to).
e2e_then_screen() {
  local n=$1
  shift
  e2e_then_log "VELU: screen $n shown" "$@"
}

# e2e_then_pixel_changes X Y COMMAND...: runs the command and waits (20 s at
# most) until the pixel at X Y differs from what it was before (a dialog's
# shade, a page's first drawing). Pick a pixel away from the pointer's path.
e2e_then_pixel_changes() {
  local x=$1 y=$2 before
  shift 2
  e2e_screenshot pixel_before
  before=$(e2e_pixel pixel_before "$x" "$y")
  "$@"
  e2e_wait_pixel "$x" "$y" 20 not "$before"
}

# e2e_wait_change NAME WxH+X+Y [seconds]: takes screenshots until that part of
# the screen differs from the same part of screenshot NAME (20 s at most).
e2e_wait_change() {
  local name=$1 geometry=$2 limit=${3:-20} i
  convert "$E2E_TMP/$name.png" -crop "$geometry" +repage "$E2E_TMP/change_ref.png"
  for i in $(seq 1 $((limit * 4))); do
    import -window root -crop "$geometry" +repage "$E2E_TMP/change_now.png"
    [ "$(compare -metric AE "$E2E_TMP/change_ref.png" "$E2E_TMP/change_now.png" null: 2>&1)" != 0 ] && return 0
    sleep 0.25
  done
  return 1
}

# e2e_settled_screenshot NAME: a screenshot once two taken in a row agree (the
# last frames asked for are drawn: a highlight gone, a page turned), 20 s at most.
e2e_settled_screenshot() {
  local i
  e2e_screenshot "$1"
  for i in $(seq 1 80); do
    sleep 0.25
    e2e_screenshot settle
    [ "$(compare -metric AE "$E2E_TMP/$1.png" "$E2E_TMP/settle.png" null: 2>&1)" = 0 ] && return 0
    mv "$E2E_TMP/settle.png" "$E2E_TMP/$1.png"
  done
  return 1
}

# Asks the window to close as a window manager's close button does.
e2e_close_window() {
  local helper=$E2E_TMP/wm_close
  if [ ! -x "$helper" ]; then
    cc -O1 -o "$helper" "$(dirname "${BASH_SOURCE[0]}")/wm_close.c" -lX11 || {
      e2e_fail "could not build wm_close"; return 1; }
  fi
  "$helper" "$E2E_WID"
}

# e2e_wait_exit [seconds]: waits for the program to end; its exit code in E2E_RC.
e2e_wait_exit() {
  local limit=${1:-10} i
  for i in $(seq 1 $((limit * 10))); do
    kill -0 "$E2E_APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$E2E_APP_PID" 2>/dev/null; then
    E2E_RC="running"
    return 1
  fi
  wait "$E2E_APP_PID"
  E2E_RC=$?
  E2E_APP_PID=""
  return 0
}

# Ends the test: exit status 0 only when every check passed.
e2e_finish() {
  if [ "$E2E_FAILS" -eq 0 ]; then
    e2e_note "passed ($E2E_CHECKS checks)"
    exit 0
  fi
  e2e_note "$E2E_FAILS of $E2E_CHECKS checks failed"
  exit 1
}
