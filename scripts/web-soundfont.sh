#!/usr/bin/env bash
# web-soundfont.sh BUILD MUSIC.mid OUT.sf3: the page's SoundFont, cut down by the native build's
# subset tool to the presets, instruments and key ranges that the tune plays, its samples
# compressed to Ogg Vorbis. Rewritten only when the tune, the source SoundFont or the tool is
# newer than it; removed where the tool is missing, and the page then runs in silence.
set -euo pipefail
build=$1 music=$2 out=$3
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
"$tool" --sf3 "$source" "$music" "$out.part"
mv "$out.part" "$out"
