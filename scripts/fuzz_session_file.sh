#!/usr/bin/env bash
# Fuzzes the session-file reader and writer (read, round edit, read again)
# with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer for a
# bounded time (FUZZ_SECONDS, default 60). Fails on a crash, a sanitizer
# report, or an edit that moved, dropped or changed a round it did not touch.
# Built with clang apart from the CMake build; output in build-fuzz/session/.
source "$(dirname "$0")/fuzz_lib.sh" session

fuzz_build fuzz_session_file src/data/root.cpp src/data/file_io.cpp src/data/walks.cpp src/data/sessions.cpp \
  lib/plat/files.cpp fuzz/fuzz_session_file.cpp

# Seeds: two selector bytes (round, value), then the file: a real session,
# CR LF lines with blanks and zeros, and values too long for a session file.
printf '\001\02045\n62\n71\n' >"$FUZZ_OUT/seeds/plain"
printf '\002\377\r\n 12 x\r\n\r\n0\r\n999\r\n-4\n' >"$FUZZ_OUT/seeds/messy"
printf '\000\001123456789\n123456789\n123456789\n123456789\n123456789\n123456789\n1234567890\n1234567890\n2000000000\n5\n6\n99999999999\n' >"$FUZZ_OUT/seeds/long_values"

fuzz_run fuzz_session_file "the session file reader and writer"
