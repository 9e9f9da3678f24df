#!/bin/bash
# The seek bar in the real program: dragging the thumb of the playing demo
# movie shows the frames under it, the movie stands still while the thumb is
# held, and it plays on after the release - for a right-button drag released
# far from the bar too.
source "$(dirname "$0")/x11-session.sh"

start_x
dir="$(make_player_folder)"
cp "$FLORVANE_DEMO" "$dir/demo.swf"
write_settings "$dir" --title "Seek E2E" --width 800 --height 619 --movie demo.swf --seek-bar
start_player "$dir"
wid="$(find_window "Seek E2E")" || fail "no main window"
wait_for 10 is_active "$wid" || fail "main window never became active"

read -r cx cy cw ch < <(client_geometry "$wid")
# The bar runs along the bottom of the panel, inside its one-pixel bevel.
bar_x=$((cx + 1)); bar_w=$((cw - 2)); bar_h=23
sleep 1.5   # a tick has moved the thumb: the played part of the groove shows
# The groove's middle row: the middle of the played (accent blue) run in a
# column near the left end of the bar, searched in the lowest 60 rows.
bar_mid="$(import -window root -crop "1x60+$((bar_x + 9))+$((cy + ch - 60))" +repage -depth 8 txt:- 2>/dev/null |
  awk -v top="$((cy + ch - 60))" '/^[0-9]/ { split($0, at, ":"); split(at[1], xy, ",");
        split(substr($0, index($0, "(") + 1), c, ",");
        if (c[1] + 0 < 100 && c[2] + 0 > 130 && c[3] + 0 > 190) { if (min == "") min = xy[2]; max = xy[2] } }
      END { if (min == "") exit 1; print top + int((min + max) / 2) }')" || fail "no seek bar found"
# The movie control fills the panel from below its top edge (the first row of
# the panel's light bevel under the menu bar) down to the bar.
panel_top="$(import -window root -crop "1x80+$((cx + cw / 2))+$cy" +repage -depth 8 txt:- 2>/dev/null |
  awk -v top="$cy" '/^[0-9]/ && /#3F4752/ && !found { split($0, at, ":"); split(at[1], xy, ","); print top + xy[2]; found = 1 }')"
[ -n "$panel_top" ] || fail "no panel edge under the menu bar"
movie_top=$((panel_top + 1))
movie_w=$((cw - 2)); movie_h=$((bar_mid - 11 - movie_top))
movie_geom="${movie_w}x${movie_h}+$((cx + 1))+${movie_top}"

shot() { import -window root -crop "$1" +repage "$2"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = "0" ]; }
# A shot once the picture has settled (the seek has been drawn): two shots
# in a row alike, within a few seconds.
settled_shot() { # geometry, file
  local deadline=$(( $(date +%s%N) + 4000000000 ))
  shot "$1" "$2"
  while sleep 0.15; shot "$1" "$E2E_TMP/settle.png"; ! same "$2" "$E2E_TMP/settle.png"; do
    cp "$E2E_TMP/settle.png" "$2"
    [ "$(date +%s%N)" -lt "$deadline" ] || break
  done
}

# Along the groove the thumb's face is the only light thing (the bar's own
# background shows only beyond the groove's ends).
thumb_x() {
  import -window root -crop "${bar_w}x1+${bar_x}+$((bar_mid - 1))" +repage -depth 8 txt:- 2>/dev/null |
    awk -v w="$bar_w" '/^[0-9]/ { split($0, at, ":"); split(at[1], xy, ",");
                    split(substr($0, index($0, "(") + 1), c, ",");
                    x = xy[1] + 0; inside = x >= 8 && x < w - 8;
                    if (inside && c[1] + 0 > 150) { if (min == "") min = x; max = x } }
         END { if (min == "") exit 1; print int((min + max) / 2) }'
}

# Grab the thumb right after a tick moved it, so it stays put while we press.
grab_thumb() { # button
  local before now deadline=$(( $(date +%s%N) + 5000000000 ))
  before="$(thumb_x)" || fail "no thumb on the bar"
  while now="$(thumb_x)" && [ "$now" = "$before" ]; do
    [ "$(date +%s%N)" -lt "$deadline" ] || break
    sleep 0.05
  done
  xdotool mousemove "$((bar_x + now))" "$bar_mid" mousedown "$1"
}

frames_change() { # whether the movie band differs after a second
  shot "$movie_geom" "$E2E_TMP/c1.png"; sleep 1.2; shot "$movie_geom" "$E2E_TMP/c2.png"
  ! same "$E2E_TMP/c1.png" "$E2E_TMP/c2.png"
}

frames_change || fail "the demo movie does not play"

# Left drag: right end (the last frame), left end (frame 0), right end again.
grab_thumb 1
xdotool mousemove "$((bar_x + bar_w + 60))" "$bar_mid"
settled_shot "$movie_geom" "$E2E_TMP/end1.png"; sleep 1.2
shot "$movie_geom" "$E2E_TMP/end2.png"
same "$E2E_TMP/end1.png" "$E2E_TMP/end2.png" || fail "the movie did not stand still while the thumb was held"
xdotool mousemove "$((bar_x - 60))" "$bar_mid"
settled_shot "$movie_geom" "$E2E_TMP/start.png"
! same "$E2E_TMP/start.png" "$E2E_TMP/end1.png" || fail "the frame did not follow the thumb to the left end"
xdotool mousemove "$((bar_x + bar_w + 60))" "$bar_mid"
settled_shot "$movie_geom" "$E2E_TMP/end3.png"
same "$E2E_TMP/end1.png" "$E2E_TMP/end3.png" || fail "the right end did not show the same frame again"
xdotool mousemove "$((bar_x - 60))" "$bar_mid"
settled_shot "$movie_geom" "$E2E_TMP/start2.png"
same "$E2E_TMP/start.png" "$E2E_TMP/start2.png" || fail "the left end did not show the same frame again"

# The ends show exactly the movie's first and last frames, as the project's
# renderer draws them at the control's size.
like_frame() { # shot, frame
  "$FLORVANE_TOOL" render "$dir/demo.swf" --frame "$2" --size "${movie_w}x${movie_h}" \
    --out "$E2E_TMP/frame$2.png" >/dev/null 2>&1 || fail "florvane-tool cannot render frame $2"
  local differ
  differ="$(compare -metric AE -fuzz 2% "$E2E_TMP/frame$2.png" "$1" null: 2>&1 || true)"
  [ "${differ%%.*}" -le $((movie_w * movie_h / 200)) ] 2>/dev/null ||
    fail "$(basename "$1") is not frame $2: $differ pixels differ"
}
like_frame "$E2E_TMP/start.png" 0
like_frame "$E2E_TMP/end1.png" 239

xdotool mouseup 1
sleep 0.5
frames_change || fail "the movie did not play on after the release"

# Right-button drag released far off the bar: the release still counts.
grab_thumb 3
xdotool mousemove "$((bar_x + bar_w / 3))" "$bar_mid"; sleep 0.2
xdotool mousemove "$((cx + cw / 2))" "$((cy + 100))"; sleep 0.2
xdotool mouseup 3
sleep 0.3
xdotool key Escape 2>/dev/null || true   # close a context menu, should one have opened
sleep 0.5
frames_change || fail "the movie stayed stopped after a right-button release off the bar"
echo "PASS"
