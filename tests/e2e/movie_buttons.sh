#!/usr/bin/env bash
# A button-driven movie nobody here wrote reacts to the viewer's clicks in
# the player's window: pk_uyg14_v15 writes a letter into its pink panel each
# time its right arrow is clicked. The panel must change after a click and
# not before one.
source "$(dirname "${BASH_SOURCE[0]}")/x11-session.sh"

source_movie="${FLORVANE_CORPUS_DIR:-}/pk_uyg14_v15.swf"
if [ ! -f "$source_movie" ]; then
  echo "SKIP: the corpus movie $source_movie is not here"
  exit 77
fi
movie="$E2E_TMP/buttons.swf"
cp "$source_movie" "$movie"
out="$E2E_TMP/handout"
"$FLORVANE_TOOL" pack --movie "$movie" --out "$out" >"$E2E_TMP/pack.out" 2>&1 ||
  fail "pack failed: $(cat "$E2E_TMP/pack.out")"

start_x
start_player "$out"
id="$(find_window "buttons.swf")" || fail "the player's window did not appear: $(cat "$E2E_TMP/player.out")"
wait_for 5 is_active "$id" || fail "the main window did not become active"
read -r cx cy cw ch < <(client_geometry "$id")

# The stage is the white area of the window (the skin around it is dark):
# "W H X Y" of it, once it shows at its own size.
stage_box() {
  client_shot "$E2E_TMP/client.png"
  convert "$E2E_TMP/client.png" -fill black +opaque '#ffffff' -format '%@' info: 2>/dev/null |
    awk -F'[x+]' '$1 > 0 && $2 > 0 {print $1, $2, $3, $4}'
}
stage_shown() { read -r sw sh sx sy < <(stage_box) && [ "$sw" = 550 ] && [ "$sh" = 400 ]; }
wait_for 10 stage_shown || fail "the stage is not drawn at 550x400: '$(stage_box)'"
# The panel, in stage pixels, where the letters appear.
panel() { # shot, out
  convert "$1" -crop "300x180+$((sx + 115))+$((sy + 85))" +repage "$2"
}
changed_pixels() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{print int($1)}'; }

# The timeline ends on a stop after 40 frames at 24 fps.
sleep 2.5
client_shot "$E2E_TMP/before.png"; panel "$E2E_TMP/before.png" "$E2E_TMP/panel0.png"
sleep 0.5
client_shot "$E2E_TMP/still.png"; panel "$E2E_TMP/still.png" "$E2E_TMP/panel1.png"
[ "$(changed_pixels "$E2E_TMP/panel0.png" "$E2E_TMP/panel1.png")" = 0 ] ||
  fail "the panel changes without a click"

xdotool mousemove $((cx + sx + 340)) $((cy + sy + 330))
sleep 0.3
xdotool click 1
clicked() {
  client_shot "$E2E_TMP/after.png"; panel "$E2E_TMP/after.png" "$E2E_TMP/panel2.png"
  [ "$(changed_pixels "$E2E_TMP/panel0.png" "$E2E_TMP/panel2.png")" -gt 100 ]
}
wait_for 5 clicked || fail "a click on the arrow button did not change the panel"
player_running || fail "the player ended: $(cat "$E2E_TMP/player.out")"
echo "PASS"
