#!/usr/bin/env bash
# Runs libFuzzer targets for a bounded time each, from their seeds.
#   run-fuzz.sh BUILD SECONDS NAME...
# Target NAME is BUILD/tests/fuzz/NAME_fuzz, seeded from tests/corpus/NAME/ (or the folder of the
# kind of file it reads) and, where it is there, the public corpus in $ORDINEL_CORPUS_DIR
# (../shared/corpus beside the checkout unless set). The inputs it adds stay in BUILD/corpus/NAME/;
# an input that crashes it is written to BUILD/artifacts/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$1
seconds=$2
shift 2
shared=${ORDINEL_CORPUS_DIR:-../shared/corpus}
# Targets that read a kind of file another target's seeds are of.
declare -A kind=([bmp_header]=bmp [picture_effects]=bmp [subset_tune]=midi)
declare -A public=([bmp]=$shared/bmpsuite [midi]=$shared/test-midi-files)
# Inputs longer than the seeds, where the interesting structure needs room: a SoundFont's lists
# and 24-bit data.
declare -A longest=([soundfont]=65536)

for name in "$@"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus" "$build/artifacts"
  seeds_of=${kind[$name]:-$name}
  seeds=("tests/corpus/$seeds_of")
  if [ -d "${public[$seeds_of]:-/nonexistent}" ]; then
    seeds+=("${public[$seeds_of]}")
  fi
  limits=()
  if [ -n "${longest[$name]:-}" ]; then
    limits=(-max_len="${longest[$name]}")
  fi
  log="$build/fuzz-$name.log"
  status=0
  "$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    "${limits[@]}" \
    -artifact_prefix="$build/artifacts/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  # The seeds read, the last coverage line, and the totals.
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "FAIL: ${name}_fuzz exited with status $status; the input is in $build/artifacts/" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
done
