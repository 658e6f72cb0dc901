#!/usr/bin/env bash
# The whole program by keyboard alone, through a real X server and without a
# single pointer event: the first start's language picker and tutorial, the
# session settings made short, a practice saved, the history opened and a
# hold edited, the Progress span changed, theme, dark mode and volume
# changed, an export written to the documents folder (no portal, no zenity),
# and the program quit. The settings file and the data show each change.
#
# Every step waits for what the program logs (each move of the keyboard focus
# is logged as it would be read aloud, "Volume, slider, 95 percent"), never
# for a fixed time.
source "$(dirname "$0")/lib.sh" "$1"

settings=$E2E_DATA/Velu/settings.ini
docs=$E2E_TMP/Documents
mkdir -p "$docs"
value_of() { awk -v k="$1" '$1 == k { sub(/^[^ ]* /, ""); print; exit }' "$settings"; }
has_value() { [ "$(value_of "$1")" = "$2" ]; }

# Keys go to the window without a pointer: xdotool's key events only.
press() { xdotool key --window "$E2E_WID" --delay 30 "$@"; }

# How many lines of the log hold the text (0 before the log exists).
count_of() { local n; n=$(grep -cF -- "$1" "$E2E_LOG" 2>/dev/null); echo "${n:-0}"; }
focus_lines() { count_of "VELU: focus on "; }
last_focus() { grep "VELU: focus on " "$E2E_LOG" | tail -n1 | sed 's/.*VELU: focus on //'; }

# wait_focus_after N: until more than N focus lines are logged (20 s at most).
wait_focus_after() {
  local n=$1 end=$((SECONDS + 20))
  while [ "$(focus_lines)" -le "$n" ]; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.05
  done
}

# key_then_focus KEY...: presses the keys and waits for the focus line they cause.
key_then_focus() {
  local n
  n=$(focus_lines)
  press "$@"
  wait_focus_after "$n"
}

# tab_to PREFIX: Tab until the focused control's description starts with PREFIX.
tab_to() {
  local i
  for i in $(seq 1 40); do
    key_then_focus Tab || return 1
    case "$(last_focus)" in "$1"*) return 0 ;; esac
  done
  return 1
}

# wait_lines TEXT COUNT [seconds]: until the log holds TEXT at least COUNT
# times (30 s at most unless told).
wait_lines() {
  local end=$((SECONDS + ${3:-30}))
  while [ "$(count_of "$1")" -lt "$2" ]; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.05
  done
}
# wait_screen N: until screen N is shown again (once more than so far).
wait_screen() {
  local before=$1 n=$2
  wait_lines "VELU: screen $n shown" "$before"
}
screens() { count_of "VELU: screen $1 shown"; }
# go KEY SCREEN: presses the key and waits for the screen it opens.
go() {
  local n
  n=$(($(screens "$2") + 1))
  press "$1"
  wait_screen "$n" "$2"
}

e2e_start_x
e2e_start_app PATH=/nonexistent DBUS_SESSION_BUS_ADDRESS= XDG_DOCUMENTS_DIR="$docs" XDG_DOWNLOAD_DIR=
e2e_wait_window
e2e_move_window 0 0

# ---- First start: the language picker, then the tutorial ----
e2e_check "the first start shows the language picker" wait_lines "VELU: screen 4 shown" 1
e2e_check "Tab reaches the language list" tab_to "Language, list, English"
e2e_check "then the Next button" tab_to "Next, button"
e2e_check "Enter on Next opens the tutorial" go Return 5
e2e_check "the tutorial's Next button takes Tab" tab_to "NEXT, button"
# The focus stays on NEXT from page to page; the last page's button is FINISH.
for page in 2 3 4 5 6; do
  press Return
  e2e_check "Enter turns to page $page" wait_lines "VELU: tutorial page $page" 1
done
e2e_check "the last page's button" tab_to "FINISH, button"
e2e_check "Enter on it leads home" go Return 0
e2e_check "the tutorial is marked seen" has_value tutorial_seen 1

# ---- The shortest session: settings by keys ----
e2e_check "Tab reaches the Settings tab" tab_to "Settings, tab"
e2e_check "Enter opens the settings" go Return 3
e2e_check "Tab reaches the Practice page" tab_to "Practice"
press Return
e2e_check "the Session tab along the tab row" tab_to "Session, tab"
press Return
e2e_check "the rounds slider" tab_to "Max rounds, slider"
e2e_check "Home: one round" key_then_focus Home
e2e_check "the breaths slider" tab_to "Max breaths, slider"
e2e_check "Home: the fewest breaths" key_then_focus Home
e2e_check "advanced session controls" tab_to "Advanced session controls, switch, OFF"
e2e_check "Right turns them on" key_then_focus Right
e2e_check "the header's close button" tab_to "Close, button"
e2e_check "Enter closes the settings" go Return 0
e2e_check "one round saved" has_value max_rounds 1
e2e_check "advanced controls saved" has_value advanced_session_controls 1

# ---- A practice, saved ----
e2e_check "Enter on the home screen starts the practice" go Return 1
e2e_check "the skip button is reached by Tab" tab_to "Next step, button"
# Past the countdown and the breathing by the skip button (phase 2 is the hold).
phase() { wait_lines "VELU: session phase $1" "$2"; }
press Return
e2e_check "the breathing begins at once" phase 1 1
press Return
e2e_check "the hold begins" phase 2 1
# The hold must last a second to count: wait until its counter has moved.
# The counter in the circle's middle, as a picture.
counter() { import -window root -crop 80x40+120+260 "$E2E_TMP/$1.png"; }
hold_moved() {
  local i
  counter hold0
  for i in $(seq 1 200); do
    counter hold1
    [ "$(compare -metric AE "$E2E_TMP/hold0.png" "$E2E_TMP/hold1.png" null: 2>&1)" != 0 ] && return 0
  done
  return 1
}
e2e_check "the hold runs" hold_moved
# The same button ends the hold, the recovery and the round.
press Return
e2e_check "the recovery" phase 3 1
press Return
e2e_check "the exhale" phase 4 1
press Return
# The exhale's steps are counted in frames, which come slowly on a starved machine.
e2e_check "the results appear" wait_lines "VELU: screen 2 shown" 1 120
e2e_check "Enter on the results saves and leads home" go Return 0
e2e_check "the session is saved" wait_lines "VELU: session saved successfully" 1
mapfile -t files < <(find "$E2E_DATA/Velu" -name 'velu-*' -type f)
e2e_check "one session file (got ${#files[@]})" test "${#files[@]}" = 1

# ---- History: a hold edited ----
e2e_check "Tab reaches the History tab" tab_to "History, tab"
e2e_check "Enter opens the history" go Return 6
e2e_check "the year's row" tab_to "$(date +%Y), button"
press Return
e2e_check "the month's row" tab_to "$(LC_ALL=C date +%B), button"
press Return
e2e_check "the day's editor button" tab_to "Edit, button"
press Return
e2e_check "the session's time" tab_to "Edit, button"
e2e_check "the first hold's" tab_to "Edit, button"
e2e_check "Enter opens the hold's field" key_then_focus Return
e2e_check "the field has the focus ($(last_focus))" bash -c '[[ "$1" == Value,* ]]' _ "$(last_focus)"
press BackSpace BackSpace BackSpace BackSpace 7 7 Return
first_hold_is() {
  local end=$((SECONDS + 20))
  until [ "$(head -n1 "$1")" = "$2" ]; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.05
  done
}
e2e_check "the edited hold is written" first_hold_is "${files[0]}" 77

# ---- Progress: the span ----
e2e_check "the view switch" tab_to "History, switch"
e2e_check "Right shows the chart" key_then_focus Right
e2e_check "the 12 months span" tab_to "12 months, button"
press Return
e2e_check "the span changed" wait_lines "VELU: progress span 1" 1
e2e_check "Escape leaves the history" go Escape 0

# ---- Appearance and sound ----
e2e_check "Settings again" tab_to "Settings, tab"
e2e_check "the settings open" go Return 3
e2e_check "App Preferences" tab_to "App Preferences"
press Return
e2e_check "the volume slider" tab_to "Volume, slider"
e2e_check "Left lowers it" key_then_focus Left
e2e_check "the tab row" tab_to "Sound, tab"
press Right Return
e2e_check "the light and dark switch" tab_to "Theme, switch"
e2e_check "Right: dark" key_then_focus Right
e2e_check "the first theme" tab_to "Sky"
press Right Right space
e2e_check "the third theme is chosen" wait_focus_after 0
e2e_check "Backspace steps back to the list" tab_to "Back, button"
press Return

# ---- Data: an export ----
e2e_check "About & Data" tab_to "About"
press Return
e2e_check "Export Data" tab_to "Export Data, button"
press Return
zip="$docs/velumo-export-$(date +%Y-%m-%d).zip"
e2e_check "the archive lands in the documents folder" wait_lines "DATA: exported 1 sessions to $zip" 1
e2e_check "the archive is there" test -s "$zip"

# ---- Quit ----
press Escape
e2e_wait_exit 10
e2e_check "Escape ends the program with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
e2e_check "volume 95 saved" has_value sound_volume 95
e2e_check "dark saved" has_value appearance dark
e2e_check "the third theme saved" has_value theme 2
e2e_finish
