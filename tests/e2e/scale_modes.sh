#!/usr/bin/env bash
# Each scale command of the menu, checked on screen: a 100x50 stage (blue,
# with a green marker over its top-left fifth, on red) must lie where the
# mode puts it inside the movie's area, with the background filling the rest.
source "$(dirname "${BASH_SOURCE[0]}")/x11-session.sh"
start_x
dir="$(make_player_folder)"
"$FLORVANE_STAGE_MOVIE" "$dir/stage.swf"
write_settings "$dir" --title "Scale test" --width 800 --height 619 --movie stage.swf
start_player "$dir"

id="$(find_window "Scale test")" || fail "the main window did not appear"
wait_for 5 is_active "$id" || fail "the main window did not become active"
wait_for 5 outer_is "$id" "342 10 800 619" || fail "start geometry is '$(outer_geometry "$id")'"
read -r cx cy cw ch < <(client_geometry "$id")

check_mode() { # mode, item number in the menu (1-based)
  local mode="$1" item="$2" shot="$E2E_TMP/mode$1.png" client="$E2E_TMP/client$1.png"
  xdotool mousemove $((cx + 25)) $((cy + 10)) click 1
  sleep 0.3
  local i
  for ((i = 0; i < item; i++)); do xdotool key Down; done
  xdotool key Return
  sleep 0.5
  screenshot "$shot"
  convert "$shot" -crop "${cw}x${ch}+${cx}+${cy}" +repage "$client"

  local red blue green
  red="$(colour_box "$client" '#ff0000')"
  blue="$(colour_box "$client" '#0000ff')"
  green="$(colour_box "$client" '#00ff00')"
  [ -n "$blue" ] && [ -n "$green" ] || fail "mode $mode: no stage on screen"
  # The movie's area is everything red, blue or green; then where the green
  # marker must be for this mode, and whether it is there.
  awk -v mode="$mode" -v red="$red" -v blue="$blue" -v green="$green" '
    function box(s, b) { split(s, b, " ") }
    BEGIN {
      box(blue, B); box(green, G)
      x0 = B[3]; y0 = B[4]; x1 = B[3] + B[1]; y1 = B[4] + B[2]
      if (red != "") { box(red, R)
        if (R[3] < x0) x0 = R[3]; if (R[4] < y0) y0 = R[4]
        if (R[3] + R[1] > x1) x1 = R[3] + R[1]; if (R[4] + R[2] > y1) y1 = R[4] + R[2] }
      w = x1 - x0; h = y1 - y0
      if (mode == 0 || mode == 1) {
        s = (mode == 0) ? (w / 100 < h / 50 ? w / 100 : h / 50) : (w / 100 > h / 50 ? w / 100 : h / 50)
        sx = s; sy = s
      } else if (mode == 2) { sx = w / 100; sy = h / 50 }
      else { sx = 1; sy = 1 }
      ox = (mode == 2) ? 0 : (w - 100 * sx) / 2; oy = (mode == 2) ? 0 : (h - 50 * sy) / 2
      # the marker, clipped to the area
      gx0 = ox; gy0 = oy; gx1 = ox + 20 * sx; gy1 = oy + 10 * sy
      if (gx0 < 0) gx0 = 0; if (gy0 < 0) gy0 = 0
      ax0 = G[3] - x0; ay0 = G[4] - y0; ax1 = ax0 + G[1]; ay1 = ay0 + G[2]
      bad = (ax0 - gx0 > 2 || gx0 - ax0 > 2 || ay0 - gy0 > 2 || gy0 - ay0 > 2 ||
             ax1 - gx1 > 2 || gx1 - ax1 > 2 || ay1 - gy1 > 2 || gy1 - ay1 > 2)
      # background must show exactly in the modes that leave room
      if ((mode == 1 || mode == 2) && red != "") bad = 1
      if ((mode == 0 || mode == 3) && red == "") bad = 1
      printf "mode %d: area %dx%d, marker at %d,%d-%d,%d, expected %d,%d-%d,%d\n",
             mode, w, h, ax0, ay0, ax1, ay1, gx0, gy0, gx1, gy1
      exit bad
    }' || fail "mode $mode: the stage is not where it belongs (screenshot $shot)"
}

check_mode 3 4 # 实际尺寸
check_mode 0 1 # 全部显示
check_mode 1 2 # 无边框
check_mode 2 3 # 拉伸
check_mode 3 5 # 100%
[ -z "${E2E_KEEP_SHOTS:-}" ] || cp "$E2E_TMP"/mode*.png "$E2E_KEEP_SHOTS"/
echo "PASS"
