#!/usr/bin/env bash
# Makes app/ordinel.ico, the Windows executables' icon, from our own title picture: the "O" of
# the plate in assets/map.bmp, at the sizes Explorer shows.
# Usage: scripts/make-icon.sh
set -euo pipefail
cd "$(dirname "$0")/.."
convert assets/map.bmp -crop 64x64+28+60 +repage -filter Point \
  \( -clone 0 -resize 256x256 \) \( -clone 0 -resize 48x48 \) \
  \( -clone 0 -resize 32x32 \) \( -clone 0 -resize 16x16 \) \
  -delete 0 -alpha off app/ordinel.ico
