#!/usr/bin/env bash
# The movie's right-click menu in the real window: a right click on the
# stage opens it, and its first entry, Zoom In, magnifies the picture about
# the clicked point. The still stage is blue with a green marker over its
# top-left fifth; zoomed about the middle, the marker leaves the view.
source "$(dirname "${BASH_SOURCE[0]}")/x11-session.sh"
start_x
dir="$(make_player_folder)"
"$FLORVANE_STAGE_MOVIE" "$dir/stage.swf"
write_settings "$dir" --title "Menu test" --width 800 --height 619 --movie stage.swf
start_player "$dir"

id="$(find_window "Menu test")" || fail "the main window did not appear"
wait_for 5 is_active "$id" || fail "the main window did not become active"
read -r cx cy cw ch < <(client_geometry "$id")

marker_shown() { client_shot "$E2E_TMP/before.png" && [ -n "$(colour_box "$E2E_TMP/before.png" '#00ff00')" ]; }
wait_for 10 marker_shown || fail "the stage's marker is not drawn"
read -r bw bh bx by < <(colour_box "$E2E_TMP/before.png" '#0000ff')
[ -n "$bw" ] || fail "no stage on screen"

# The middle of the stage.
xdotool mousemove $((cx + bx + bw / 2)) $((cy + by + bh / 2))
sleep 0.2
xdotool click 3
sleep 0.5
xdotool key Down Return
zoomed() {
  client_shot "$E2E_TMP/after.png"
  [ -z "$(colour_box "$E2E_TMP/after.png" '#00ff00')" ]
}
wait_for 5 zoomed || fail "Zoom In did not magnify the stage: marker at '$(colour_box "$E2E_TMP/after.png" '#00ff00')'"
player_running || fail "the player ended: $(cat "$E2E_TMP/player.out")"
echo "PASS"
