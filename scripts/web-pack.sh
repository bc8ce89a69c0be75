#!/usr/bin/env bash
# web-pack.sh SITE: packs the files the page downloads before it plays with gzip, beside the
# plain ones (the page unpacks them itself, so a server that sends files as they are sends them
# small), and writes files.json, which names each packed file with its size; a site without the
# SoundFont says so there, so that the page never asks for a missing file.
set -euo pipefail
site=$1
entry() {  # KEY FILE: "KEY": {"name": "FILE.gz", "bytes": N}, packing FILE where it is newer
  local key=$1 file=$site/$2
  if [ ! -f "$file.gz" ] || [ "$file" -nt "$file.gz" ]; then
    gzip -9 -n -c "$file" >"$file.gz.part"
    mv "$file.gz.part" "$file.gz"
  fi
  printf '  "%s": {"name": "%s", "bytes": %d}' "$key" "$2.gz" "$(stat -c %s "$file.gz")"
}
{
  echo '{'
  entry wasm ordinel.wasm && echo ','
  entry data ordinel.data && echo ','
  entry synthesiser libfluidsynth.js && echo ','
  entry decodingSynthesiser libfluidsynth-sf3.js && echo ','
  if [ -f "$site/ordinel.sf3" ]; then
    entry soundFont ordinel.sf3 && echo
  else
    rm -f "$site/ordinel.sf3.gz"
    echo '  "soundFont": null'
  fi
  echo '}'
} >"$site/files.json.part"
mv "$site/files.json.part" "$site/files.json"
