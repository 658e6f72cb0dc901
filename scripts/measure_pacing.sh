#!/usr/bin/env bash
# Measures the real program as a user runs it: build/velumo in a real window
# under Xvfb, frame pacing on, a prepared data folder, one screen held for a
# number of seconds. Reports the mean frames per second and worst frame
# interval (from the program's own frame statistics), the CPU time of the
# whole process (every thread) per presented frame, resident memory after
# start-up and the time from launch to the first presented frame.
#
#   scripts/measure_pacing.sh [options] [path/to/velumo] [seconds]
#     --screen home|session|history|progress|data|leave   screen to hold
#                       (default home; leave: a session begun and left by its
#                       leave dialog, then the home screen it returns to)
#     --size WxH        window size while measuring (default 320x560)
#     --sessions N      daily sessions in the prepared data folder (default 0)
#     --renderer NAME   exported as SDL_RENDER_DRIVER (software, opengl, ...)
#     --runs N          repeat and report each run plus the medians (default 1)
#     --load N          N busy processes beside the program while it runs
#     --control         also run scripts/pacing_probe.c beside the program over
#                       the measured span: a process that only sleeps to the
#                       same 1/60 s deadlines, whose worst interval is what the
#                       machine allows
#
# The measured span starts after the screen is reached and has settled: the
# program restarts its statistics on SIGUSR1 (older builds without that are
# measured over the whole run and their frame count taken as rate x time).
set -uo pipefail
cd "$(dirname "$0")/.."

SCREEN=home
SIZE=320x560
SESSIONS=0
RENDERER=""
RUNS=1
LOAD=0
CONTROL=0
POS=()
while [ $# -gt 0 ]; do
  case "$1" in
  --screen) SCREEN=$2; shift 2 ;;
  --size) SIZE=$2; shift 2 ;;
  --sessions) SESSIONS=$2; shift 2 ;;
  --renderer) RENDERER=$2; shift 2 ;;
  --runs) RUNS=$2; shift 2 ;;
  --load) LOAD=$2; shift 2 ;;
  --control) CONTROL=1; shift ;;
  *) POS+=("$1"); shift ;;
  esac
done
BIN=$(readlink -f "${POS[0]:-build/velumo}")
SECONDS_TO_RUN=${POS[1]:-10}
[ -x "$BIN" ] || { echo "no program at $BIN (build it first)" >&2; exit 2; }
case "$SCREEN" in home | session | history | progress | data | leave) ;; *) echo "unknown screen $SCREEN" >&2; exit 2 ;; esac
W=${SIZE%x*}
H=${SIZE#*x}

TMP=$(mktemp -d /tmp/velumo-pacing-XXXXXX)
XVFB_PID=""
APP_PID=""
LOAD_PIDS=()
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  for p in "${LOAD_PIDS[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT

# -noreset: a desktop's X server never starts itself afresh between clients
# (the window manager and panels stay connected); a bare Xvfb does each time
# its last client leaves, compiling its keymap again, and that lands in the
# middle of the next launch (about 18 ms of its first-frame figure here).
Xvfb -displayfd 3 -screen 0 1280x1300x24 -nolisten tcp -noreset 3>"$TMP/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 100); do [ -s "$TMP/display" ] && break; sleep 0.1; done
[ -s "$TMP/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$TMP/display" | tr -d '[:space:]')"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER LOCALAPPDATA APPDATA
[ -n "$RENDERER" ] && export SDL_RENDER_DRIVER="$RENDERER"

# The data folder: language chosen, tutorial seen, sound off, and one
# session a day for the last N days (three rounds each).
DATA="$TMP/data"
mkdir -p "$DATA/Velu"
printf 'tutorial_seen 1\nlanguage en\nsound_volume 0\nmax_rounds 3\nspeed 6\n' >"$DATA/Velu/settings.ini"
if [ "$SESSIONS" -gt 0 ]; then
  perl -e '
    my ($root, $n) = @ARGV; my $now = time;
    for my $i (0 .. $n - 1) {
      my @t = localtime($now - $i * 86400);
      my $dir = sprintf("%s/%04d/%02d/%02d", $root, $t[5] + 1900, $t[4] + 1, $t[3]);
      system("mkdir", "-p", $dir) unless -d $dir;
      open(my $f, ">", sprintf("%s/velu-0715%02d", $dir, $i % 60)) or die;
      printf $f "%d\n%d\n%d\n", 40 + $i % 30, 60 + $i % 20, 70 + $i % 25; close $f;
    }' "$DATA/Velu" "$SESSIONS"
fi

HAS_MARK=0
grep -aq "Frame stats since mark" "$BIN" && HAS_MARK=1
TCK=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }

one_run() {
  rm -rf "$TMP/work" "$TMP/state"
  mkdir -p "$TMP/work" "$TMP/state"
  for _ in $(seq 1 "$LOAD"); do (while :; do :; done) & LOAD_PIDS+=($!); done
  # The launch time is taken in the subshell just before it becomes the
  # program (bash's own clock: no process started to read it), so the figure
  # is the program's start to its first picture.
  (
    cd "$TMP/work" || exit 1
    export XDG_DATA_HOME="$DATA" XDG_STATE_HOME="$TMP/state" VELUMO_FRAME_STATS=1
    export VELUMO_LAUNCH_NS="${EPOCHREALTIME/./}000"
    exec "$BIN" >/dev/null 2>&1
  ) &
  APP_PID=$!
  local wid
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velumo$' | head -n1)
  [ -n "$wid" ] || { echo "no window appeared" >&2; return 1; }
  xdotool windowmove --sync "$wid" 0 0
  sleep 1
  local rss
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$APP_PID/status" 2>/dev/null)
  # Navigation happens in the 320x560 layout; the size changes afterwards.
  case "$SCREEN" in
  session) xdotool mousemove --window "$wid" 160 442 click 1 ;;
  history) xdotool mousemove --window "$wid" 60 531 click 1 ;;
  leave)
    xdotool mousemove --window "$wid" 160 442 click 1
    sleep 3
    xdotool key --window "$wid" Escape
    sleep 0.4
    xdotool mousemove --window "$wid" 216 326 click 1
    ;;
  progress)
    xdotool mousemove --window "$wid" 60 531 click 1
    sleep 0.4
    xdotool key --window "$wid" Tab
    ;;
  data)
    xdotool mousemove --window "$wid" 260 531 click 1
    sleep 0.4
    xdotool mousemove --window "$wid" 160 390 click 1
    ;;
  esac
  # The pointer leaves the window so no hover changes the picture.
  sleep 0.4
  xdotool mousemove 1270 1290
  [ "$SIZE" != 320x560 ] && xdotool windowsize --sync "$wid" "$W" "$H"
  sleep 1.5
  [ "$HAS_MARK" = 1 ] && kill -USR1 "$APP_PID"
  local c0 c1
  c0=$(cpu_ticks "$APP_PID")
  local probe_pid=""
  [ "$CONTROL" = 1 ] && { "$TMP/pacing_probe" "$SECONDS_TO_RUN" >"$TMP/control" & probe_pid=$!; }
  sleep "$SECONDS_TO_RUN"
  [ -n "$probe_pid" ] && wait "$probe_pid"
  c1=$(cpu_ticks "$APP_PID")
  local rss_end
  rss_end=$(awk '/VmRSS/ {print $2}' "/proc/$APP_PID/status" 2>/dev/null)
  # A termination request reaches the program as a window close: it ends
  # the way a user closing it would, statistics written. (Escape in a
  # session only opens and closes the leave dialog.)
  kill -TERM "$APP_PID" 2>/dev/null
  for _ in $(seq 1 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
  wait "$APP_PID"
  local status=$?
  [ "$status" = 0 ] || echo "the program ended with status $status" >&2
  APP_PID=""
  for p in "${LOAD_PIDS[@]}"; do kill "$p" 2>/dev/null; done
  LOAD_PIDS=()
  local stats first fps worst presented log
  # The log lies in the state folder (older builds: the working directory).
  log="$TMP/state/Velu/velu.log"
  [ -f "$log" ] || log="$TMP/work/velu.log"
  stats=$(grep -F "VELU: Frame stats" "$log" | tail -n1)
  [ -n "$stats" ] || { echo "no frame statistics in the log" >&2; return 1; }
  fps=$(sed -n 's/.*mean \([0-9.]*\) fps.*/\1/p' <<<"$stats")
  worst=$(sed -n 's/.*worst interval \([0-9.]*\) ms.*/\1/p' <<<"$stats")
  presented=$(sed -n 's/.*presented \([0-9]*\).*/\1/p' <<<"$stats")
  [ -n "$presented" ] || presented=$(awk -v f="$fps" -v s="$SECONDS_TO_RUN" 'BEGIN {printf "%d", f * s}')
  first=$(grep -F "VELU: First frame presented" "$log" | sed -n 's/.* \([0-9.]*\) ms.*/\1/p' | head -n1)
  # The costliest frame after the mark, and the frames over 20 ms of CPU in
  # the whole run after the first two (start-up) with their screens.
  local worst_cpu long_frames
  worst_cpu=$(sed -n 's/.*worst frame CPU \([0-9.]*\) ms.*/\1/p' <<<"$stats")
  long_frames=$(grep -F "VELU: Long frame" "$log" | awk '$5 + 0 > 2 {n++; if ($6 + 0 > m) m = $6 + 0} END {printf "%d %.1f", n, m}')
  awk -v c=$((c1 - c0)) -v t="$TCK" -v p="$presented" -v s="$SECONDS_TO_RUN" -v fps="$fps" -v w="$worst" \
    -v rss="$rss" -v first="${first:--}" -v wc="${worst_cpu:--}" -v rss_end="${rss_end:-0}" -v lf="${long_frames:-0 0}" \
    'BEGIN {
      split(lf, lfs, " "); lf_n = lfs[1]; lf_max = lfs[2]
      cpu = c / t * 1000.0
      printf "fps %s  worst %s ms  cpu/s %.1f ms  presented %d  cpu/presented %.3f ms  cpu/frame(1/60 s) %.3f ms  rss %.1f MB  rss at end %.1f MB  first frame %s ms  worst frame cpu %s ms  frames over 20 ms %d (max %s ms)\n",
        fps, w, cpu / s, p, (p > 0 ? cpu / p : 0), cpu / (s * 60.0), rss / 1024.0, rss_end / 1024.0, first, wc, lf_n, lf_max
    }'
  [ "$CONTROL" = 1 ] && cat "$TMP/control" >>"$TMP/controls"
  return 0
}

echo "# $BIN screen=$SCREEN size=$SIZE sessions=$SESSIONS renderer=${RENDERER:-default} seconds=$SECONDS_TO_RUN load=$LOAD"
if [ "$CONTROL" = 1 ]; then
  cc -O2 -o "$TMP/pacing_probe" scripts/pacing_probe.c || { echo "the control probe did not build" >&2; exit 1; }
fi
: >"$TMP/runs"
: >"$TMP/controls"
for _ in $(seq 1 "$RUNS"); do one_run | tee -a "$TMP/runs"; done
if [ "$RUNS" -gt 1 ]; then
  # Median of each numeric column across the runs.
  perl -e '
    my @rows = map { [split] } <STDIN>;
    my @out;
    for my $i (0 .. $#{ $rows[0] }) {
      my @v = sort { $a <=> $b } grep { /^[0-9.]+$/ } map { $_->[$i] } @rows;
      if (@v == @rows) { my $m = @v; push @out, $m % 2 ? $v[($m - 1) / 2] : ($v[$m / 2 - 1] + $v[$m / 2]) / 2 }
      else { push @out, $rows[0][$i] }
    }
    print "median: @out\n";' <"$TMP/runs"
fi
[ "$CONTROL" = 1 ] && cat "$TMP/controls"
exit 0
