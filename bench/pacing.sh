#!/usr/bin/env bash
# Frames a second, gaps and processor use of the real program in its real window.
#   bench/pacing.sh [SECONDS] [BUILD_DIR]
# Runs the program from assets/ on $DISPLAY (on an Xvfb server of its own with a window manager
# when PACING_XVFB=1 or no DISPLAY is set) for SECONDS (20 unless given), with every window
# update timed by a preloaded shim, then ends it with SIGTERM. PACING_LOAD=1 runs it on cores 0
# and 1 beside four busy loops on the same cores. Prints frames a second, the intervals'
# median and worst, the number over 15 ms, and the program's processor time over the run.
set -euo pipefail

seconds=${1:-20}
here=$(dirname "$(realpath "$0")")

# shellcheck source=bench/x_session.sh
source "$here/x_session.sh"
use_build "${2:-$here/../build}"

if [[ ${PACING_XVFB:-0} = 1 || -z ${DISPLAY:-} ]]; then
  start_x_session
fi

pin=()
if [[ ${PACING_LOAD:-0} = 1 ]]; then
  pin=(taskset -c "0,1")
  for _ in 1 2 3 4; do
    taskset -c 0,1 bash -c 'while :; do :; done' &
    pids+=("$!")
  done
fi

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
(cd "$here/../assets" &&
  ORDINEL_PACING_LOG="$work/frames" LD_PRELOAD="$shim" exec "${pin[@]}" "$program") \
  >"$work/stdout" 2>"$work/stderr" &
program_pid=$!
pids+=("$program_pid")
sleep "$seconds"
# Processor time in clock ticks: user and system, fields 14 and 15 of the process's stat line.
ticks=$(awk '{ print $14 + $15 }' "/proc/$program_pid/stat")
hertz=$(getconf CLK_TCK)
kill -TERM "$program_pid"
wait "$program_pid" 2>/dev/null || true

# The first second is start-up; the rest is the steady run.
awk 'NR == 1 { start = $1 } $1 - start >= 1e9 { print }' "$work/frames" >"$work/steady"
frames=$(wc -l <"$work/steady")
((frames >= 3)) || { echo "too few frames shown: $frames" >&2; exit 1; }
awk 'NR > 1 { printf "%.3f\n", ($1 - last) / 1e6 } { last = $1 }' "$work/steady" | sort -n \
  >"$work/intervals"
span=$(awk 'NR == 1 { first = $1 } END { print ($1 - first) / 1e9 }' "$work/steady")
awk -v span="$span" -v ticks="$ticks" -v hertz="$hertz" -v seconds="$seconds" '
  { d[NR] = $1 + 0; if (d[NR] > 15) gaps++ }
  END {
    printf "frames a second %.2f\n", NR / span
    printf "interval median %.2f ms, worst %.2f ms; over 15 ms: %d of %d\n",
      d[int((NR + 1) / 2)], d[NR], gaps, NR
    printf "processor %.1f %% of a core\n", 100 * ticks / hertz / seconds
  }' "$work/intervals"
