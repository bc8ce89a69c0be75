#!/usr/bin/env bash
# Start-up and memory of the real program in its real window.
#   bench/startup.sh [RUNS] [BUILD_DIR]
# Runs the program from assets/ RUNS times (10 unless given) on an Xvfb server of its own with a
# window manager, each run for 3 s, and prints for each the time from exec to the first window
# update (timed by the preloaded pacing shim) and the peak resident memory so far; then the
# median start-up. STARTUP_SECONDS sets how long each run lasts (the peak is over that time).
set -euo pipefail

runs=${1:-10}
here=$(dirname "$(realpath "$0")")
seconds=${STARTUP_SECONDS:-3}

# shellcheck source=bench/x_session.sh
source "$here/x_session.sh"
use_build "${2:-$here/../build}"

start_x_session

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for run in $(seq "$runs"); do
  rm -f "$work/first"
  (cd "$here/../assets" && echo "${EPOCHREALTIME/./}" >"$work/exec" &&
    ORDINEL_STARTUP_LOG="$work/first" LD_PRELOAD="$shim" exec "$program") \
    >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  sleep "$seconds"
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  [[ -s $work/first ]] || { echo "run $run showed no frame" >&2; exit 1; }
  start=$(($(cat "$work/first") - $(cat "$work/exec")))
  printf 'run %2d: first frame %6.1f ms, peak resident %6.1f MB\n' "$run" \
    "$(echo "$start / 1000" | bc -l)" "$(echo "$peak / 1024" | bc -l)"
  echo "$start" >>"$work/starts"
done
sort -n "$work/starts" | awk '{ d[NR] = $1 } END {
  printf "median first frame %.1f ms over %d runs\n", (d[int((NR + 1) / 2)] + d[int(NR / 2) + 1]) / 2000, NR }'
