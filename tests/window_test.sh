#!/usr/bin/env bash
# Runs the real program in a real window on an X server of its own and ends it as a user would.
#   window_test.sh PROGRAM ASSETS MODE
# MODE: escape    - press Escape in the window, the music playing into a silent sound device
#       alt-f4    - press Alt+F4 in the window (no window manager: the program's own handling)
#       wm-close  - close it through a window manager (openbox, wmctrl -c)
#       no-display - start it with no display at all: it reports the window and ends
#       missing-files - start it in an empty folder, with a sound device that plays nothing: the
#                  whole sequence runs (black where a picture is missing) and ends by itself
#       no-audio  - start it with no sound device at all: the whole sequence runs and ends by itself
#       depth-16, depth-30 - a display of 16 or 30 bits a pixel shows the picture; Escape ends it
#       depth-8   - a display of 256 colours: the program says it cannot draw to it and ends
# Exit 0 when the program behaved, 77 when a tool this test needs is missing.
set -euo pipefail

program=$(realpath "$1")
assets=$(realpath "$2")
mode=$3

for tool in Xvfb xdotool xwininfo import convert openbox wmctrl; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# In a sanitizer build the leak checker runs at exit, with the suppressions for the libraries'
# own leaks. The window is then drawn through X11's own framebuffer, not through OpenGL: the GL
# driver that SDL would load for it is unloaded again before exit, and its allocations left behind
# have stacks that can no longer be named, so no suppression could tell them from ours.
here=$(dirname "$(realpath "$0")")
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}"
if ldd "$program" | grep -q libasan; then
  export SDL_FRAMEBUFFER_ACCELERATION=0
  # A 30-bit display is drawn through SDL's renderer, which needs that GL driver.
  if [ "$mode" = depth-30 ]; then
    echo "skipped: a 30-bit display needs the GL driver, whose leftovers the leak checker cannot name"
    exit 77
  fi
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits up to the given seconds (10 unless given) for the program to end and checks that it ended
# with status 0.
expect_clean_exit() {
  local pid=$1 seconds=${2:-10} status=0
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end within $seconds s"
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status: $(tail -n 20 "$work/stderr")"
}

if [ "$mode" = no-display ]; then
  (cd "$assets" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program") \
    2>"$work/stderr" &
  pid=$!
  pids+=("$pid")
  expect_clean_exit "$pid"
  grep -q 'Couldn`t create window' "$work/stderr" || fail "no report: $(cat "$work/stderr")"
  grep -q 'Error' "$work/stderr" || fail "no caption: $(cat "$work/stderr")"
  echo "ok: no display reported, exit 0"
  exit 0
fi

# The screen's bits a pixel, and how far a channel read back from it may lie from the palette's
# level: a 16-bit screen keeps 5 or 6 bits of each channel.
depth=24
tolerance=0
case "$mode" in
  depth-16) depth=16 tolerance=9 ;;
  depth-30) depth=30 tolerance=1 ;;
  depth-8) depth=8 ;;
esac

# An X server of our own; it picks a free display number and tells it on a descriptor.
Xvfb -displayfd 3 -screen 0 "1280x1024x$depth" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=("$!")
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

if [ "$mode" = wm-close ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=("$!")
  sleep 0.5
fi

# The folder the program runs from, and the sound device it finds there.
folder=$assets
case "$mode" in
  escape | depth-16 | depth-30 | depth-8)
    # The music plays, into a device that makes no sound.
    export SDL_AUDIODRIVER=dummy
    ;;
  missing-files)
    folder="$work/empty"
    mkdir "$folder"
    export SDL_AUDIODRIVER=dummy
    ;;
  no-audio)
    # A driver that does not exist: opening any sound device fails.
    export SDL_AUDIODRIVER=none
    ;;
esac

started=$SECONDS
(cd "$folder" && exec "$program") >"$work/stdout" 2>"$work/stderr" &
pid=$!
pids+=("$pid")

if [ "$mode" = depth-8 ]; then
  for _ in $(seq 100); do
    grep -q 'cannot draw to this display' "$work/stderr" && break
    sleep 0.1
  done
  grep -q 'cannot draw to this display' "$work/stderr" || fail "no report: $(cat "$work/stderr")"
  # The program's own message box follows (xdotool does not find windows on an 8-bit screen,
  # xwininfo does); Return presses its button and the program ends.
  box=
  for _ in $(seq 100); do
    box=$(xwininfo -root -tree | awk '$2 == "\"Error\":" { print $1; exit }')
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no message box"
  sleep 0.3
  xdotool windowfocus "$box" key --window "$box" Return
  # Its exit status is that of a window that could not be made, which is not this test's concern.
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after its message box"
  echo "ok: an 8-bit display reported"
  exit 0
fi

window=$(timeout 10 xdotool search --sync --name '^Ordinel$' | head -n1) ||
  fail "no window titled Ordinel appeared"
geometry=$(xwininfo -id "$window")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
[ "$width" = 640 ] && [ "$height" = 400 ] || fail "client area ${width}x${height}"

# Checks that every pixel of the client area is a palette colour (each channel one of the six
# levels) and that the picture is not all black; prints what is wrong otherwise.
screenshot_ok() {
  import -window "$window" "$work/shot.png"
  convert "$work/shot.png" -depth 8 -format %c histogram:info:- >"$work/colours"
  awk -v tolerance="$tolerance" '
    {
      count = $1 + 0
      match($0, /\( *[0-9]+, *[0-9]+, *[0-9]+/)
      split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
      for (i = 1; i <= 3; i++) {
        v = c[i] + 0
        off = v % 51
        if (off > tolerance && 51 - off > tolerance) { print "not a palette colour: " $0; bad = 1 }
      }
      total += count
      if (c[1] + c[2] + c[3] > 3 * tolerance) lit += count
    }
    END {
      if (total != 640 * 400) { print "pixels: " total; bad = 1 }
      if (lit < total / 10) { print "the picture is (nearly) black: " lit + 0 " lit pixels"; bad = 1 }
      exit bad
    }' "$work/colours"
}

# Let frames be shown, then look; a loaded machine may take a few seconds more before the first
# frame. A whole run is looked at in its third effect, the blob field, which needs no data file.
case "$mode" in
  missing-files | no-audio) sleep 42 ;;
  *) sleep 1.5 ;;
esac
for try in $(seq 10); do
  problems=$(screenshot_ok) && break
  [ "$try" -lt 10 ] || fail "screenshot check: $problems"
  sleep 0.5
done

case "$mode" in
  missing-files | no-audio)
    # Five effects of 17 s each, then the program ends by itself.
    expect_clean_exit "$pid" 120
    elapsed=$((SECONDS - started))
    [ "$elapsed" -ge 85 ] || fail "ended after $elapsed s, before its sequence was done"
    echo "ok: window 640x400, palette colours only, whole sequence in $elapsed s ($mode), exit 0"
    exit 0
    ;;
  escape | depth-16 | depth-30)
    xdotool windowfocus --sync "$window" key Escape
    ;;
  alt-f4)
    xdotool windowfocus --sync "$window" key alt+F4
    ;;
  wm-close)
    wmctrl -c Ordinel
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
expect_clean_exit "$pid"
echo "ok: window 640x400, palette colours only, ended by $mode with exit 0"
