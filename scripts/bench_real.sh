#!/usr/bin/env bash
# The real program's cost per frame as users run it, beside the offscreen
# micro-benchmarks of `make bench`: every main screen at 320x560 with ten
# years of daily sessions stored, the animating screens at 1000x1200, and the
# home screen on each renderer. Each line is the median of three runs of
# scripts/measure_pacing.sh (see there for the columns).
#   scripts/bench_real.sh [path/to/velumo] [seconds per run]
set -uo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/velumo}
SECS=${2:-5}
run() { bash scripts/measure_pacing.sh --runs 3 "$@" "$BIN" "$SECS" | grep -v '^fps'; }
for screen in home session history progress data; do run --screen "$screen" --sessions 3650; done
for screen in home session progress; do run --screen "$screen" --size 1000x1200 --sessions 3650; done
for renderer in software opengl; do run --screen home --renderer "$renderer"; done
