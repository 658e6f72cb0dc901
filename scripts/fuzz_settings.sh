#!/usr/bin/env bash
# Fuzzes the settings reader with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time (FUZZ_SECONDS, default 60).
# Fails on a crash, a sanitizer report or a broken property of the reader.
# Built with clang apart from the CMake build; output in build-fuzz/settings/.
source "$(dirname "$0")/fuzz_lib.sh" settings

fuzz_build fuzz_settings src/settings/ini_reader.cpp lib/plat/files.cpp fuzz/fuzz_settings.cpp

# Seeds: the file as written, and one as a person might edit it.
printf 'speed 6\nmax_rounds 4\nmax_breaths 30\npause_seconds 2\nsound_volume 100\ntutorial_seen 0\ntheme 0\ndark_mode 0\nfullscreen 0\non_screen_keyboard 0\nprogressive_speed 1\nprogressive_start_speed 3\nadvanced_session_controls 0\nhold_display_mode 0\nlanguage \n' >"$FUZZ_OUT/seeds/written"
printf '[settings]\r\n# comment\r\nspeed +7abc\r\n  theme "3" # dark\r\nlanguage "de\nspeed = 6\n\n#\nmax_breaths -2147483649\n' >"$FUZZ_OUT/seeds/edited"

fuzz_run fuzz_settings "the settings reader"
