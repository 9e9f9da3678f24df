#!/usr/bin/env bash
# Without florvane.ini the program shows one message captioned "Play" before
# its window ever appears; Esc leaves the message up, OK ends the program
# with status 1.
source "$(dirname "${BASH_SOURCE[0]}")/x11-session.sh"
start_x
dir="$(make_player_folder)"
start_player "$dir"

box="$(find_window '^Play$')" || fail "no message box captioned Play"
wait_for 5 is_active "$box" || fail "the message box did not become active"
if xdotool search --onlyvisible --name 'Ctrl\+F' >/dev/null 2>&1; then
  fail "the main window is on screen while the message is up"
fi

xdotool key Escape
sleep 0.3
xwininfo -id "$box" | grep IsViewable >/dev/null || fail "Esc closed the start-up message"
player_running || fail "the program ended on Esc"

xdotool key Return
status="$(wait_player_exit 10)" || fail "the program did not end after OK"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
echo "PASS"
