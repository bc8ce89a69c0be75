#!/usr/bin/env bash
# The real program measured beside the control program, in turn, in the same X session.
#   bench/compare.sh [SECONDS] [BUILD_DIR]
# Starts an Xvfb server with a window manager, then runs for SECONDS each (10 unless given) the
# control playing the tune on the system's SoundFont (bench/control.c), the control without a
# tune, and the program from assets/, each with every window update timed by the pacing shim.
# For each prints frames a second, intervals over 15 ms, processor time as a share of a core,
# the main thread's wake-ups a second (its voluntary context switches) and the peak resident
# memory, all over the run after its first second. COMPARE_ROUNDS repeats the three runs (1 unless given).
set -euo pipefail

seconds=${1:-10}
here=$(dirname "$(realpath "$0")")
soundfont=/usr/share/sounds/sf2/default-GM.sf2
music="$here/../assets/music.mid"

# shellcheck source=bench/x_session.sh
source "$here/x_session.sh"
use_build "${2:-$here/../build}" bench/ordinel-control
control="$build/bench/ordinel-control"

start_x_session
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
hertz=$(getconf CLK_TCK)

# The main thread's wake-ups so far: the times it gave up the processor to wait.
switches() {
  awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/task/$1/status"
}

# measure NAME FOLDER COMMAND...: runs the command from FOLDER for 1 + SECONDS and prints its line.
measure() {
  local name=$1 folder=$2
  shift 2
  (cd "$folder" && ORDINEL_PACING_LOG="$work/frames" LD_PRELOAD="$shim" exec "$@") \
    >"$work/stdout" 2>"$work/stderr" &
  local pid=$!
  sleep 1
  local ticks0 switches0 ticks1 switches1 peak
  ticks0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  switches0=$(switches "$pid")
  sleep "$seconds"
  ticks1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  switches1=$(switches "$pid")
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  awk 'NR == 1 { start = $1 } $1 - start >= 1e9 { print }' "$work/frames" |
    awk 'NR > 1 { d = ($1 - last) / 1e6; if (d > 15) gaps++; n++ } { last = $1; if (NR == 1) first = $1 }
      END { printf "%.1f %d %d\n", n / ((last - first) / 1e9), gaps, n }' >"$work/pace"
  read -r fps gaps intervals <"$work/pace"
  printf '%-18s %6.1f fps  %3d of %4d over 15 ms  %5.1f %% of a core  %5.0f wake-ups/s  %5.1f MB\n' \
    "$name" "$fps" "$gaps" "$intervals" \
    "$(echo "100 * ($ticks1 - $ticks0) / $hertz / $seconds" | bc -l)" \
    "$(echo "($switches1 - $switches0) / $seconds" | bc -l)" "$(echo "$peak / 1024" | bc -l)"
}

for _ in $(seq "${COMPARE_ROUNDS:-1}"); do
  assets="$here/../assets"
  measure "control with tune" "$assets" "$control" $((seconds + 2)) "$soundfont" "$music"
  measure "control, no tune" "$assets" "$control" $((seconds + 2))
  measure "ordinel" "$assets" "$program"
  if [[ -n ${COMPARE_BEFORE:-} ]]; then
    measure "ordinel before" "$COMPARE_BEFORE/assets" "$COMPARE_BEFORE/build/ordinel"
  fi
done
