#!/usr/bin/env bash
# With a desktop panel reserving the top 40 pixels, the full-screen view
# still covers the whole screen and lies above the panel; back in the normal
# view the panel's room is respected again.
source "$(dirname "${BASH_SOURCE[0]}")/x11-session.sh"
start_x

# Any window with a strut is a panel to the window manager.
xmessage -geometry 1920x40+0+0 -name deskpanel "panel" >/dev/null 2>&1 &
E2E_PIDS+=($!)
panel="$(find_window deskpanel)" || fail "the panel window did not appear"
xprop -id "$panel" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0,0,40,0"
xprop -id "$panel" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "0,0,40,0,0,0,0,0,0,1919,0,0"
workarea_reserved() { xprop -root _NET_WORKAREA | grep '= 0, 40, 1920, 1040' >/dev/null; }
wait_for 5 workarea_reserved || fail "the window manager did not reserve the panel's room: $(xprop -root _NET_WORKAREA)"

dir="$(make_player_folder)"
"$FLORVANE_MAKE_DEMO" "$dir/demo.swf" >/dev/null
write_settings "$dir" --title "Panel test" --movie demo.swf --seek-bar
start_player "$dir"
id="$(find_window "Panel test")" || fail "the main window did not appear"
wait_for 5 is_active "$id" || fail "the main window did not become active"

topmost_is_player() {
  local top
  top="$(xprop -root _NET_CLIENT_LIST_STACKING | awk '{print $NF}')"
  [ "$((top))" = "$id" ]
}
covers_screen() { [ "$(client_geometry "$id")" = "0 0 1920 1080" ]; }

xdotool key ctrl+f
wait_for 5 covers_screen || fail "full screen is '$(client_geometry "$id")', expected 0 0 1920 1080"
wait_for 5 topmost_is_player || fail "the full-screen window is not above the panel"

xdotool key Escape
wait_for 5 outer_is "$id" "342 10 800 619" || fail "after Esc the window is at '$(outer_geometry "$id")'"
echo "PASS"
