#!/usr/bin/env bash
# Fuzzes the export-archive import with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time (FUZZ_SECONDS, default 60).
# Fails on a crash, a sanitizer report, or any file written outside the data
# directory. Built with clang apart from the CMake build; output in build-fuzz/import/.
source "$(dirname "$0")/fuzz_lib.sh" import

# libzip is loaded by the platform's loader, under the name of the one installed.
ZIP_SONAME=$(objdump -p "$(pkg-config --variable=libdir libzip)/libzip.so" | awk '/SONAME/ {print $2}')
fuzz_build fuzz_import \
  -DVELUMO_SONAME_ZIP="\"${ZIP_SONAME:-libzip.so.4}\"" -DVELUMO_SONAME_MIXER='""' -DVELUMO_SONAME_IMAGE='""' \
  src/data/root.cpp src/data/file_io.cpp src/data/walks.cpp src/data/archive_import.cpp src/data/zip_lib.cpp \
  lib/plat/files.cpp lib/plat/library.cpp fuzz/fuzz_import.cpp \
  $(pkg-config --cflags --libs libzip sdl2)

# Seeds: a valid export and a few near misses, so the fuzzer starts inside
# the interesting part of the format.
python3 - "$FUZZ_OUT/seeds" <<'PY'
import sys, zipfile
out = sys.argv[1]
meta = "Velumo Data Export\nVersion: 1.2.6\nExport Date: 2025-03-07 07:15:02\nSession Count: 2\n"
seeds = {
    "valid": [("runel-data/metadata.txt", meta),
              ("runel-data/sessions/2025/03/07/velu-071502", "45\n62\n"),
              ("runel-data/sessions/2024/12/31/velu-x", "7\n")],
    "bad_names": [("runel-data/metadata.txt", meta),
                  ("runel-data/sessions/2101/01/01/velu-080000", "5\n"),
                  ("runel-data/sessions/2025/01/01/velu-a/velu-b", "5\n"),
                  ("runel-data/sessions/2025/01/../../velu-c", "5\n")],
    "bad_content": [("runel-data/metadata.txt", meta),
                    ("runel-data/sessions/2025/01/01/velu-080000", "1000\n0\n"),
                    ("runel-data/sessions/2025/01/02/velu-080000", "\r\n 12 x\n\n999\n")],
    "only_metadata": [("runel-data/metadata.txt", meta)],
}
for name, entries in seeds.items():
    with zipfile.ZipFile(f"{out}/{name}.zip", "w", zipfile.ZIP_STORED) as z:
        for entry, text in entries:
            z.writestr(entry, text)
PY

fuzz_run fuzz_import "the import"
