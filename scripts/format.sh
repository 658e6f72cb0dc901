#!/usr/bin/env bash
# Formats every C and C++ file the project tracks with the tree's .clang-format.
#   scripts/format.sh          rewrite the files in place
#   scripts/format.sh --check  change nothing; list files that differ and fail
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' '*.c' 2>/dev/null || find src lib tests tools bench fuzz -name '*.cpp' -o -name '*.h' -o -name '*.c')
if [ "${1:-}" = "--check" ]; then
  # Batches of files checked side by side, as many at once as there are
  # processors; each file that differs is named once.
  report=$(printf '%s\0' "${files[@]}" |
    xargs -0 -n 16 -P "$(nproc)" clang-format --style=file --dry-run --Werror 2>&1 >/dev/null) && status=0 || status=1
  if [ $status -ne 0 ]; then
    grep -oE '^[^:]+:[0-9]+:[0-9]+: (error|warning)' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
    [ -n "$report" ] || echo "clang-format failed"
    exit 1
  fi
  echo "formatting: all ${#files[@]} files match .clang-format"
  exit 0
fi
clang-format --style=file -i "${files[@]}"
