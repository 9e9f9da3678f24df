#!/bin/bash
# The caption overlay in a player built with a caption: red text in a
# shaped, borderless, top-most strip 50 and 60 pixels from the main window's
# outer corner; it follows a move, stays above the full-screen movie and
# lets the movie show (and the pointer reach it) where it is maroon.
source "$(dirname "$0")/x11-session.sh"

start_x
dir="$(make_player_folder)"
cp "$FLORVANE_DEMO" "$dir/demo.swf"
write_settings "$dir" --title "Caption E2E" --width 800 --height 619 --movie demo.swf --seek-bar
start_player "$dir"
wid="$(find_window "Caption E2E")" || fail "no main window"
wait_for 10 is_active "$wid" || fail "main window never became active"
oid="$(find_window '^Form3$')" || fail "no overlay window"

overlay_pos() { client_geometry "$oid" | awk '{print $1, $2}'; }
expected_pos() { outer_geometry "$wid" | awk '{print $1 + 50, $2 + 60}'; }
overlay_follows() { [ "$(overlay_pos)" = "$(expected_pos)" ]; }

wait_for 5 overlay_follows || fail "overlay at $(overlay_pos), expected $(expected_pos)"
[ "$(expected_pos)" = "392 70" ] || fail "main window not at its design place: overlay expected at $(expected_pos)"
read -r _ _ ow oh < <(client_geometry "$oid")
[ "$ow x $oh" = "433 x 37" ] || fail "overlay is $ow x $oh"

props="$(xprop -id "$oid")"
grep -q '_NET_WM_STATE_ABOVE' <<<"$props" || fail "overlay is not kept above"
grep -q '_NET_WM_STATE_SKIP_TASKBAR\|_NET_WM_WINDOW_TYPE_UTILITY' <<<"$props" || fail "overlay would show in the taskbar"
grep -q 'WM_TRANSIENT_FOR.*window id' <<<"$props" && [[ "$(grep WM_TRANSIENT_FOR <<<"$props")" == *"$wid"* ]] &&
  fail "overlay is owned by the main window"

# Only the red text shows: red pixels, and no maroon one, in the strip.
count_colour() { # geometry, colour
  import -window root -crop "$1" +repage "$E2E_TMP/strip.png"
  convert "$E2E_TMP/strip.png" -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
strip_now() { read -r ox oy _ _ < <(client_geometry "$oid"); echo "433x37+$ox+$oy"; }
check_strip() { # what
  local strip red maroon
  strip="$(strip_now)"
  red="$(count_colour "$strip" '#FF0000')"
  maroon="$(count_colour "$strip" '#800000')"
  [ "$red" -gt 100 ] || fail "$1: only $red red pixels in the overlay"
  [ "$maroon" -eq 0 ] || fail "$1: $maroon maroon pixels show"
}
check_strip "at start"

# The pointer over a maroon spot of the strip is over the movie, not the overlay.
read -r ox oy _ _ < <(client_geometry "$oid")
xdotool mousemove "$((ox + 430))" "$((oy + 34))"
sleep 0.2
under="$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')"
[ "$under" != "$oid" ] || fail "the maroon area takes the pointer"

# Follows a move of the main window.
xdotool windowmove "$wid" 200 150
wait_for 5 overlay_follows || fail "after a move: overlay at $(overlay_pos), expected $(expected_pos)"
check_strip "after a move"

# Full screen: the main window fills the screen; the overlay stays above it.
xdotool mousemove 5 1000
xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
wait_for 5 is_active "$wid" || fail "main window not active before Ctrl+F"
xdotool key --window "$wid" ctrl+f
full() { [ "$(outer_geometry "$wid")" = "0 0 1920 1080" ]; }
wait_for 5 full || fail "no full screen: $(outer_geometry "$wid")"
wait_for 5 overlay_follows || fail "in full screen: overlay at $(overlay_pos), expected $(expected_pos)"
[ "$(overlay_pos)" = "50 60" ] || fail "in full screen the overlay is at $(overlay_pos)"
sleep 0.3
# The full-screen window lies above every "above" window; the overlay must
# be shown over it all the same.
check_strip "in full screen"

xdotool key --window "$wid" Escape
back() { [ "$(outer_geometry "$wid" | awk '{print $1, $2}')" = "200 150" ]; }
wait_for 5 back || fail "Esc did not bring the window back: $(outer_geometry "$wid")"
wait_for 5 overlay_follows || fail "after Esc: overlay at $(overlay_pos), expected $(expected_pos)"
check_strip "after Esc"
owner="$(xprop -id "$oid" WM_TRANSIENT_FOR)"
[[ "$owner" != *"$(printf '0x%x' "$wid")"* ]] || fail "after Esc the overlay is still owned by the main window"

import -window root "$E2E_TMP/overlay.png"

# Minimising the main window takes the overlay out of sight; restoring brings
# it back at its place.
viewable() { xwininfo -id "$oid" | grep 'IsViewable' >/dev/null; }
xdotool windowminimize "$wid"
wait_for 5 sh -c "! xwininfo -id $oid | grep -q IsViewable" || fail "the overlay stayed up over a minimised program"
xdotool windowactivate "$wid" >/dev/null 2>&1 || xdotool windowmap "$wid"
wait_for 5 viewable || fail "the overlay did not come back with the main window"
wait_for 5 overlay_follows || fail "after restoring: overlay at $(overlay_pos), expected $(expected_pos)"
check_strip "after restoring"
[ -z "${FLORVANE_E2E_SHOTS:-}" ] || cp "$E2E_TMP/overlay.png" "$FLORVANE_E2E_SHOTS/caption-overlay.png"
echo "PASS"
