#!/usr/bin/env bash
# The Debian package made from the build (cpack, as `make package` does):
# its file list holds the program, menu entry, metadata, icons, manual page
# and copyright; its dependencies were computed from the shared libraries;
# it has no maintainer scripts; packaging twice gives the same file; the
# program is hardened; lintian finds no error and no hardening tag in it.
source "$(dirname "$0")/lib.sh" "$1"

BUILD_DIR=$(dirname "$E2E_BIN")
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
# Packaged twice from the same build, as a second `make package` would; cpack
# finds the date for the files itself when the caller gives none.
for n in 1 2; do
  mkdir -p "$E2E_TMP/pkg$n"
  (cd "$BUILD_DIR" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$E2E_TMP/pkg$n" --config CPackConfig.cmake) \
    >"$E2E_TMP/cpack$n.txt" 2>&1
  e2e_check "cpack makes the package (run $n)" test $? -eq 0
done
deb=$(ls "$E2E_TMP"/pkg1/velumo_*.deb 2>/dev/null | head -n1)
deb2=$(ls "$E2E_TMP"/pkg2/velumo_*.deb 2>/dev/null | head -n1)
e2e_check "the package file is there" test -s "$deb"
e2e_check "packaging twice gives the same bytes" \
  test "$(sha256sum <"$deb")" = "$(sha256sum <"$deb2" 2>/dev/null)"
epoch=$(sh "$SOURCE_DIR/scripts/source_date_epoch.sh")
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
e2e_check "every file is dated the last commit ($stamp)" \
  bash -c '! TZ=UTC dpkg-deb -c "$1" | grep -vF " $2 "' _ "$deb" "$stamp"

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
# Folders and links fall back to xdg-open where no portal answers.
e2e_check "Recommends names xdg-utils" grep -qE "(^|, )xdg-utils( |,|$)" <<<"$(dpkg-deb -f "$deb" Recommends)"

# The installed program: hardened the way Debian builds its own, and without
# the compiler's notes.
dpkg-deb -x "$deb" "$E2E_TMP/root"
program=$E2E_TMP/root/usr/bin/velumo
# The menu entry and metadata shipped are the translated ones made at build time.
e2e_check "the packaged menu entry is translated" \
  grep -qx "GenericName\[de\]=$(awk '$0 == "[desktop_generic_name]" { getline; print; exit }' "$SOURCE_DIR/locales/de.txt")" \
  "$E2E_TMP/root/usr/share/applications/velumo.desktop"
e2e_check "the packaged metadata is translated" \
  bash -c 'grep -q "<summary xml:lang=\"ja\">" "$1"/usr/share/metainfo/*.metainfo.xml' _ "$E2E_TMP/root"
e2e_check "the program has no .comment section" bash -c '! readelf -SW "$1" | grep -qF " .comment "' _ "$program"
e2e_check "the program binds every symbol at start (BIND_NOW)" bash -c 'readelf -dW "$1" | grep -qE "BIND_NOW|FLAGS.* NOW"' _ "$program"
e2e_check "the program has read-only relocations" bash -c 'readelf -lW "$1" | grep -q GNU_RELRO' _ "$program"
e2e_check "the program calls the fortified functions" bash -c 'readelf -sW --dyn-syms "$1" | grep -qE " __[a-z]+_chk@"' _ "$program"
e2e_check "the program is built with the stack protector" bash -c 'readelf -sW --dyn-syms "$1" | grep -qF __stack_chk_fail' _ "$program"
control=$(dpkg-deb -I "$deb")
e2e_check "no maintainer scripts" bash -c '! grep -qE " (preinst|postinst|prerm|postrm) " <<<"$1"' _ "$control"

if command -v lintian >/dev/null; then
  # The hardening and section tags are informational: shown only with -I.
  lintian -I --tag-display-limit 0 "$deb" >"$E2E_TMP/lintian.txt" 2>&1
  e2e_check "lintian finds no error" bash -c '! grep -q "^E: " "$1"' _ "$E2E_TMP/lintian.txt"
  for tag in hardening- binary-has-unneeded-section; do
    e2e_check "lintian reports no $tag" bash -c '! grep -qF ": $2" "$1"' _ "$E2E_TMP/lintian.txt" "$tag"
  done
  grep -E "^[EW]: " "$E2E_TMP/lintian.txt" | head -n 20
else
  e2e_fail "lintian is not installed (bash scripts/setup.sh --test)"
fi

e2e_finish
