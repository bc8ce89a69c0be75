#!/usr/bin/env bash
# web-soundfont.sh BUILD MUSIC.mid OUT.sf2: the page's SoundFont, cut down by the native build's
# subset tool to the presets, instruments and key ranges that the tune plays. Rewritten only when
# the tune, the source SoundFont or the tool is newer than it. Beside it, soundfont.json tells the
# page its name and size, or that there is none, so that the page never asks for a missing file.
set -euo pipefail
build=$1 music=$2 out=$3
manifest=$(dirname "$out")/soundfont.json
describe() {
  if [ -f "$out" ]; then
    printf '{"file": "%s", "bytes": %d}\n' "$(basename "$out")" "$(stat -c %s "$out")" >"$manifest"
  else
    printf '{"file": null}\n' >"$manifest"
  fi
}
trap describe EXIT
source=/usr/share/sounds/sf2/FluidR3_GM.sf2
tool=$build/ordinel-soundfont-subset
if [ ! -x "$tool" ]; then
  echo "web-soundfont: no $tool; the page runs in silence" >&2
  rm -f "$out"
  exit 0
fi
if [ -f "$out" ] && [ "$out" -nt "$music" ] && [ "$out" -nt "$source" ] && [ "$out" -nt "$tool" ]; then
  exit 0
fi
"$tool" "$source" "$music" "$out.part"
mv "$out.part" "$out"
