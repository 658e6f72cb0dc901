#!/usr/bin/env bash
# Installed like a package installs it: `cmake --install` into a DESTDIR puts
# the program, its menu entry, metadata, icons and manual page in place; the
# entry and metadata validate; the program started from the entry's Exec line
# answers --version without a window, and its window carries the application
# icon and the class the entry names; Escape ends it.
source "$(dirname "$0")/lib.sh" "$1"

BUILD_DIR=$(dirname "$E2E_BIN")
ROOT=$E2E_TMP/root
PREFIX=/usr
DESTDIR=$ROOT cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$E2E_TMP/install.txt" 2>&1
e2e_check "cmake --install into a DESTDIR succeeds" test $? -eq 0

share=$ROOT$PREFIX/share
desktop=$share/applications/velumo.desktop
metainfo=$(ls "$share"/metainfo/*.metainfo.xml 2>/dev/null | head -n1)
for f in "$ROOT$PREFIX/bin/velumo" "$desktop" "$metainfo" "$share/man/man1/velumo.1.gz" \
         "$share/icons/hicolor/scalable/apps/velumo.svg" "$share/doc/velumo/copyright"; do
  e2e_check "installed: ${f#"$ROOT"}" test -s "$f"
done
for size in 16 22 24 32 48 64 128 256 512; do
  png=$share/icons/hicolor/${size}x${size}/apps/velumo.png
  e2e_check "hicolor icon ${size}x${size} is a ${size}x${size} picture" \
    test "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}"
done
e2e_check "the menu entry validates" desktop-file-validate "$desktop"
e2e_check "the metadata validates" appstreamcli validate --no-net "$metainfo"
# The entry's and the metadata's translations are the catalogue's own texts.
locales=$(dirname "$0")/../../locales
catalogue() { awk -v key="[$2]" '$0 == key { getline; print; exit }' "$locales/$1.txt"; }
while IFS='|' read -r code _; do
  [ "$code" = en ] && continue
  tag=$code; [ "$code" = zh ] && tag=zh_CN
  e2e_check "GenericName[$tag] and Keywords[$tag] are the catalogue's" \
    test "$(sed -n "s/^GenericName\[$tag\]=//p; s/^Keywords\[$tag\]=//p" "$desktop")" = \
    "$(catalogue "$code" desktop_generic_name; catalogue "$code" desktop_keywords)"
  e2e_check "the metadata's summary in $tag is the catalogue's" \
    grep -qF "<summary xml:lang=\"$tag\">$(catalogue "$code" metainfo_summary)</summary>" "$metainfo"
  e2e_check "the metadata's description has its $tag paragraphs" \
    test "$(grep -c "<p xml:lang=\"$tag\">" "$metainfo")" -eq 2
done <"$locales/index.txt"
e2e_check "the metadata launches the menu entry" grep -qF '<launchable type="desktop-id">velumo.desktop</launchable>' "$metainfo"
e2e_check "the menu entry says one window" grep -qx 'X-GNOME-SingleWindow=true' "$desktop"
e2e_check "the metadata says one main window" grep -qF '<value key="SingleMainWindow">true</value>' "$metainfo"
e2e_check "the manual page reads" bash -c 'man -l "$1" 2>/dev/null | grep -q "velumo - guided breathing"' _ "$share/man/man1/velumo.1.gz"

entry() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
exec_line=$(entry Exec)
wm_class=$(entry StartupWMClass)
e2e_check "the entry names a window class" test -n "$wm_class"
# The Exec line as a launcher runs it: its first word found on PATH.
read -r -a argv <<<"$exec_line"
program=$(PATH="$ROOT$PREFIX/bin" command -v "${argv[0]}")
e2e_check "Exec's program is the installed one" test "$program" = "$ROOT$PREFIX/bin/velumo"
e2e_check "the installed program prints its version without a display" \
  test "$(env -u DISPLAY "$program" --version)" = "Velumo 1.2.6"

e2e_start_x
E2E_BIN=$program
e2e_start_app "${argv[@]:1}"
e2e_wait_window
class=$(xprop -id "$E2E_WID" WM_CLASS)
e2e_check "WM_CLASS is the entry's StartupWMClass ($class)" \
  grep -qE "= \"$wm_class\", \"$wm_class\"\$" <<<"$class"
icon=$(xprop -id "$E2E_WID" _NET_WM_ICON | grep -oE "Icon \([0-9]+ x [0-9]+\)")
e2e_check "the window carries the application icon" grep -qF "Icon (64 x 64)" <<<"$icon"
e2e_key Escape
e2e_wait_exit 10
e2e_check "Escape exits with code 0 (got $E2E_RC)" test "$E2E_RC" = 0

e2e_finish
