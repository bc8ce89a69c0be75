# Sourced by the benchmarks that run a program in a real window. Gives a work folder, removed at
# exit unless keep_work is set, and a list pids of what was started there, stopped at exit (a
# script that must stop more defines stop_also); start_x_session starts an Xvfb server of its own
# as $DISPLAY with openbox on it, running when it returns, and sets xvfb to the server's pid;
# use_build sets build, program and shim from a build folder and ends the script when one of them,
# or a further file named in it, is not there.
# shellcheck shell=bash

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  if declare -F stop_also >/dev/null; then
    stop_also
  fi
  wait 2>/dev/null || true
  [[ -n ${keep_work:-} ]] || rm -rf "$work"
}
trap cleanup EXIT

use_build() {
  local file
  build=$(realpath "$1")
  # shellcheck disable=SC2034 # program and shim are the sourcing script's
  program="$build/ordinel"
  # shellcheck disable=SC2034
  shim="$build/bench/libordinel-pacing-shim.so"
  shift
  for file in ordinel bench/libordinel-pacing-shim.so "$@"; do
    [[ -e $build/$file ]] ||
      { echo "no $build/$file: build the tree first (make build)" >&2; exit 1; }
  done
}

start_x_session() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
  done
  [[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY XAUTHORITY
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
  done
}
