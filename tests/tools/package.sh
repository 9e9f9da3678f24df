#!/usr/bin/env bash
# The Debian package, built once by cpack in the build folder (a package
# newer than both programs is taken as it is): its file list, its
# dependencies, and the tool unpacked from it packing with the player
# unpacked beside it.
# Usage: package.sh BUILD_FOLDER MOVIE
set -euo pipefail
build="$1" movie="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

newest_package() { ls -t "$build"/florvane_*.deb 2>/dev/null | head -n1 || true; }
deb="$(newest_package)"
if [ -z "$deb" ] || [ "$deb" -ot "$build/tools/florvane-tool" ] || [ "$deb" -ot "$build/app/florvane" ]; then
  (cd "$build" && cpack -G DEB >"$tmp/cpack.log" 2>&1) || fail "cpack failed: $(cat "$tmp/cpack.log")"
  deb="$(newest_package)"
fi
[ -n "$deb" ] || fail "no package in $build"

files="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for expected in ./usr/bin/florvane-tool ./usr/lib/florvane/florvane ./usr/share/man/man1/florvane-tool.1.gz \
                ./usr/share/doc/florvane/copyright; do
  grep -qx "$expected" <<<"$files" || fail "the package lacks $expected; it holds:
$files"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for expected in libqt6widgets6 libc6 patchelf; do
  grep -q "$expected" <<<"$depends" || fail "Depends lacks $expected: $depends"
done
grep -q "MIT License" < <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/florvane/copyright) ||
  fail "the copyright file is not the licence"

# Installed, the tool packs with the player installed beside it.
dpkg-deb -x "$deb" "$tmp/root"
"$tmp/root/usr/bin/florvane-tool" pack --movie "$movie" --out "$tmp/handout" >"$tmp/pack.log" 2>&1 ||
  fail "the packaged tool could not pack: $(cat "$tmp/pack.log")"
cmp -s "$tmp/handout/florvane" "$tmp/root/usr/lib/florvane/florvane" || fail "the packed player is not the packaged one"
echo "PASS"
