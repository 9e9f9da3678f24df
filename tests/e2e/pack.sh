#!/usr/bin/env bash
# A folder made by florvane-tool pack plays: its settings read back as
# packed, the player starts from the folder with the movie's name as title,
# and the default window leaves the movie exactly its stage size (a 400x300
# blue stage on red: any red would be room the stage does not fill).
source "$(dirname "${BASH_SOURCE[0]}")/x11-session.sh"

movie="$E2E_TMP/stage.swf"
"$FLORVANE_STAGE_MOVIE" "$movie" 400 300
out="$E2E_TMP/handout"
"$FLORVANE_TOOL" pack --movie "$movie" --out "$out" >"$E2E_TMP/pack.out" 2>&1 ||
  fail "pack failed: $(cat "$E2E_TMP/pack.out")"
grep -q "stage:      400 x 300 px" "$E2E_TMP/pack.out" || fail "pack did not say the stage size: $(cat "$E2E_TMP/pack.out")"

"$FLORVANE_TOOL" settings read "$out/florvane.ini" >"$E2E_TMP/settings.txt" || fail "settings read refused the packed file"
field() { sed -n "s/^field *$1: //p" "$E2E_TMP/settings.txt"; }
[ "$(field 11)" = stage.swf ] || fail "movie field is '$(field 11)'"
[ "$(field 18)" = 1 ] || fail "seek bar field is '$(field 18)'"
grep -qx "title:    stage.swf" "$E2E_TMP/settings.txt" || fail "title: $(grep title "$E2E_TMP/settings.txt")"
width="$(field 9)" height="$(field 8)"

start_x
start_player "$out"
id="$(find_window "stage.swf")" || fail "the packed player's window did not appear: $(cat "$E2E_TMP/player.out")"
wait_for 5 is_active "$id" || fail "the main window did not become active"
wait_for 5 outer_is "$id" "342 10 $width $height" ||
  fail "outer geometry is '$(outer_geometry "$id")', expected 342 10 $width $height"
read -r cx cy cw ch < <(client_geometry "$id")

# "W H" of the pixels of one colour in the window, once it shows.
box_of() { colour_box "$E2E_TMP/client.png" "$1" | cut -d' ' -f1,2; }
stage_drawn() {
  client_shot "$E2E_TMP/client.png"
  [ "$(box_of '#0000ff')" = "400 300" ]
}
wait_for 10 stage_drawn || fail "the stage is drawn $(box_of '#0000ff') (W H), not 400 300"
[ -z "$(box_of '#ff0000')" ] || fail "the background shows around the stage: the movie area is not the stage size"
echo "PASS"
