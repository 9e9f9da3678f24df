#!/usr/bin/env bash
# A title that does not unscramble is a failure of the start-up handler: the
# general error report (captioned "Play") shows it, Esc closes that box as
# usual, and the window then opens with its design caption.
source "$(dirname "${BASH_SOURCE[0]}")/x11-session.sh"
start_x
dir="$(make_player_folder)"
"$FLORVANE_MAKE_DEMO" "$dir/demo.swf" >/dev/null
write_settings "$dir" --movie demo.swf --seek-bar --field 23=4Fzz
start_player "$dir"

box="$(find_window '^Play$')" || fail "no error report captioned Play"
wait_for 5 is_active "$box" || fail "the error report did not become active"
xdotool key Escape
wait_for 5 window_gone "$box" || fail "Esc did not close the error report"

id="$(find_window 'Ctrl\+F')" || fail "the main window did not open after the report"
title="$(window_title "$id")"
[ "$title" = "Play - Ctrl+F 全屏 / ESC退出全屏" ] || fail "title is '$title'"
wait_for 5 is_active "$id" || fail "the main window did not become active"
xdotool key alt+F4 || true
status="$(wait_player_exit 10)" || fail "the program did not end after its window closed"
[ "$status" = 0 ] || fail "exit status $status after closing"
echo "PASS"
