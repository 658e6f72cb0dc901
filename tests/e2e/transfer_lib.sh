#!/usr/bin/env bash
# Shared by the export and import end-to-end tests: a prepared data directory
# on the home screen, and the Data tab's controls at 320x560.

# Language chosen, tutorial seen: the program opens on the home screen.
transfer_prepare_data() {
  e2e_write_home_settings
  # Sessions on three days, one of them just after midnight.
  local v=$E2E_DATA/Velu
  mkdir -p "$v/2024/12/31" "$v/2025/01/01" "$v/2025/03/07"
  printf '30\n31\n32\n' >"$v/2024/12/31/velu-235959"
  printf '120\n' >"$v/2025/01/01/velu-000510"
  printf '45\n60\n' >"$v/2025/03/07/velu-071502"
  printf '90\n' >"$v/2025/03/07/velu-213000"
}

# The session files with their contents, one "path: holds" line each.
transfer_tree() {
  (cd "$E2E_DATA/Velu" && find . -type f -name 'velu-*' | sort | while read -r f; do
    printf '%s: %s\n' "$f" "$(tr '\n' ' ' <"$f")"
  done)
}

# Data tab at 320x560: from home, the settings tab, then About & Data.
DATA_IMPORT="70 286"
DATA_EXPORT="70 334"
DATA_CSV="200 334"
DATA_DELETE="90 382"
DIALOG_RIGHT="216 326"
DIALOG_LEFT="104 326"
# The first (newest) row of the built-in list of archives when it shows N.
pick_first() { echo "160 $(( (560 - (100 + 44 * $1)) / 2 + 66 ))"; }
transfer_open_data_tab() {
  e2e_then_screen 3 e2e_click 258 531
  e2e_click 160 392
  e2e_until 20 transfer_data_page_shown
}

# transfer_window_pixels NAME X1 Y1 X2 Y2: a screenshot NAME and the colours
# of two points of the window (window coordinates), one per line.
transfer_window_pixels() {
  local X=0 Y=0
  eval "$(xdotool getwindowgeometry --shell "$E2E_WID" | grep -E '^[XY]=[0-9]+$')"
  e2e_screenshot "$1"
  echo "$(e2e_pixel "$1" $((X + $2)) $((Y + $3)))"
  echo "$(e2e_pixel "$1" $((X + $4)) $((Y + $5)))"
}
# Two points of one colour on the home screen and the settings menu fall on
# the Data page's selected Data tab and its About tab.
transfer_data_page_shown() {
  [ "$(transfer_window_pixels data_page 150 95 290 95 | uniq | wc -l)" = 2 ]
}
# The import's confirmation: its box covers the first point and leaves the
# shaded page at the second, which the list of archives to pick from covers too.
transfer_confirm_shown() {
  [ "$(transfer_window_pixels confirm_poll 295 260 250 368 | uniq | wc -l)" = 2 ]
}

# transfer_wait_file PATH [seconds]
transfer_wait_file() {
  local i
  for i in $(seq 1 $((${2:-10} * 10))); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Builds the stand-in file-chooser portal (fake_portal.c) and prints its path.
transfer_build_fake_portal() {
  local helper=$E2E_TMP/fake_portal
  # shellcheck disable=SC2046
  cc -O1 -o "$helper" "$(dirname "${BASH_SOURCE[0]}")/fake_portal.c" $(pkg-config --cflags --libs dbus-1) >&2 &&
    echo "$helper"
}
