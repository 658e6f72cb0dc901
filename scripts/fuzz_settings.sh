#!/usr/bin/env bash
# Fuzzes the settings reader with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time (FUZZ_SECONDS, default 60).
# Fails on a crash, a sanitizer report or a broken property of the reader.
# Built with clang apart from the CMake build; output in build-fuzz/settings/.
set -euo pipefail
cd "$(dirname "$0")/.."
RUN_SECONDS=${FUZZ_SECONDS:-60}
OUT=$(realpath -m "${FUZZ_BUILD_DIR:-build-fuzz}")/settings # relative to the project, or absolute
mkdir -p "$OUT/corpus" "$OUT/seeds"

clang++ -std=c++20 -g -O1 -Wall -Wextra \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc -Ilib/plat \
  src/settings/ini_reader.cpp lib/plat/files.cpp \
  fuzz/fuzz_settings.cpp fuzz/fuzz_plat_log.cpp -o "$OUT/fuzz_settings"

# Seeds: the file as written, and one as a person might edit it.
printf 'speed 6\nmax_rounds 4\nmax_breaths 30\npause_seconds 2\nsound_volume 100\ntutorial_seen 0\ntheme 0\ndark_mode 0\nfullscreen 0\non_screen_keyboard 0\nprogressive_speed 1\nprogressive_start_speed 3\nadvanced_session_controls 0\nhold_display_mode 0\nlanguage \n' >"$OUT/seeds/written"
printf '[settings]\r\n# comment\r\nspeed +7abc\r\n  theme "3" # dark\r\nlanguage "de\nspeed = 6\n\n#\nmax_breaths -2147483649\n' >"$OUT/seeds/edited"

echo "fuzzing the settings reader for ${RUN_SECONDS}s"
"$OUT/fuzz_settings" -max_total_time="$RUN_SECONDS" -max_len=8192 -timeout=10 \
  -artifact_prefix="$OUT/" -print_final_stats=1 "$OUT/corpus" "$OUT/seeds"
