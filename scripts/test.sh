#!/usr/bin/env bash
# Builds the program and every test twice (plain, then with AddressSanitizer and
# UndefinedBehaviorSanitizer), runs unit, UI and end-to-end tests on the plain
# build and unit and UI tests on the sanitizer build, then builds the tests of
# the code that runs on several threads with ThreadSanitizer and runs them, and
# ends with one summary line. Exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
JOBS=$(nproc)
# The compiler cache (when installed) keys on paths relative to this checkout,
# so a fresh clone anywhere on the machine reuses what an earlier build
# compiled instead of starting from nothing.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
GEN=""
command -v ninja >/dev/null 2>&1 && GEN="-G Ninja"

passed=0
failed=0
failed_names=()

run_suite() {  # dir label ctest-args...
  local dir=$1 label=$2; shift 2
  local log="$dir/ctest-$label.log"
  (cd "$dir" && ${RUNNER:-} ctest --output-on-failure "$@") 2>&1 | tee "$log"
  local p f
  p=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$log" || true)
  f=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(\*\*\*|Failed|Not Run|Timeout)' "$log" || true)
  passed=$((passed + p))
  failed=$((failed + f))
  while read -r n; do failed_names+=("$label:$n"); done < <(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(\*\*\*|Failed|Not Run|Timeout)' "$log" | sed -E 's/.*: ([^ ]+) .*/\1/')
}

build() {  # dir extra-cmake-args... [-- targets...]
  local dir=$1; shift
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  cmake -S . -B "$dir" $GEN "${args[@]}" >/dev/null && cmake --build "$dir" -j "$JOBS" "${targets[@]}"
}

if bash scripts/format.sh --check; then
  passed=$((passed + 1))
else
  echo "FORMAT CHECK FAILED: run 'make format'"; failed=$((failed + 1)); failed_names+=("format")
fi

if build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DVELUMO_BENCH=ON; then
  # The voice's tests wait on the audio clock most of the time, so more run
  # at once than there are processors.
  run_suite build plain -j $((JOBS + 2)) -LE 'e2e|gallery'
  # End-to-end tests mostly wait on the program's own pace, each on its own X
  # server and data folder, so several run at once. They run alone: under a
  # compiler's load a real X session's timing checks can miss.
  run_suite build e2e -j 3 -L e2e
else
  echo "BUILD FAILED: plain build"; failed=$((failed + 1)); failed_names+=("build:plain")
fi

# The sanitizer builds take the plain build's generated files (icons, font,
# voice) instead of making them again.
SHARED=()
[ -f build/generated/asset_table.cpp ] && SHARED=(-DVELUMO_GENERATED_FROM="$PWD/build")

if build build-asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DVELUMO_SANITIZE=ON -DVELUMO_BENCH=OFF -DVELUMO_E2E=OFF "${SHARED[@]}"; then
  # Leaks are looked for too. The suppressions name only leaks inside the
  # system's libraries (the display, audio and font stacks SDL loads), which
  # the program cannot free; a leak of ours is never suppressed.
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1 run_suite build-asan sanitize -j "$JOBS" -LE gallery
else
  echo "BUILD FAILED: sanitizer build"; failed=$((failed + 1)); failed_names+=("build:sanitize")
fi

# ThreadSanitizer's shadow memory needs the address layout it expects; some
# kernels randomise mappings more widely than it allows, so run without.
NORAND=""
setarch "$(uname -m)" -R true 2>/dev/null && NORAND="setarch $(uname -m) -R"
if build build-tsan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DVELUMO_SANITIZE_THREAD=ON -DVELUMO_BENCH=OFF -DVELUMO_E2E=OFF \
    "${SHARED[@]}" -- unit_data unit_desktop unit_transfer ui_settings ui_shell ui_voice; then
  RUNNER=$NORAND TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_suite build-tsan threads -L tsan
else
  echo "BUILD FAILED: thread sanitizer build"; failed=$((failed + 1)); failed_names+=("build:threads")
fi

if [ ${#failed_names[@]} -gt 0 ]; then
  printf 'failed: %s\n' "${failed_names[@]}"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
