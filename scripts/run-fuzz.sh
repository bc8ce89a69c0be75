#!/usr/bin/env bash
# Runs libFuzzer targets for a bounded time each, from their seeds.
#   run-fuzz.sh BUILD SECONDS NAME...
# Target NAME is BUILD/tests/fuzz/NAME_fuzz, seeded from tests/corpus/NAME/ and, where it is there,
# the public corpus in $ORDINEL_CORPUS_DIR (../shared/corpus beside the checkout unless set). The inputs it adds stay in BUILD/corpus/NAME/; an input
# that crashes it is written to BUILD/artifacts/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$1
seconds=$2
shift 2
shared=${ORDINEL_CORPUS_DIR:-../shared/corpus}
declare -A public=([bmp]=$shared/bmpsuite [midi]=$shared/test-midi-files)

for name in "$@"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus" "$build/artifacts"
  seeds=("tests/corpus/$name")
  if [ -d "${public[$name]:-/nonexistent}" ]; then
    seeds+=("${public[$name]}")
  fi
  log="$build/fuzz-$name.log"
  status=0
  "$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  # The seeds read, the last coverage line, and the totals.
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "FAIL: ${name}_fuzz exited with status $status; the input is in $build/artifacts/" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
done
