#!/usr/bin/env bash
# The program in a data folder other programs and accidents have been at: a
# pipe named like a session in today's folder, another program rewriting a
# session and removing a whole year while the day editor is open, and (in a
# second run) a settings file its user cannot read. The program must neither
# hang nor write over anything it did not mean to change.
source "$(dirname "$0")/lib.sh" "$1"

# Forest dark, so the pictures differ from the other tests'.
write_settings() { e2e_write_settings "$1" theme=3 dark_mode=1; }

holds() { tr '\n' ' ' <"$1" | sed 's/ *$//'; }
holds_are() { [ "$(holds "$1")" = "$2" ]; }

mkdir -p "$E2E_DATA/Velu"
write_settings "$E2E_DATA/Velu/settings.ini"
day=$E2E_DATA/Velu/$(date +%Y/%m/%d)
mkdir -p "$day" "$E2E_DATA/Velu/2020/01/05"
printf '40\n50\n' >"$day/velu-071530"
printf '60\n70\n80\n' >"$day/velu-214010"
mkfifo "$day/velu-120000"
printf '33\n' >"$E2E_DATA/Velu/2020/01/05/velu-060000"

e2e_start_x
e2e_start_app
e2e_wait_window
e2e_move_window 0 0

# The history reads today's folder, pipe and all, and the day editor opens.
e2e_check "the history opens" e2e_then_screen 6 e2e_click 60 531
e2e_settled_screenshot hostile_tree
e2e_click 292 152
e2e_check "the day editor opens" e2e_wait_change hostile_tree 200x120+20+200
e2e_settled_screenshot hostile_editor
e2e_check "the history did not hang on the pipe" kill -0 "$E2E_APP_PID"

# Another program, in one go: the year 2020 goes, and the 21:40 session is
# rewritten with new values. Then the user corrects that session's second
# round (rows from 72, 32 high: 21:40 on row 1, its rounds on rows 2..4).
rm -rf "$E2E_DATA/Velu/2020"
printf '61\n71\n81\n' >"$day/velu-214010.new" && mv "$day/velu-214010.new" "$day/velu-214010"
# The editor shows the new values (the pointer and its tooltip rest right of them).
e2e_check "the editor follows the outside change" e2e_wait_change hostile_editor 240x96+0+104
e2e_screenshot hostile_after_outside_change
e2e_click 264 184
e2e_key BackSpace BackSpace
e2e_type "85"
e2e_key Return
e2e_until 20 holds_are "$day/velu-214010" "61 85 81"
e2e_check "the edit kept the other program's rounds (got '$(holds "$day/velu-214010")')" \
  test "$(holds "$day/velu-214010")" = "61 85 81"
e2e_check "the pipe is still a pipe" test -p "$day/velu-120000"
e2e_check "the removed year stays removed" test ! -e "$E2E_DATA/Velu/2020"
e2e_close_window
e2e_wait_exit 10
e2e_check "closing the window exits with code 0 (got $E2E_RC)" test "$E2E_RC" = 0

# Second run: a settings file its user cannot read. The program runs on its
# defaults (so it asks for a language) and leaves the file exactly as it is.
# Run as an ordinary user: root reads any file.
settings=$E2E_DATA/Velu/settings.ini
write_settings "$settings"
chmod 000 "$settings"
before=$(cat "$settings")
chmod 755 "$E2E_TMP"
chmod 777 "$E2E_WORK" "$E2E_DATA" "$E2E_DATA/Velu" "$E2E_STATE" "$E2E_STATE/Velu"
run_as=()
if [ "$(id -u)" = 0 ]; then run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
rm -f "$E2E_LOG"
(
  cd "$E2E_WORK" || exit 1
  unset LOCALAPPDATA APPDATA
  export XDG_DATA_HOME=$E2E_DATA XDG_STATE_HOME=$E2E_STATE HOME=$E2E_WORK
  exec "${run_as[@]}" "$E2E_BIN" >"$E2E_TMP/stdout2.txt" 2>"$E2E_STDERR"
) &
E2E_APP_PID=$!
e2e_wait_window
e2e_move_window 0 0
e2e_screenshot unreadable_settings
# Next on the language picker: choosing a language is a moment that writes
# the settings; the tutorial follows (screenshot unreadable_settings_next).
e2e_check "Next leads to the tutorial" e2e_then_screen 5 e2e_click 160 340
e2e_screenshot unreadable_settings_next
e2e_close_window
e2e_wait_exit 10
e2e_check "closing the window exits with code 0 (got $E2E_RC)" test "$E2E_RC" = 0
e2e_check "the unreadable settings file keeps its mode" test "$(stat -c %a "$settings")" = 0
e2e_check "the unreadable settings file keeps its content" test "$(cat "$settings")" = "$before"
e2e_check "the log says why the defaults are used" \
  grep -qF "cannot read the settings file" "$E2E_LOG"
# Only this computer's own settings file (computer.ini) beside it, and the
# one-window lock where no runtime folder can hold it.
e2e_check "nothing else was written beside it" \
  test "$(ls -A "$E2E_DATA/Velu" | grep -vx .velumo.lock | tr '\n' ' ')" = "$(date +%Y) computer.ini settings.ini "

e2e_finish
