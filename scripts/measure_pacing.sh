#!/usr/bin/env bash
# Measures the frame clock of the real program: runs build/velumo under Xvfb
# for a number of seconds (10 by default), then closes it and reports the mean
# frames per second, the worst frame interval and the resident memory after
# start-up. The program logs its frame statistics at exit when
# VELUMO_FRAME_STATS is set.
#   scripts/measure_pacing.sh [path/to/velumo] [seconds]
set -uo pipefail
cd "$(dirname "$0")/.."
BIN=$(readlink -f "${1:-build/velumo}")
SECONDS_TO_RUN=${2:-10}
[ -x "$BIN" ] || { echo "no program at $BIN (build it first)" >&2; exit 2; }

TMP=$(mktemp -d /tmp/velumo-pacing-XXXXXX)
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$TMP/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 100); do [ -s "$TMP/display" ] && break; sleep 0.1; done
[ -s "$TMP/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$TMP/display" | tr -d '[:space:]')"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER LOCALAPPDATA APPDATA

mkdir -p "$TMP/work" "$TMP/data"
(cd "$TMP/work" && exec env XDG_DATA_HOME="$TMP/data" VELUMO_FRAME_STATS=1 "$BIN" >/dev/null 2>&1) &
APP_PID=$!
WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velumo$' | head -n1)
[ -n "$WID" ] || { echo "no window appeared" >&2; exit 1; }
sleep 1
RSS=$(awk '/VmRSS/ {print $2, $3}' "/proc/$APP_PID/status" 2>/dev/null)
sleep "$SECONDS_TO_RUN"
xdotool key --window "$WID" Escape
for _ in $(seq 1 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
wait "$APP_PID"
APP_PID=""

STATS=$(grep -F "VELU: Frame stats" "$TMP/work/velu.log" | tail -n1)
[ -n "$STATS" ] || { echo "no frame statistics in the log" >&2; exit 1; }
echo "${STATS#*Frame stats: }"
echo "resident memory after start-up: ${RSS:-unknown}"
