#!/usr/bin/env bash
# A portable folder runs where Qt is not installed: ldd finds every library
# outside the base Debian desktop inside the folder, and the player starts
# and draws its movie with the system's Qt hidden in a private mount
# namespace. An interrupted pack leaves no folder behind. Needs root for the
# mount namespace; skipped (77) otherwise.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ "${1:-}" = --qt-hidden ]; then
  # Second half, inside the namespace: the folder is $2.
  out="$2"
  empty_dir="$(mktemp -d)" empty_file="$(mktemp)"
  mount --bind "$empty_dir" /usr/lib/x86_64-linux-gnu/qt6
  find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name 'libQt6*.so.*' -type f -exec mount --bind "$empty_file" {} \;
  source "$here/x11-session.sh"
  # The build's own player, which uses the system's Qt, cannot start now.
  ! QT_QPA_PLATFORM=offscreen timeout 10 "$FLORVANE_BIN" >/dev/null 2>&1 || fail "the system's Qt is still reachable"
  start_x
  start_player "$out"
  id="$(find_window "stage.swf")" || fail "the portable player's window did not appear: $(cat "$E2E_TMP/player.out")"
  read -r cx cy cw ch < <(client_geometry "$id")
  stage_drawn() {
    screenshot "$E2E_TMP/shot.png"
    [ "$(convert "$E2E_TMP/shot.png" -crop "${cw}x${ch}+${cx}+${cy}" +repage -fill black +opaque '#0000ff' \
           -format '%@' info: 2>/dev/null | cut -d+ -f1)" = 400x300 ]
  }
  wait_for 10 stage_drawn || fail "the portable player does not show the stage: $(cat "$E2E_TMP/player.out")"
  echo "PASS"
  exit 0
fi

source "$here/x11-session.sh"
[ "$(id -u)" = 0 ] || { echo "SKIP: hiding the system's Qt needs root"; exit 77; }
unshare -m true 2>/dev/null || { echo "SKIP: no mount namespaces here"; exit 77; }

movie="$E2E_TMP/stage.swf"
"$FLORVANE_STAGE_MOVIE" "$movie" 400 300
out="$E2E_TMP/portable"
"$FLORVANE_TOOL" pack --movie "$movie" --out "$out" --portable >"$E2E_TMP/pack.out" 2>&1 ||
  fail "pack --portable failed: $(cat "$E2E_TMP/pack.out")"
[ -f "$out/qt.conf" ] && [ -f "$out/plugins/platforms/libqxcb.so" ] || fail "no qt.conf or X11 platform plugin: $(ls -R "$out")"

# What every Debian 12 desktop has. Every other library that a binary in
# the folder names must resolve inside the folder.
base='^(ld-linux-x86-64|libc|libm|libdl|libpthread|librt|libresolv|libutil|libanl|libstdc\+\+|libgcc_s|libX11|libX11-xcb|libXau|libXdmcp|libXext|libXrender|libXfixes|libXi|libXrandr|libXcursor|libXinerama|libSM|libICE|libxcb(-(render|shm|xfixes|randr|shape|sync|xkb|glx|xinput|xinerama|dri2|dri3|present))?|libGL|libGLX|libGLdispatch|libEGL|libOpenGL|libGLESv2|libgbm|libdrm|libasound|libpulse|libpulse-simple|libfontconfig|libfreetype|libexpat|libpng16|libbrotli(dec|common)|libz|liblzma|libzstd|liblz4|libbz2|libsystemd|libudev|libcap|libgcrypt|libgpg-error|libselinux|libpcre2-8|libmd|libbsd|libuuid)\.so'
for binary in "$out/florvane" "$out"/lib/*.so* "$out"/plugins/*/*.so; do
  ldd "$binary" >"$E2E_TMP/ldd.txt" 2>&1 || fail "ldd $binary: $(cat "$E2E_TMP/ldd.txt")"
  ! grep -q "not found" "$E2E_TMP/ldd.txt" || fail "$binary: $(grep "not found" "$E2E_TMP/ldd.txt")"
  for name in $(patchelf --print-needed "$binary"); do
    [[ "$name" =~ $base ]] && continue
    path="$(awk -v name="$name" '$1 == name && $2 == "=>" {print $3}' "$E2E_TMP/ldd.txt")"
    case "$(realpath "$path")" in
      "$out"/lib/*) ;;
      *) fail "$binary needs $name, which resolves outside the folder, to '$path'" ;;
    esac
  done
done
ldd "$out/florvane" | grep "libQt6Core.so.6 => $out/lib/libQt6Core.so.6" >/dev/null || fail "Qt does not come from the folder"

# Interrupted half-way, pack leaves neither the folder nor its temporary one.
"$FLORVANE_TOOL" pack --movie "$movie" --out "$E2E_TMP/interrupted" --portable >/dev/null 2>&1 &
pack_pid=$!
sleep 0.5
kill -TERM "$pack_pid" 2>/dev/null || true
wait "$pack_pid" && finished=yes || finished=no
leftovers="$(find "$E2E_TMP" -maxdepth 1 -name '.interrupted*')"
[ -z "$leftovers" ] || fail "an interrupted pack left $leftovers"
[ "$finished" = yes ] || [ ! -e "$E2E_TMP/interrupted" ] || fail "an interrupted pack left a folder"

unshare -m bash "$here/pack_portable.sh" --qt-hidden "$out" || fail "the portable folder did not play with Qt hidden"
echo "PASS"
