#!/usr/bin/env bash
# Renders corvatel.svg into the PNGs the program carries (ImageMagick): once large, then scaled
# down, so every size is smoothed the same way.
set -euo pipefail
cd "$(dirname "$0")"
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
convert -background none -density 768 corvatel.svg -resize 512x512 "$big"
for size in 16 24 32 48 64 128 256; do
  convert "$big" -filter Lanczos -resize "${size}x${size}" -depth 8 -strip "PNG32:corvatel-${size}.png"
done
