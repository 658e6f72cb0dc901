#!/usr/bin/env bash
# Fuzzes the session-file reader and writer (read, round edit, read again)
# with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer for a
# bounded time (FUZZ_SECONDS, default 60). Fails on a crash, a sanitizer
# report, or an edit that moved, dropped or changed a round it did not touch.
# Built with clang apart from the CMake build; output in build-fuzz/session/.
set -euo pipefail
cd "$(dirname "$0")/.."
RUN_SECONDS=${FUZZ_SECONDS:-60}
OUT=$(realpath -m "${FUZZ_BUILD_DIR:-build-fuzz}")/session # relative to the project, or absolute
mkdir -p "$OUT/corpus" "$OUT/seeds"

clang++ -std=c++20 -g -O1 -Wall -Wextra \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc -Ilib/plat \
  src/data/root.cpp src/data/file_io.cpp src/data/walks.cpp src/data/sessions.cpp lib/plat/files.cpp \
  fuzz/fuzz_session_file.cpp fuzz/fuzz_plat_log.cpp -o "$OUT/fuzz_session_file"

# Seeds: two selector bytes (round, value), then the file: a real session,
# CR LF lines with blanks and zeros, and values too long for a session file.
printf '\001\02045\n62\n71\n' >"$OUT/seeds/plain"
printf '\002\377\r\n 12 x\r\n\r\n0\r\n999\r\n-4\n' >"$OUT/seeds/messy"
printf '\000\001123456789\n123456789\n123456789\n123456789\n123456789\n123456789\n1234567890\n1234567890\n2000000000\n5\n6\n99999999999\n' >"$OUT/seeds/long_values"

echo "fuzzing the session file reader and writer for ${RUN_SECONDS}s"
"$OUT/fuzz_session_file" -max_total_time="$RUN_SECONDS" -max_len=8192 -timeout=10 \
  -artifact_prefix="$OUT/" -print_final_stats=1 "$OUT/corpus" "$OUT/seeds"
