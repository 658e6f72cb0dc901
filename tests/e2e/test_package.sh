#!/usr/bin/env bash
# The Debian package made from the build (cpack, as `make package` does):
# its file list holds the program, menu entry, metadata, icons, manual page
# and copyright; its dependencies were computed from the shared libraries;
# it has no maintainer scripts, and lintian finds no error in it.
source "$(dirname "$0")/lib.sh" "$1"

BUILD_DIR=$(dirname "$E2E_BIN")
OUT=$E2E_TMP/pkg
mkdir -p "$OUT"
(cd "$BUILD_DIR" && cpack -G DEB -B "$OUT" --config CPackConfig.cmake) >"$E2E_TMP/cpack.txt" 2>&1
e2e_check "cpack makes the package" test $? -eq 0
deb=$(ls "$OUT"/velumo_*.deb 2>/dev/null | head -n1)
e2e_check "the package file is there" test -s "$deb"

list=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/velumo ./usr/share/applications/velumo.desktop ./usr/share/man/man1/velumo.1.gz \
            ./usr/share/icons/hicolor/scalable/apps/velumo.svg ./usr/share/icons/hicolor/16x16/apps/velumo.png \
            ./usr/share/icons/hicolor/48x48/apps/velumo.png ./usr/share/icons/hicolor/512x512/apps/velumo.png \
            ./usr/share/doc/velumo/copyright; do
  e2e_check "the package holds $path" grep -qxF "$path" <<<"$list"
done
e2e_check "the package holds the metadata" grep -qE '^\./usr/share/metainfo/.+\.metainfo\.xml$' <<<"$list"
e2e_check "nothing outside /usr" bash -c '! grep -vE "^\./(usr/.*)?$" <<<"$1"' _ "$list"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libzip4; do
  e2e_check "Depends names $lib ($depends)" grep -qE "(^|, )$lib( |,|$)" <<<"$depends"
done
e2e_check "version 1.2.6" test "$(dpkg-deb -f "$deb" Version)" = "1.2.6"
control=$(dpkg-deb -I "$deb")
e2e_check "no maintainer scripts" bash -c '! grep -qE " (preinst|postinst|prerm|postrm) " <<<"$1"' _ "$control"

if command -v lintian >/dev/null; then
  lintian --no-tag-display-limit "$deb" >"$E2E_TMP/lintian.txt" 2>&1
  e2e_check "lintian finds no error" bash -c '! grep -q "^E: " "$1"' _ "$E2E_TMP/lintian.txt"
  grep -E "^[EW]: " "$E2E_TMP/lintian.txt" | head -n 20
else
  e2e_fail "lintian is not installed (bash scripts/setup.sh --test)"
fi

e2e_finish
