#!/usr/bin/env bash
# Ctrl+F makes the window borderless and as large as the screen; Esc brings
# back the frame and the earlier geometry, and with the menu back Ctrl+F
# works again.
source "$(dirname "${BASH_SOURCE[0]}")/x11-session.sh"
start_x
dir="$(make_player_folder)"
"$FLORVANE_MAKE_DEMO" "$dir/demo.swf" >/dev/null
write_settings "$dir" --title "Full screen test" --width 700 --height 500 --movie demo.swf --seek-bar
start_player "$dir"

id="$(find_window "Full screen test")" || fail "the main window did not appear"
wait_for 5 is_active "$id" || fail "the main window did not become active"
wait_for 5 outer_is "$id" "342 10 700 500" || fail "start geometry is '$(outer_geometry "$id")'"
normal_client="$(client_geometry "$id")"
normal_frame="$(frame_extents "$id")"
[ "$normal_frame" != "0 0 0 0" ] || fail "the normal window has no frame"

frameless_full() { [ "$(frame_extents "$1")" = "0 0 0 0" ] && [ "$(client_geometry "$1")" = "0 0 1920 1080" ]; }
normal_again() { [ "$(frame_extents "$1")" = "$normal_frame" ] && [ "$(client_geometry "$1")" = "$normal_client" ]; }

for round in 1 2; do
  xdotool key ctrl+f
  wait_for 5 frameless_full "$id" ||
    fail "round $round: full screen is frame '$(frame_extents "$id")' client '$(client_geometry "$id")'"
  wait_for 5 is_active "$id" || fail "round $round: the full-screen window is not active"
  # Full-screen state is what makes a window manager cover desktop panels too.
  xprop -id "$id" _NET_WM_STATE | grep _NET_WM_STATE_FULLSCREEN >/dev/null ||
    fail "round $round: the window manager was not told the window is full screen"

  xdotool key Escape
  wait_for 5 normal_again "$id" ||
    fail "round $round: after Esc frame '$(frame_extents "$id")' client '$(client_geometry "$id")', expected '$normal_frame' '$normal_client'"
  wait_for 5 outer_is "$id" "342 10 700 500" || fail "round $round: outer geometry '$(outer_geometry "$id")'"
  wait_for 5 is_active "$id" || fail "round $round: the window is not active after Esc"
  if xprop -id "$id" _NET_WM_STATE | grep _NET_WM_STATE_FULLSCREEN >/dev/null; then
    fail "round $round: still full screen for the window manager after Esc"
  fi
done
echo "PASS"
