#!/usr/bin/env bash
# Runs the real program in a real window on an X server of its own and ends it as a user would.
#   window_test.sh PROGRAM ASSETS MODE
# MODE: escape    - press Escape in the window, the music playing into a silent sound device
#       alt-f4    - press Alt+F4 in the window (no window manager: the program's own handling)
#       wm-close  - close it through a window manager (openbox, wmctrl -c)
#       no-display - start it with no display at all: it reports the window and ends with status 1
#       x-killed  - end the X server while the music plays: one line, status 1, no crash
#       xkill     - kill the window's connection with xkill while the music plays: the same
#       sighup    - SIGHUP, as when the terminal closes: it ends like a quit, the music faded out
#       frozen    - stop the X server while it runs: a quit signal cannot be seen, a second ends it
#       never-answers - a display that accepts the connection and never replies: the same at start
#       inactive-signal - SIGTERM while another window has the focus and the program sleeps waiting
#                  for a message: it ends at once, as a quit
#       missing-files - start it in an empty folder, with a sound device that plays nothing: the
#                  whole sequence runs (black where a picture is missing) and ends by itself
#       no-audio  - start it with no sound device at all: the whole sequence runs and ends by itself
#                  (missing-files also checks the one line that names the missing files)
#       depth-16, depth-30 - a display of 16 or 30 bits a pixel shows the picture; Escape ends it
#       depth-8   - a display of 256 colours: the program says it cannot draw to it and ends
#       note-flood - a tune of 2 M notes at time 0: Escape, SIGTERM and the display going away
#                  each still end it within a few seconds
# Exit 0 when the program behaved, 77 when a tool this test needs is missing.
set -euo pipefail

program=$(realpath "$1")
assets=$(realpath "$2")
mode=$3

for tool in Xvfb xdotool xwininfo xmessage import convert openbox wmctrl; do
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

# shellcheck source=tests/real_window_lib.sh
source "$here/real_window_lib.sh"

if [ "$mode" = no-display ]; then
  for display in unset :97 /nonexistent/socket; do
    if [ "$display" = unset ]; then
      (cd "$assets" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program") \
        2>"$work/stderr" &
    else
      (cd "$assets" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display" \
        "$program") 2>"$work/stderr" &
    fi
    pid=$!
    pids+=("$pid")
    expect_exit "$pid" 10 1
    grep -q 'Couldn`t create window' "$work/stderr" || fail "no report: $(cat "$work/stderr")"
    grep -q 'Error' "$work/stderr" || fail "no caption: $(cat "$work/stderr")"
  done
  echo "ok: no display (unset, wrong, unreachable) reported, exit 1"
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

start_xvfb "1280x1024x$depth"

# A quit signal while the program waits on a server that never answers, here one that was stopped
# before the program connected: the first is taken but cannot be acted on, the second ends it.
if [ "$mode" = never-answers ]; then
  kill -STOP "$xvfb"
  (cd "$assets" && SDL_AUDIODRIVER=dummy exec env --default-signal=INT "$program") \
    >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  pids+=("$pid")
  sleep 1
  kill -TERM "$pid"
  sleep 1
  running "$pid" || { kill -CONT "$xvfb"; fail "it ended on the first signal, without its display"; }
  kill -TERM "$pid"
  expect_exit "$pid" 3 143
  kill -CONT "$xvfb"
  echo "ok: a display that never answers, left on the second SIGTERM"
  exit 0
fi

# A tune of two million notes, all at its first moment, beside the real pictures: the sound's
# thread has them all to hand over at once, and no way out may wait for that.
if [ "$mode" = note-flood ]; then
  command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
  mkdir "$work/flood"
  for name in bump.bmp light.bmp map.bmp games.bmp contents.bmp; do
    ln -s "$assets/$name" "$work/flood/$name"
  done
  python3 - "$work/flood/music.mid" <<'PY'
import struct, sys
notes = 2_000_000
events = b"".join(bytes((0, 0x90, 36 + i % 60, 100)) for i in range(notes))
track = events + bytes((0x83, 0x60, 0xFF, 0x2F, 0))
with open(sys.argv[1], "wb") as out:
    out.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
    out.write(b"MTrk" + struct.pack(">I", len(track)) + track)
PY
  export SDL_AUDIODRIVER=dummy
  for way in escape sigterm display; do
    (cd "$work/flood" && exec "$program") >"$work/stdout" 2>"$work/stderr" &
    pid=$!
    pids+=("$pid")
    window=$(find_window) || fail "no window titled Ordinel appeared ($way)"
    sleep 1
    case "$way" in
      escape)
        xdotool windowfocus --sync "$window" key Escape
        expect_clean_exit "$pid" 5
        ;;
      sigterm)
        kill -TERM "$pid"
        expect_clean_exit "$pid" 5
        ;;
      display)
        kill -TERM "$xvfb"
        expect_exit "$pid" 5 1
        ;;
    esac
  done
  echo "ok: a tune of 2 M notes at its start: Escape, SIGTERM and the display's loss each ended it"
  exit 0
fi

if [ "$mode" = wm-close ] || [ "$mode" = inactive-signal ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=("$!")
  sleep 0.5
fi

# The folder the program runs from, and the sound device it finds there.
folder=$assets
case "$mode" in
  escape | alt-f4 | wm-close | x-killed | xkill | frozen | inactive-signal | depth-16 | depth-30 | depth-8)
    # The music plays, into a device that makes no sound. Every mode names its driver: left to
    # itself SDL probes the machine's sound servers, loading and unloading their libraries, which
    # now and then leaves a leak report from a library no longer loaded.
    export SDL_AUDIODRIVER=dummy
    ;;
  sighup)
    # The music plays into a file, at the speed of a sound card.
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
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
# A job started in the background ignores Ctrl+C; the program gets it as from a terminal.
(cd "$folder" && exec env --default-signal=INT "$program") >"$work/stdout" 2>"$work/stderr" &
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

window=$(find_window) || fail "no window titled Ordinel appeared"

# Checks that the window shows a 640 x 400 client area, that every pixel of it is a palette colour
# (each channel one of the six levels) and that the picture is not all black; prints what is wrong
# otherwise.
screenshot_ok() {
  # A busy server may refuse one capture; the caller tries again.
  window=$(find_window) || { echo "no window shown"; return 1; }
  local geometry width height
  geometry=$(xwininfo -id "$window" 2>&1) || { echo "no window: $geometry"; return 1; }
  width=$(awk '/Width:/ {print $2}' <<<"$geometry")
  height=$(awk '/Height:/ {print $2}' <<<"$geometry")
  if [ "$width" != 640 ] || [ "$height" != 400 ]; then
    echo "client area ${width}x${height}"
    return 1
  fi
  timeout 10 import -window "$window" "$work/shot.png" 2>"$work/import.log" ||
    { echo "no capture: $(cat "$work/import.log")"; return 1; }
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
window=$(find_window) || fail "the window went away: $(tail -n 20 "$work/stderr")"

case "$mode" in
  missing-files | no-audio)
    if [ "$mode" = missing-files ]; then
      [ "$(grep -c 'not found in' "$work/stderr")" -eq 1 ] || fail "no one line: $(cat "$work/stderr")"
      for name in bump.bmp light.bmp map.bmp games.bmp contents.bmp music.mid; do
        grep 'not found in' "$work/stderr" | grep -q "$name" || fail "$name not named"
      done
      grep -qF "$folder" "$work/stderr" || fail "the folder is not named: $(cat "$work/stderr")"
    fi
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
  x-killed | xkill)
    if [ "$mode" = x-killed ]; then
      kill -TERM "$xvfb"
    else
      xkill -id "$window" >/dev/null
    fi
    expect_exit "$pid" 10 1
    if [ "$(grep -c . "$work/stderr")" -ne 1 ] ||
      ! grep -q 'lost the connection to the display' "$work/stderr"; then
      fail "not one line about the display: $(head -n 20 "$work/stderr")"
    fi
    echo "ok: the display went away ($mode) while the music played: one line, exit 1"
    exit 0
    ;;
  sighup)
    kill -HUP "$pid"
    expect_clean_exit "$pid"
    # The sound stops with a fade, not a click: the last 512 sample frames are silent, while the
    # music was heard before them.
    peak() {
      od -An -v -f | awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } }
                         END { printf "%.4f\n", m + 0 }'
    }
    heard=$(peak <"$work/audio.raw")
    tail_peak=$(tail -c 4096 "$work/audio.raw" | peak)
    awk -v h="$heard" -v t="$tail_peak" 'BEGIN { exit !(h > 0.01 && t < 0.001) }' ||
      fail "peak of the whole sound $heard, of its last 512 frames $tail_peak"
    echo "ok: SIGHUP ended it with exit 0, the music faded out (last 512 frames peak $tail_peak)"
    exit 0
    ;;
  inactive-signal)
    # The window manager gives a new window the focus.
    xmessage -center "elsewhere" >/dev/null 2>&1 &
    pids+=("$!")
    for _ in $(seq 50); do
      [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = xmessage ] && break
      sleep 0.1
    done
    [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = xmessage ] ||
      fail "the other window did not take the focus"
    sleep 0.5
    kill -TERM "$pid"
    expect_clean_exit "$pid" 3
    echo "ok: SIGTERM while inactive ended it with exit 0"
    exit 0
    ;;
  frozen)
    kill -STOP "$xvfb"
    sleep 0.5
    kill -TERM "$pid"
    sleep 1
    if ! running "$pid"; then
      kill -CONT "$xvfb"
      fail "it ended on the first signal with its display stopped"
    fi
    kill -INT "$pid"
    expect_exit "$pid" 3 130
    kill -CONT "$xvfb"
    echo "ok: with the X server stopped, the second signal ended it at once"
    exit 0
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
expect_clean_exit "$pid"
echo "ok: window 640x400, palette colours only, ended by $mode with exit 0"
