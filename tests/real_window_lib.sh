# shellcheck shell=bash
# What the real-window tests share: a folder of their own, the processes they started and end,
# the checks of how the program ended, and an X server of their own. Sourced; sets work and pids.

work=$(mktemp -d)
pids=()
cleanup() {
  # Only the test's own shell cleans up, not a command substitution that failed.
  [ "$BASHPID" = "$$" ] || return 0
  for pid in "${pids[@]}"; do
    kill -CONT "$pid" 2>/dev/null || true  # a stopped X server would not end
    kill "$pid" 2>/dev/null || true
  done
  # What has not ended after a few seconds is made to.
  for _ in $(seq 50); do
    local left=0
    for pid in "${pids[@]}"; do
      kill -0 "$pid" 2>/dev/null && left=1
    done
    [ "$left" = 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits up to the given seconds (10 unless given) for the program to end and checks its exit
# status (0 unless given) and that no sanitizer reported anything.
expect_exit() {
  local pid=$1 seconds=${2:-10} expected=${3:-0} status=0
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end within $seconds s"
  wait "$pid" || status=$?
  [ "$status" -eq "$expected" ] ||
    fail "exit status $status, not $expected: $(tail -n 20 "$work/stderr")"
  if grep -qE 'Sanitizer|runtime error' "$work/stderr"; then
    fail "sanitizer report: $(head -n 40 "$work/stderr")"
  fi
}

expect_clean_exit() {
  expect_exit "$1" "${2:-10}" 0
}

# True while the process is still there.
running() {
  kill -0 "$1" 2>/dev/null
}


# Starts an X server of our own with the given screen (WIDTHxHEIGHTxDEPTH); it picks a free
# display number and tells it on a descriptor. Sets xvfb and DISPLAY.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
}

# The window as it is shown; SDL may replace the window it made first by another for its drawing,
# so it is looked up again whenever it is needed.
find_window() {
  timeout 10 xdotool search --sync --onlyvisible --name '^Ordinel$' | head -n1
}
