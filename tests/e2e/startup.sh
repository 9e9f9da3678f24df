#!/usr/bin/env bash
# The real program starts from its settings: the title, the outer size and
# the design position; closing the window ends it with status 0.
source "$(dirname "${BASH_SOURCE[0]}")/x11-session.sh"
start_x
dir="$(make_player_folder)"
"$FLORVANE_MAKE_DEMO" "$dir/demo.swf" >/dev/null
write_settings "$dir" --title "Florvane 演示" --width 640 --height 480 --movie demo.swf --seek-bar
start_player "$dir"

id="$(find_window "Florvane")" || fail "the main window did not appear"
title="$(window_title "$id")"
[ "$title" = "Florvane 演示" ] || fail "title is '$title'"
wait_for 5 is_active "$id" || fail "the main window did not become active"
# The size is applied once the frame is known; give it a moment to settle.
wait_for 5 outer_is "$id" "342 10 640 480" ||
  fail "outer geometry is '$(outer_geometry "$id")', expected 342 10 640 480"

xdotool key alt+F4 || true
status="$(wait_player_exit 10)" || fail "the program did not end after its window closed"
[ "$status" = 0 ] || fail "exit status $status after closing"
echo "PASS"
