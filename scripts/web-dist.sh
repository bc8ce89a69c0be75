#!/usr/bin/env bash
# Packs the page's files from SITE (what make web builds) into ZIP, in one folder "ordinel" that
# any static web server can serve as it is; prints each file's size and the whole download's,
# plain and gzip-compressed as a server sends them.
# Usage: scripts/web-dist.sh SITE ZIP
set -euo pipefail
site=$1 zip=$2
files=(index.html page.js screen.js loading.js audio_output.js audio_worklet.js ordinel.js
       ordinel.wasm ordinel.data libfluidsynth.js soundfont.json)
[ -f "$site/ordinel.sf2" ] && files+=(ordinel.sf2)

mkdir -p "$(dirname "$zip")"
zip=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/ordinel"
total=0 compressed=0
for name in "${files[@]}"; do
  cp "$site/$name" "$stage/ordinel/"
  plain=$(stat -c %s "$site/$name")
  packed=$(gzip -9 -c "$site/$name" | wc -c)
  total=$((total + plain)) compressed=$((compressed + packed))
  printf '%-18s %10d bytes, %10d gzip\n' "$name" "$plain" "$packed"
done
printf '%-18s %10d bytes, %10d gzip\n' "whole download" "$total" "$compressed"
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip ordinel)
echo "$zip"
