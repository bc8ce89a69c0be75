#!/usr/bin/env bash
# Fails, naming what is there, when the folder the tests had as TMPDIR is not empty again.
set -euo pipefail
folder=$1
if [ -n "$(ls -A "$folder")" ]; then
  echo "the tests left these in their TMPDIR ($folder):" >&2
  ls -A "$folder" >&2
  exit 1
fi
rmdir "$folder"
