#!/usr/bin/env bash
# Packs each Windows build into OUT/ordinel-<build suffix>.zip: one folder "ordinel" holding
# ordinel.exe and whichever of the data files exist in assets/, since the program opens them from
# its current folder, which is the program's own when it is started by a double-click.
# Usage: scripts/windows-dist.sh OUT BUILD_DIR...
set -euo pipefail
cd "$(dirname "$0")/.."

out=$1
shift
mkdir -p "$out"
out=$(cd "$out" && pwd)

data=()
for name in bump.bmp light.bmp map.bmp games.bmp contents.bmp music.mid; do
  if [ -f "assets/$name" ]; then
    data+=("assets/$name")
  else
    echo "warning: assets/$name is missing; the zip goes without it" >&2
  fi
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for build in "$@"; do
  zip="$out/ordinel-${build#build-}.zip"
  rm -rf "$stage/ordinel" "$zip"
  mkdir "$stage/ordinel"
  cp "$build/ordinel.exe" "${data[@]}" "$stage/ordinel/"
  (cd "$stage" && cmake -E tar cf "$zip" --format=zip ordinel)
  echo "$zip"
done
