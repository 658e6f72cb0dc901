#!/usr/bin/env bash
# The history's Progress chart in the real program over a prepared data
# directory: opened by the header switch with the mouse and by Tab, the span
# changed with the arrows and a digit, judged from the screenshots' pixels
# (lines in the theme's circle colour, a gap for a day without practice, a
# different picture for each span), and not a byte of the data changed.
source "$(dirname "$0")/lib.sh" "$1"

e2e_write_home_settings

# Sessions on days back from today: today, 1, 2, (3 missed), 4, 5, 9, and two
# older ones that only the 12-month and all-time spans reach.
session() {  # session DAYS_BACK NAME HOLDS...
  local dir
  dir=$E2E_DATA/Velu/$(date -d "$1 days ago" +%Y/%m/%d)
  mkdir -p "$dir"
  printf '%s\n' "${@:3}" >"$dir/$2"
}
session 0 velu-071500 80 100 110
session 0 velu-200000 60 90
session 1 velu-070000 70 85 100
session 2 velu-070000 65 80 95
session 4 velu-070000 60 75
session 5 velu-070000 55 70 90
session 9 velu-070000 50 65
session 100 velu-070000 40 45
session 400 velu-070000 30 35

# Every file with its content and time, to compare at the end. The day's
# automatic backup lands beside the data, not in it; the settings file this
# test writes in the older form is split once at start (computer.ini takes
# this computer's own values), which is no change of the history; without a
# runtime folder the one-window lock lies in the data folder.
data_state() {
  find "$E2E_DATA" -path "$E2E_DATA/Velu-backups" -prune -o -type f ! -name settings.ini ! -name computer.ini \
    ! -name .velumo.lock \
    -printf '%p %s %T@\n' -exec sha256sum {} \; | sort
}
data_state >"$E2E_TMP/data_before.txt"

# The chart's band at 320x560: under the span buttons, above the legend (which
# wraps onto three rows at this width).
CHART_W=320 CHART_H=200
CHART=${CHART_W}x${CHART_H}+0+120
# The best line in Sky light: the theme's circle colour, darkened until the
# line stands out from the page at 3:1.
CIRCLE="#537897"

# Per-column counts of circle-coloured pixels in the chart band of a screenshot:
# the matches turned white on black, each column averaged to one pixel.
columns() {
  convert "$E2E_TMP/$1.png" -crop "$CHART" +repage -alpha off -fuzz 5% \
    -fill black +opaque "$CIRCLE" -fill white -opaque "$CIRCLE" \
    -colorspace gray -scale "${CHART_W}x1!" -depth 16 -compress none pgm:- |
    awk -v h="$CHART_H" 'NR > 3 || (NR == 3 && NF > 1) { for (i = 1; i <= NF; i++) v[n++] = $i }
      END { for (x = 0; x < n; x++) printf "%d ", int(v[x] * h / 65535 + 0.5); print "" }'
}
# Circle-coloured pixels in the band.
line_pixels() { columns "$1" | awk '{ s = 0; for (i = 1; i <= NF; i++) s += $i; print s }'; }
# The widths of the runs of columns that hold the line, left to right.
runs() {
  columns "$1" | awk '{ w = 0; for (i = 1; i <= NF; i++) { if ($i > 0) w++; else if (w) { printf "%d ", w; w = 0 } }
                        if (w) printf "%d ", w; print "" }'
}
# Pixels that differ between two screenshots, in the chart band or in GEOMETRY.
band_diff() {  # band_diff A B [GEOMETRY]
  local g=${3:-$CHART}
  convert "$E2E_TMP/$1.png" -crop "$g" +repage "$E2E_TMP/$1_crop.png"
  convert "$E2E_TMP/$2.png" -crop "$g" +repage "$E2E_TMP/$2_crop.png"
  compare -metric AE "$E2E_TMP/$1_crop.png" "$E2E_TMP/$2_crop.png" null: 2>&1 | cut -d' ' -f1
}
# shot NAME BEFORE: the screenshot NAME once the window no longer shows the
# picture BEFORE (a busy machine may draw the change a few frames late; a
# frame is shown whole, never half drawn).
shot() {
  local i
  for i in $(seq 1 30); do
    e2e_screenshot "$1"
    [ "$(band_diff "$1" "$2" 320x560+0+0)" != 0 ] && return 0
    sleep 0.1
  done
}

e2e_start_x
e2e_start_app
e2e_wait_window
e2e_move_window 0 0

e2e_screenshot start
e2e_click 60 531  # the history tab
shot list start
e2e_click 100 30  # the header's List/Progress switch
e2e_move 1 555    # the pointer off the chart: no tooltip
shot days_click list

# Thirty days: the best line in three pieces, oldest first: the 9th day back
# alone (a dot), the 5th and 4th joined, the 2nd to today joined; the 3rd day
# back is a gap.
n=$(line_pixels days_click)
e2e_check "the 30-day chart draws its line in the circle colour ($n pixels)" test "$n" -ge 40
r=$(runs days_click)
# Runs of one or two columns are the edges of the ring round the newest point.
e2e_check "the line breaks at the missed days: three pieces, the newest spanning two days (runs: $r)" \
  bash -c 'set -- $(for w in $0; do [ "$w" -gt 2 ] && echo "$w"; done); [ $# -eq 3 ] && [ "$3" -gt "$2" ]' "$r"

e2e_key Tab
shot list_key days_click
n=$(band_diff list list_key)
e2e_check "Tab goes back to the list as it was ($n pixels differ)" test "$n" -eq 0
e2e_key Tab
shot days_key list_key
n=$(band_diff days_click days_key)
e2e_check "Tab opens the same chart as the click ($n pixels differ)" test "$n" -eq 0

e2e_key Right
shot months days_key
n=$(line_pixels months)
e2e_check "Right: the 12-month chart is drawn ($n pixels)" test "$n" -ge 40
n=$(band_diff days_key months)
e2e_check "and differs from the 30-day one ($n pixels)" test "$n" -gt 200
e2e_key 3
shot all months
n=$(line_pixels all)
e2e_check "3: the all-time chart is drawn ($n pixels)" test "$n" -ge 20
n=$(band_diff months all)
e2e_check "and differs from the 12-month one ($n pixels)" test "$n" -gt 200
e2e_key Left
shot months_again all
n=$(band_diff months months_again)
e2e_check "Left: the 12-month chart again ($n pixels differ)" test "$n" -eq 0

# Escape leaves the history for home, whose breathing circle fills the band.
e2e_key Escape
shot home months_again
n=$(CIRCLE="#7EB7E6" line_pixels home) # the circle itself, in the theme's own colour
e2e_check "Escape leaves the chart for home and its circle ($n pixels)" test "$n" -gt 2000
e2e_close_window
e2e_wait_exit 10
e2e_check "closing the window exits with code 0 (got $E2E_RC)" test "$E2E_RC" = 0

data_state >"$E2E_TMP/data_after.txt"
e2e_check "no file in the data directory changed" cmp -s "$E2E_TMP/data_before.txt" "$E2E_TMP/data_after.txt"

e2e_finish
