#!/bin/sh
# The date every file of the package carries, in seconds since 1970: the
# time of the last commit, so packaging the same sources twice gives the
# same bytes. Outside a git checkout (a source archive, no git installed)
# the date of the changelog's newest entry stands in for it.
cd "$(dirname "$0")/.." || exit 1
if t=$(git log -1 --format=%ct 2>/dev/null) && [ -n "$t" ]; then
  echo "$t"
  exit 0
fi
entry=$(sed -n 's/^ -- .*  \(.*\)$/\1/p' dist/changelog.in | head -n 1)
date -u -d "$entry" +%s
