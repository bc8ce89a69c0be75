#!/usr/bin/env bash
# Prints callgrind's instruction count per call of every measured function: the frame functions
# over 200 frames of a run divided by 200, each Init once; copy-x11 only where DISPLAY is set.
# Needs valgrind and a built tree:
#   bench/instructions.sh [BUILD_DIR]      (default: the tree's build/)
set -euo pipefail

build=${1:-$(dirname "$0")/../build}
program="$build/bench/ordinel-instructions"
if [[ ! -x $program ]]; then
  echo "no $program: build the tree first (cmake --build $build)" >&2
  exit 1
fi
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# name, calls, target (instructions per call; - where the target is wall time)
measures=(
  "bump 200 1200000"
  "tunnel 200 1200000"
  "blob 200 1600000"
  "torus 200 710000"
  "wave 200 1500000"
  "dither 200 600000"
  "copy 200 800000"
  "copy-x11 200 800000"
  "bump-init 1 -"
  "wave-init 1 -"
  "blob-init 1 -"
  "torus-init 1 -"
  "tunnel-init 1 -"
)

printf '%-12s %14s %12s\n' measure "per call" target
for line in "${measures[@]}"; do
  read -r name calls target <<<"$line"
  # The copy to a real window needs a display.
  [[ $name != copy-x11 || -n ${DISPLAY:-} ]] || continue
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/$name" \
    "$program" "$name" >/dev/null 2>"$out/$name.log" || {
    cat "$out/$name.log" >&2
    exit 1
  }
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/$name")
  printf '%-12s %14d %12s\n' "$name" $((total / calls)) "$target"
done
