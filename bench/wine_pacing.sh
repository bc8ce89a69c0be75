#!/usr/bin/env bash
# A Windows executable's frames and processor time under Wine, in a real window.
#   bench/wine_pacing.sh [SECONDS] [EXE [ARGUMENT...]]
# Starts an Xvfb server with openbox, a Wine prefix (WINE_PACING_PREFIX, made there if it is
# missing; a temporary one otherwise) and the executable (build-win32/ordinel.exe unless given)
# from assets/, with ordinel-damage-log (BUILD_DIR/bench, BUILD_DIR=build unless set) timing
# every change the X server sees to the window titled WINE_PACING_TITLE ("Ordinel" unless set).
# From WINE_PACING_AFTER seconds (1 unless set) after the window appears it measures for SECONDS
# (10 unless given; the program's five effects begin 17 s apart) and prints frames a
# second and intervals over 15 ms, then the processor time as a share of a core of: the
# executable's process, each of its threads, wineserver, Wine's other processes of the prefix,
# and the X server. A program not named .exe is run as it is, for the Linux build's figures in the
# same session (SDL's dummy audio driver unless SDL_AUDIODRIVER is set). With WINE_PACING_PERF=FILE the executable's process is recorded by perf over
# the same seconds into FILE.
set -euo pipefail

seconds=${1:-10}
shift || true
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/..")
build=$(realpath "${BUILD_DIR:-$root/build}")
if [[ $# -gt 0 ]]; then
  exe=$(realpath "$1")
  shift
else
  exe="$root/build-win32/ordinel.exe"
fi
logger="$build/bench/ordinel-damage-log"
title=${WINE_PACING_TITLE:-Ordinel}
for file in "$exe" "$logger"; do
  [[ -e $file ]] || { echo "no $file: build it first" >&2; exit 1; }
done

keep_work=${WINE_PACING_KEEP:-}
stop_also() {
  if [[ -n ${WINEPREFIX:-} ]]; then
    wineserver -k 2>/dev/null || true
  fi
}
# shellcheck source=bench/x_session.sh
source "$here/x_session.sh"
start_x_session
export WINEPREFIX=${WINE_PACING_PREFIX:-$work/prefix} WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
native=
[[ $exe == *.exe ]] || native=yes
if [[ -z $native ]]; then
  if [[ ! -d $WINEPREFIX ]]; then
    wineboot -i >/dev/null 2>&1
  fi
  wineboot >/dev/null 2>&1
  wineserver -w
fi

WINEPREFIX='' "$logger" "$title" "$work/frames" >"$work/found" &
loggerPid=$!
pids+=("$loggerPid")
if [[ -n $native ]]; then
  (cd "$root/assets" && SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} exec "$exe" "$@") >"$work/exe.log" 2>&1 &
else
  (cd "$root/assets" && exec wine "$exe" "$@") >"$work/exe.log" 2>&1 &
fi
exePid=$!
pids+=("$exePid")
for _ in $(seq 200); do
  [[ -s $work/found ]] && break
  sleep 0.05
done
[[ -s $work/found ]] || { echo "no window titled $title" >&2; cat "$work/exe.log" >&2; exit 1; }
sleep "${WINE_PACING_AFTER:-1}"

# Every process of the prefix carries its WINEPREFIX.
prefix_processes() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid"
    fi
  done
}

# sample: one "KIND ID NAME TICKS" line for each process and each of the executable's threads.
sample() {
  local pid name kind
  for pid in "${watched[@]}"; do
    [[ -r /proc/$pid/stat ]] || continue
    name=$(name_of "$pid")
    kind=wine
    [[ $pid == "$exePid" ]] && kind=exe
    [[ $pid == "$xvfb" ]] && kind=x
    [[ $name == wineserver* ]] && kind=server
    echo "$kind $pid $name $(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)"
  done
  for task in /proc/"$exePid"/task/*; do
    echo "thread ${task##*/} $(tr ' ' '_' <"$task/comm") $(awk '{ print $14 + $15 }' "$task/stat" 2>/dev/null || echo 0)"
  done
}

monotonic() {
  python3 -c 'import time; print(time.monotonic_ns())'
}

mapfile -t watched < <(prefix_processes)
watched+=("$xvfb")
# Wine starts a 64-bit executable as a process of its own rather than in the one started here.
name_of() {
  tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | awk '{ n = split($1, part, /[\/\\]/); print part[n] }'
}
for pid in "${watched[@]}"; do
  if [[ $(name_of "$pid") == "${exe##*/}" ]]; then
    exePid=$pid
  fi
done
start=$(monotonic)
sample >"$work/before"
if [[ -n ${WINE_PACING_PERF:-} ]]; then
  perf record -q -g -p "$exePid" -o "$WINE_PACING_PERF" -- sleep "$seconds" 2>/dev/null
else
  sleep "$seconds"
fi
sample >"$work/after"
end=$(monotonic)
kill -TERM "$loggerPid" 2>/dev/null || true
wait "$loggerPid" 2>/dev/null || true

hertz=$(getconf CLK_TCK)
awk -v s="$start" -v e="$end" '$1 >= s && $1 <= e' "$work/frames" |
  awk 'NR > 1 { d = ($1 - last) / 1e6; if (d > 15) gaps++; n++; if (d > worst) worst = d }
    { last = $1; if (NR == 1) first = $1 }
    END { if (n == 0) { print "no frames"; exit }
      printf "frames a second %.1f; %d of %d intervals over 15 ms, worst %.1f ms\n",
        n / ((last - first) / 1e9), gaps, n, worst }'
awk -v hz="$hertz" -v s="$(awk -v a="$start" -v b="$end" 'BEGIN { print (b - a) / 1e9 }')" '
  NR == FNR { before[$1 " " $2] = $4; next }
  { share = 100 * ($4 - before[$1 " " $2]) / hz / s }
  $1 == "thread" { if (share > 0) threads = threads sprintf("  thread %s %s: %.1f %%\n", $2, $3, share); next }
  { total[$1] += share; if ($1 == "wine" && share > 0) others = others " " $3 }
  END {
    printf "executable: %.1f %% of a core\n%s", total["exe"], threads
    printf "wineserver: %.1f %%\n", total["server"]
    printf "Wine'"'"'s other processes: %.1f %%%s\n", total["wine"], others == "" ? "" : " (" substr(others, 2) ")"
    printf "X server: %.1f %%\n", total["x"]
  }' "$work/before" "$work/after"
