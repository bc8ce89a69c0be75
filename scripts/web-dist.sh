#!/usr/bin/env bash
# Packs the page's files from SITE (what make web builds) into ZIP, in one folder "ordinel" that
# any static web server can serve as it is, with the licences of everything in it in
# "ordinel/licences". Prints the table of what the page downloads before it plays, in the form the
# README shows it: each file's size as a server sends it, and once the page has unpacked it.
# Usage: scripts/web-dist.sh SITE ZIP
# The table's labels are Markdown: their backquotes are meant.
# shellcheck disable=SC2016
set -euo pipefail
site=$1 zip=$2
root=$(cd "$(dirname "$0")/.." && pwd)
page=(index.html page.js screen.js player.js loading.js soundfont_unpack.js audio_output.js
      audio_worklet.js files.json favicon.png)
packed=(ordinel.wasm.gz ordinel.data.gz libfluidsynth.js.gz)
[ -f "$site/ordinel.sf3.gz" ] && packed+=(ordinel.sf3.gz)

mkdir -p "$(dirname "$zip")"
zip=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/ordinel/licences"
for name in "${page[@]}" ordinel.js "${packed[@]}" libfluidsynth-sf3.js.gz preview.png; do
  cp "$site/$name" "$stage/ordinel/"
done
cp "$root/LICENSE" "$stage/ordinel/LICENSE"
cp "$root/web/licences/NOTICE.txt" "$stage/ordinel/licences/"
cp "$root/web/node_modules/js-synthesizer/externals/LICENSE.fluidsynth.txt" \
   "$stage/ordinel/licences/LGPL-2.1.txt"
cp /usr/share/doc/fluid-soundfont-gm/copyright "$stage/ordinel/licences/FluidR3_GM.txt"
for library in libogg:libogg0 libvorbis:libvorbis0a libflac:libflac12 libopus:libopus0; do
  cp "/usr/share/doc/${library#*:}/copyright" "$stage/ordinel/licences/${library%%:*}.txt"
done

grouped() {  # a number with its thousands apart
  sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta' <<<"$1"
}
row() {  # LABEL FILE...: the bytes sent, and the bytes once the page has unpacked them
  local label=$1 sent=0 unpacked=0 name
  shift
  for name in "$@"; do
    sent=$((sent + $(stat -c %s "$site/$name")))
    unpacked=$((unpacked + $(stat -c %s "$site/${name%.gz}")))
  done
  printf '| %s | %s | %s |\n' "$label" "$(grouped "$sent")" "$(grouped "$unpacked")"
}
echo '| file | bytes sent | unpacked |'
echo '|---|---:|---:|'
row '`ordinel.wasm.gz` + `ordinel.js` (the program)' ordinel.wasm.gz ordinel.js
row '`ordinel.data.gz` (pictures and tune)' ordinel.data.gz
row '`libfluidsynth.js.gz` (FluidSynth 2.4.6)' libfluidsynth.js.gz
[ -f "$site/ordinel.sf3.gz" ] && row '`ordinel.sf3.gz` (the SoundFont subset, SF3)' ordinel.sf3.gz
row 'the page, its scripts and its icon' "${page[@]}"
row 'until it plays' "${page[@]}" ordinel.js "${packed[@]}"
row '`libfluidsynth-sf3.js.gz`, instead, where the browser cannot decode Ogg Vorbis' \
  libfluidsynth-sf3.js.gz
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip ordinel)
echo "$zip"
