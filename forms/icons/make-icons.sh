#!/bin/sh
# Draws the program icon (a play mark over a seek bar, in the skin's
# colours) once at 256 px and scales it down to the sizes the window uses.
# Needs ImageMagick. Run from anywhere; writes next to this script.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT

convert -size 256x256 xc:none \
  -fill '#262b32' -stroke '#3f4752' -strokewidth 10 \
  -draw 'roundrectangle 10,10 245,245 52,52' \
  -stroke none -fill '#3f9be0' \
  -draw 'polygon 90,52 90,168 190,110' \
  -fill '#111418' -draw 'roundrectangle 40,190 216,214 12,12' \
  -fill '#3f9be0' -draw 'roundrectangle 40,190 150,214 12,12' \
  -fill '#dfe4ea' -stroke '#0d0f12' -strokewidth 4 \
  -draw 'roundrectangle 136,178 166,226 8,8' \
  "$master"

for size in 16 24 32 48; do
  convert "$master" -filter Lanczos -resize ${size}x${size} -strip \
    "PNG32:$here/florvane-$size.png"
done
