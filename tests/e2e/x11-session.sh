# Sourced by the end-to-end tests: a private X server with a window manager,
# the program under test in a temporary folder, and helpers to look at it.
# Everything started here is stopped when the test script exits.
set -euo pipefail

E2E_TMP="$(mktemp -d)"
E2E_PIDS=()

# Whether a pid is still a child of this shell. Bash reaps a child that ended
# early, and its pid may then belong to another test's process: pids wrap at
# 32768 here, and these tests start processes by the thousand.
is_own_child() {
  local stat fields
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  read -r -a fields <<<"${stat##*) }" # state, parent, ...
  [ "${fields[1]}" = "$$" ]
}

# Newest first: the player before the window manager and the X server.
e2e_cleanup() {
  local pid i
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid="${E2E_PIDS[i]}"
    if is_own_child "$pid"; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

# With pipefail, "cmd | grep -q" fails now and then: grep leaves at the first
# match and cmd, still writing, dies of SIGPIPE. Checks read the whole output
# instead ("| grep pattern >/dev/null").
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Polls a command every 30 ms until it succeeds or 'seconds' pass.
wait_for() {
  local seconds="$1"; shift
  local deadline=$(( $(date +%s%N) + seconds * 1000000000 ))
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.03
  done
}

# Starts Xvfb on a free display (it tells us which) and openbox on it.
# -noreset: by default the server resets whenever its last client leaves, and
# a reset drops connections still being set up. The xprop polls below are the
# only clients until openbox is in, so on a loaded machine openbox's own
# connection landed in such a reset now and then ("Failed to open the
# display").
start_x() {
  local fifo="$E2E_TMP/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  local number
  read -r -t 10 number <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$number"
  export XAUTHORITY=/dev/null
  # openbox has still, rarely, failed to open a display that had just told
  # us its number on a heavily loaded machine: it is started again then.
  local attempt
  for attempt in 1 2 3; do
    openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
    local wm=$!
    E2E_PIDS+=($wm)
    # A loaded machine (tests run in parallel) can keep openbox busy a while.
    if wait_for 30 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || ! kill -0 $wm"; then
      kill -0 "$wm" 2>/dev/null && return 0
    fi
    grep -q "Failed to open the display" "$E2E_TMP/openbox.log" || break
    sleep 0.5
  done
  fail "openbox did not start: $(cat "$E2E_TMP/openbox.log")"
}

# Copies the player into a fresh folder; prints the folder.
make_player_folder() {
  local dir="$E2E_TMP/player"
  mkdir -p "$dir"
  cp "$FLORVANE_BIN" "$dir/florvane"
  echo "$dir"
}

write_settings() { # folder, then florvane-tool settings write options
  local dir="$1"; shift
  "$FLORVANE_TOOL" settings write --out "$dir/florvane.ini" --force "$@" >/dev/null 2>&1
}

# Starts the player in its folder; sets PLAYER_PID. A watcher records its
# exit status in a file: bash's own wait has been seen to report a bogus -1
# for a child that ended while other tests ran. Stopping the watcher stops
# the player, which is the watcher's child and so cannot have been reaped
# and its pid reused meanwhile.
start_player() {
  local dir="$1"
  rm -f "$E2E_TMP/player.status" "$E2E_TMP/player.pid"
  (
    cd "$dir"
    ./florvane >"$E2E_TMP/player.out" 2>&1 &
    player=$!
    trap 'kill "$player" 2>/dev/null; wait "$player"; exit 0' TERM
    echo "$player" >"$E2E_TMP/player.pid"
    status=0
    wait "$player" || status=$?
    echo "$status" >"$E2E_TMP/player.status"
  ) &
  E2E_PIDS+=($!)
  wait_for 10 test -s "$E2E_TMP/player.pid" || fail "the player did not start"
  PLAYER_PID="$(cat "$E2E_TMP/player.pid")"
}

player_running() { [ ! -s "$E2E_TMP/player.status" ]; }

# The id of the visible top-level window whose title matches; waits for it.
# Thirty seconds, as for openbox: a loaded machine running several of these
# sessions at once can take that long to map a window.
find_window() {
  local title="$1" id=""
  local deadline=$(( $(date +%s%N) + 30000000000 ))
  while [ -z "$id" ]; do
    id="$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1 || true)"
    [ -n "$id" ] && break
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.03
  done
  echo "$id"
}

window_title() { xdotool getwindowname "$1"; }

# "x y width height" of the client area in root coordinates.
client_geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^  Width:/ {w=$NF} /^  Height:/ {h=$NF}
    END {print x, y, w, h}'
}

# "left right top bottom" frame extents set by the window manager (0s if none).
frame_extents() {
  local ext
  ext="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')"
  [ -n "$ext" ] && echo "$ext" || echo "0 0 0 0"
}

# "x y width height" of the outer rectangle, frame included.
outer_geometry() {
  local x y w h l r t b
  read -r x y w h < <(client_geometry "$1")
  read -r l r t b < <(frame_extents "$1")
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# Waits until the player process ends; prints its exit status.
wait_player_exit() {
  wait_for "$1" test -s "$E2E_TMP/player.status" || return 1
  cat "$E2E_TMP/player.status"
}

outer_is() { [ "$(outer_geometry "$1")" = "$2" ]; }
window_gone() { ! xwininfo -id "$1" 2>/dev/null | grep "IsViewable" >/dev/null; }

# The screen as a PNG file.
screenshot() { import -window root "$1"; }

# The window's client area as a PNG file, at "cx cy cw ch" as
# client_geometry gives them (the caller reads them into those names).
client_shot() { # file
  screenshot "$E2E_TMP/screen.png"
  convert "$E2E_TMP/screen.png" -crop "${cw}x${ch}+${cx}+${cy}" +repage "$1"
}

# "W H X Y" of the pixels of exactly one colour in a picture, or nothing.
colour_box() {
  convert "$1" -fill black +opaque "$2" -format '%@' info: 2>/dev/null |
    awk -F'[x+]' '$1 > 0 && $2 > 0 {print $1, $2, $3, $4}'
}
