# Shared by the fuzz scripts: where a harness is built (FUZZ_BUILD_DIR,
# default build-fuzz, relative to the project or absolute), how it is built
# (clang, libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer,
# apart from the CMake build) and how long it runs (FUZZ_SECONDS, default 60).
#
#   source "$(dirname "$0")/fuzz_lib.sh" session    # output in build-fuzz/session
#   fuzz_build fuzz_session_file src/data/... fuzz/fuzz_session_file.cpp
#   printf ... >"$FUZZ_OUT/seeds/plain"
#   fuzz_run fuzz_session_file "the session file reader"
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
FUZZ_RUN_SECONDS=${FUZZ_SECONDS:-60}
FUZZ_OUT=$(realpath -m "${FUZZ_BUILD_DIR:-build-fuzz}")${1:+/$1}
mkdir -p "$FUZZ_OUT/corpus" "$FUZZ_OUT/seeds"

# fuzz_build NAME SOURCES... [compiler and linker arguments]
fuzz_build() {
  local name=$1; shift
  clang++ -std=c++20 -g -O1 -Wall -Wextra \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc -Ilib/plat -Ifuzz \
    "$@" fuzz/fuzz_support.cpp -o "$FUZZ_OUT/$name"
}

# fuzz_run NAME "what is fuzzed": runs for the bounded time over the corpus and seeds.
fuzz_run() {
  echo "fuzzing $2 for ${FUZZ_RUN_SECONDS}s"
  "$FUZZ_OUT/$1" -max_total_time="$FUZZ_RUN_SECONDS" -max_len=8192 -timeout=10 \
    -artifact_prefix="$FUZZ_OUT/" -print_final_stats=1 "$FUZZ_OUT/corpus" "$FUZZ_OUT/seeds"
}
