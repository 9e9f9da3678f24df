#!/usr/bin/env bash
# Typing reaches a movie's input field: a click on the field, then keys
# typed with xdotool. The movie's script shows a red band under the field
# once its bound variable reads "ok"; before that the stage is all blue.
source "$(dirname "${BASH_SOURCE[0]}")/x11-session.sh"
start_x
dir="$(make_player_folder)"
"$FLORVANE_INPUT_MOVIE" "$dir/input.swf"
write_settings "$dir" --title "Input test" --width 800 --height 619 --movie input.swf
start_player "$dir"

id="$(find_window "Input test")" || fail "the main window did not appear"
wait_for 5 is_active "$id" || fail "the main window did not become active"
read -r cx cy cw ch < <(client_geometry "$id")

sleep 0.5
client_shot "$E2E_TMP/before.png"
read -r sw sh sx sy < <(colour_box "$E2E_TMP/before.png" '#0000ff')
[ -n "${sw:-}" ] || fail "no stage on screen"
[ -z "$(colour_box "$E2E_TMP/before.png" '#ff0000')" ] || fail "the band shows before anything was typed"

# The background colour fills the whole movie area; the 200x100 stage lies
# centred in it at the show-all scale (in hundredths of a pixel here).
scale=$(( (sw * 100 / 200 < sh * 100 / 100) ? sw * 100 / 200 : sh * 100 / 100 ))
ox=$((sx + (sw - 200 * scale / 100) / 2))
oy=$((sy + (sh - 100 * scale / 100) / 2))
# The field spans stage 10..190 x 10..40.
fx=$((cx + ox + 100 * scale / 100))
fy=$((cy + oy + 25 * scale / 100))
xdotool mousemove "$fx" "$fy" click 1
sleep 0.3
xdotool type --delay 80 "ok"

band_shows() {
  client_shot "$E2E_TMP/after.png"
  local box
  box="$(colour_box "$E2E_TMP/after.png" '#ff0000')"
  [ -n "$box" ] || return 1
  read -r rw rh rx ry <<<"$box"
  # the stage's bottom half
  [ "$ry" -ge $((oy + 50 * scale / 100 - 2)) ] && [ "$rh" -ge $((50 * scale / 100 - 4)) ] &&
    [ "$rw" -ge $((200 * scale / 100 - 4)) ]
}
shown=0
wait_for 5 band_shows && shown=1
[ -z "${E2E_KEEP_SHOTS:-}" ] || cp "$E2E_TMP"/before.png "$E2E_TMP"/after.png "$E2E_KEEP_SHOTS"/
[ "$shown" = 1 ] || fail "typing \"ok\" did not reach the field's variable"
echo "PASS"
