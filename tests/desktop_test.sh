#!/usr/bin/env bash
# Runs the real program on the desktops users have today, each started by the test itself on an X
# server of its own: a Wayland compositor (Weston on that server, natively and through XWayland),
# a sound server (PulseAudio with a sink that plays nothing, recorded from its monitor), a window
# manager racing the start, and the odd ways a session hands it its descriptors.
#   desktop_test.sh PROGRAM ASSETS MODE
#
# MODE                display                     sound           what must hold
# wayland             Weston, natively            dummy           a palette picture; Escape ends it, 0
# wayland-lost        Weston, natively            dummy           the compositor killed while it plays:
#                                                                 one line, status 1
# wayland-lost-start  Weston, natively            dummy           the compositor killed as it starts, a
#                                                                 few times: status 1, no spin
# xwayland-ended      Weston, through XWayland    dummy           the compositor ends normally: one line,
#                                                                 status 1
# wayland-scale-2     Weston at scale 2, natively dummy           every pixel a palette colour (sharp)
# pulse-fade          Xvfb                        PulseAudio      Escape: the fade heard whole (the last
#                                                                 32 frames before silence < -40 dBFS)
# pulse-restart       Xvfb                        PulseAudio      the server killed and started again:
#                                                                 the music back, one line
# pulse-late          Xvfb                        PulseAudio late the server starts after the program: the
#                                                                 music starts, no ALSA library lines
# names               Xvfb                        PulseAudio      the stream "Ordinel" / "Music", role
#                                                                 game; the X class "ordinel"
# wm-race             Xvfb, openbox starting      dummy           many tries: every window shown, Escape
#                                                                 ends it
# stderr-closed       Xvfb                        none found      2>&-: the window shows, Escape ends it
# pipe-no-reader      Xvfb                        dummy           standard error a pipe nobody reads: a
#                                                                 folder without data files runs, display
#                                                                 loss is status 1
# Exit 0 when the program behaved, 77 when a tool this test needs is missing.
set -euo pipefail

program=$(realpath "$1")
assets=$(realpath "$2")
mode=$3

tools=(Xvfb xdotool xwininfo xprop import convert od)
case "$mode" in
  wayland* | xwayland*) tools+=(weston Xwayland) ;;
  pulse* | names) tools+=(pulseaudio pactl parec) ;;
  wm-race) tools+=(openbox) ;;
esac
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

here=$(dirname "$(realpath "$0")")
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}"
if ldd "$program" | grep -q libasan; then
  # The GL driver that draws a native Wayland window is unloaded before exit, and its allocations
  # left behind have stacks that no suppression can name (see window_test.sh).
  case "$mode" in
    wayland | wayland-lost | wayland-lost-start | wayland-scale-2)
      echo "skipped: natively on Wayland the window needs the GL driver, whose leftovers the leak" \
        "checker cannot name"
      exit 77
      ;;
  esac
  export SDL_FRAMEBUFFER_ACCELERATION=0
fi
# shellcheck source=tests/real_window_lib.sh
source "$here/real_window_lib.sh"

# The servers' sockets in a folder of the test's own, and no sound server but the test's.
mkdir -m 700 "$work/runtime" "$work/home"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
printf 'autospawn = no\n' >"$work/client.conf"
export PULSE_CLIENTCONFIG="$work/client.conf"
unset WAYLAND_DISPLAY PULSE_SERVER SDL_VIDEODRIVER SDL_AUDIODRIVER

start_xvfb 2048x1536x24
xvfb_display=$DISPLAY

# Weston on the X server, at the given scale, with a plain background in a colour the palette does
# not have and no panel, so that the window is what is not background. Sets weston, weston_window,
# WAYLAND_DISPLAY and xwayland_display.
background='#204060'
start_weston() {
  cat >"$work/weston.ini" <<EOF
[core]
idle-time=0
[shell]
background-color=0xff204060
panel-position=none
locking=false
EOF
  : >"$work/weston.log"
  DISPLAY=$xvfb_display weston --backend=x11-backend.so --use-pixman --socket=ordinel-test \
    --width=800 --height=600 --scale="${1:-1}" --xwayland --config="$work/weston.ini" \
    >"$work/weston.log" 2>&1 &
  weston=$!
  pids+=("$weston")
  xwayland_display=
  for _ in $(seq 300); do
    xwayland_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log")
    [ -S "$XDG_RUNTIME_DIR/ordinel-test" ] && [ -n "$xwayland_display" ] && break
    sleep 0.1
  done
  [ -n "$xwayland_display" ] || fail "Weston did not start: $(tail -n 20 "$work/weston.log")"
  export WAYLAND_DISPLAY=ordinel-test
  weston_window=$(DISPLAY=$xvfb_display timeout 30 xdotool search --sync --class '^Weston Compositor$')
  # The pointer away from the compositor's output, which would draw it.
  DISPLAY=$xvfb_display xdotool mousemove 2040 1530
}

# The compositor's output as the X server shows it; the colours of what is not background, with
# how many pixels have each, in $work/colours.
weston_colours() {
  DISPLAY=$xvfb_display timeout 20 import -window "$weston_window" "$work/shot.png"
  convert "$work/shot.png" -depth 8 -format %c histogram:info:- |
    grep -vi "$background" >"$work/colours" || true
}

# Prints the pixels of $work/colours and how many of them are not palette colours.
count_colours() {
  awk '{ count = $1 + 0
         match($0, /\( *[0-9]+, *[0-9]+, *[0-9]+/)
         split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
         off = 0
         for (i = 1; i <= 3; i++) if ((c[i] + 0) % 51 != 0) off = 1
         total += count; if (off) bad += count; colours++ }
       END { printf "%d %d %d\n", total, bad, colours }' "$work/colours"
}

# Waits up to 30 s for the compositor to show a window of at least the given pixels.
wait_for_weston_window() {
  local total
  for _ in $(seq 60); do
    weston_colours
    read -r total _ _ < <(count_colours)
    [ "$total" -ge "$1" ] && return 0
    sleep 0.5
  done
  fail "no window on the compositor (non-background pixels: $total): $(tail -n 5 "$work/stderr")"
}

# A PulseAudio daemon of the test's own with one sink that plays nothing; records its monitor into
# the given file. Sets pulse and parec.
start_pulse() {
  pulseaudio --daemonize=no -n -L module-native-protocol-unix \
    -L "module-null-sink sink_name=rec" -L module-always-sink --exit-idle-time=-1 \
    >>"$work/pulse.log" 2>&1 &
  pulse=$!
  pids+=("$pulse")
  for _ in $(seq 200); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || fail "PulseAudio did not start: $(tail -n 5 "$work/pulse.log")"
  : >"$1"
  parec -d rec.monitor --raw --format=float32le --rate=44100 --channels=2 >>"$1" &
  parec=$!
  pids+=("$parec")
}

# Peak of the float samples on standard input, in dBFS (-200 for silence).
peak_db() {
  od -An -v -f | awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } }
                     END { printf "%.1f\n", (m > 0 ? 20 * log(m) / log(10) : -200) }'
}

# Waits up to the given seconds for the recording to hold sound (over -50 dBFS) past the given byte.
wait_for_sound() {
  local file=$1 from=$2 seconds=$3
  for _ in $(seq $((seconds * 2))); do
    if [ "$(stat -c %s "$file")" -gt "$from" ] &&
      awk -v p="$(tail -c +"$((from + 1))" "$file" | peak_db)" 'BEGIN { exit !(p > -50) }'; then
      return 0
    fi
    sleep 0.5
  done
  return 1
}

# Starts the program from the given folder with the given extra environment; sets pid.
start_program() {
  local folder=$1
  shift
  (cd "$folder" && exec env --default-signal=INT "$@" "$program") >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  pids+=("$pid")
}

one_line_about_the_display() {
  if [ "$(grep -c . "$work/stderr")" -ne 1 ] ||
    ! grep -q 'lost the connection to the display' "$work/stderr"; then
    fail "not one line about the display: $(head -n 20 "$work/stderr")"
  fi
}

# Native Wayland: no X display at all, as on a Wayland session without XWayland.
native=(-u DISPLAY SDL_AUDIODRIVER=dummy)

case "$mode" in
  wayland)
    start_weston 1
    start_program "$assets" "${native[@]}"
    wait_for_weston_window $((640 * 400))
    sleep 1
    weston_colours
    read -r total bad colours < <(count_colours)
    DISPLAY=$xvfb_display xdotool windowfocus --sync "$weston_window" key Escape
    expect_clean_exit "$pid"
    echo "ok: natively on Wayland, $total pixels shown ($bad of them not palette colours, the frame" \
      "and title), Escape ended it with exit 0"
    ;;
  wayland-lost)
    start_weston 1
    start_program "$assets" "${native[@]}"
    wait_for_weston_window $((640 * 400))
    kill -KILL "$weston"
    wait "$weston" 2>/dev/null || true
    expect_exit "$pid" 10 1
    one_line_about_the_display
    echo "ok: the compositor killed while it played: one line, exit 1"
    ;;
  wayland-lost-start)
    # Killed before, while and just after the window is made.
    for delay in 0.05 0.1 0.15 0.2 0.3 0.5; do
      start_weston 1
      start_program "$assets" "${native[@]}"
      sleep "$delay"
      kill -KILL "$weston"
      wait "$weston" 2>/dev/null || true
      expect_exit "$pid" 20 1
      # Killed before the program connected, there is no display at all to report.
      grep -q 'lost the connection to the display\|Couldn`t create window' "$work/stderr" ||
        fail "killed after $delay s: $(head -n 20 "$work/stderr")"
      rm -f "$XDG_RUNTIME_DIR/ordinel-test" "$XDG_RUNTIME_DIR/ordinel-test.lock"
    done
    echo "ok: the compositor killed 0.05 to 0.5 s after the start: exit 1 every time, no spin"
    ;;
  xwayland-ended)
    start_weston 1
    export DISPLAY=$xwayland_display
    start_program "$assets" SDL_AUDIODRIVER=dummy
    window=$(find_window) || fail "no window on XWayland: $(tail -n 20 "$work/stderr")"
    sleep 1
    kill -TERM "$weston"
    expect_exit "$pid" 10 1
    one_line_about_the_display
    echo "ok: the compositor ended under XWayland: one line, exit 1"
    ;;
  wayland-scale-2)
    start_weston 2
    # Without a frame of its own, so that every pixel not background is the picture.
    start_program "$assets" "${native[@]}" SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR=0
    wait_for_weston_window $((1280 * 800))
    sleep 1
    weston_colours
    read -r total bad colours < <(count_colours)
    DISPLAY=$xvfb_display xdotool windowfocus --sync "$weston_window" key Escape
    expect_clean_exit "$pid"
    # A few pixels more where the compositor draws something of its own for a moment.
    if [ "$total" -lt $((1280 * 800)) ] || [ "$total" -gt $((1280 * 800 * 51 / 50)) ]; then
      fail "$total pixels shown, not 1280 x 800"
    fi
    # A filtered enlargement blends the dither's neighbours into colours the palette lacks.
    [ "$bad" -le $((total / 50)) ] || fail "blurred: $bad of $total pixels not palette colours"
    echo "ok: at scale 2 the picture is 1280 x 800 pixels, $colours colours, $bad not in the palette"
    ;;
  pulse-fade)
    start_pulse "$work/sound.raw"
    start_program "$assets" SDL_AUDIODRIVER=pulseaudio
    window=$(find_window) || fail "no window: $(tail -n 20 "$work/stderr")"
    wait_for_sound "$work/sound.raw" 0 30 || fail "no music was heard: $(tail -n 5 "$work/stderr")"
    sleep 3
    xdotool windowfocus --sync "$window" key Escape
    pressed=$(date +%s%N)
    expect_clean_exit "$pid" 10
    ended=$(date +%s%N)
    sleep 1
    kill "$parec"
    wait "$parec" 2>/dev/null || true
    # The frames from the key on: the music, its fade, then nothing.
    od -An -v -f -w8 "$work/sound.raw" |
      awk '{ l = $1 < 0 ? -$1 : $1; r = $2 < 0 ? -$2 : $2; print (l > r ? l : r) }' >"$work/frames"
    read -r heard tail_db < <(awk '
      { peak[NR] = $1 }
      END {
        last = 0
        for (i = 1; i <= NR; i++) if (peak[i] > 0.0001) last = i
        m = 0; h = 0
        for (i = last - 31; i <= last; i++) if (peak[i] > m) m = peak[i]
        for (i = last - 44100; i <= last; i++) if (i > 0 && peak[i] > h) h = peak[i]
        printf "%.1f %.1f\n", (h > 0 ? 20 * log(h) / log(10) : -200), (m > 0 ? 20 * log(m) / log(10) : -200)
      }' "$work/frames")
    awk -v h="$heard" 'BEGIN { exit !(h > -30) }' || fail "the music was not playing: $heard dBFS"
    awk -v t="$tail_db" 'BEGIN { exit !(t < -40) }' ||
      fail "clicked: the last 32 frames before silence peak at $tail_db dBFS"
    echo "ok: Escape faded the music out through the server (the last 32 frames before silence" \
      "peak at $tail_db dBFS, the second before at $heard) and ended it in" \
      "$(((ended - pressed) / 1000000)) ms"
    ;;
  pulse-restart)
    start_pulse "$work/before.raw"
    start_program "$assets" SDL_AUDIODRIVER=pulseaudio
    window=$(find_window) || fail "no window: $(tail -n 20 "$work/stderr")"
    wait_for_sound "$work/before.raw" 0 30 || fail "no music was heard: $(tail -n 5 "$work/stderr")"
    sleep 2
    kill -TERM "$pulse"
    wait "$pulse" 2>/dev/null || true
    wait "$parec" 2>/dev/null || true
    sleep 2
    restarted=$(date +%s%N)
    start_pulse "$work/after.raw"
    for _ in $(seq 200); do
      [ -n "$(pactl list sink-inputs short 2>/dev/null)" ] && break
      sleep 0.1
    done
    back=$((($(date +%s%N) - restarted) / 1000000))
    wait_for_sound "$work/after.raw" 0 20 ||
      fail "the music did not come back: $(tail -n 5 "$work/stderr")"
    running "$pid" || fail "the program ended: $(tail -n 5 "$work/stderr")"
    if [ "$(grep -c . "$work/stderr")" -ne 1 ] || ! grep -q 'sound' "$work/stderr"; then
      fail "not one line about the sound: $(head -n 20 "$work/stderr")"
    fi
    xdotool windowfocus --sync "$(find_window)" key Escape
    expect_clean_exit "$pid"
    echo "ok: the sound server restarted: its stream back $back ms after its start, one line" \
      "($(cat "$work/stderr"))"
    ;;
  pulse-late)
    start_program "$assets"
    window=$(find_window) || fail "no window: $(tail -n 20 "$work/stderr")"
    sleep 3
    start_pulse "$work/sound.raw"
    wait_for_sound "$work/sound.raw" 0 20 ||
      fail "the music did not start with the server: $(tail -n 5 "$work/stderr")"
    xdotool windowfocus --sync "$(find_window)" key Escape
    expect_clean_exit "$pid"
    ! grep -q 'ALSA lib' "$work/stderr" || fail "ALSA's lines: $(head -n 20 "$work/stderr")"
    echo "ok: the sound server started 3 s after the program: the music started with it, no ALSA lines"
    ;;
  names)
    start_pulse "$work/sound.raw"
    # Whatever the executable is called.
    cp "$program" "$work/renamed"
    program=$work/renamed
    start_program "$assets" SDL_AUDIODRIVER=pulseaudio
    window=$(find_window) || fail "no window: $(tail -n 20 "$work/stderr")"
    wait_for_sound "$work/sound.raw" 0 30 || fail "no music was heard: $(tail -n 5 "$work/stderr")"
    pactl list sink-inputs >"$work/inputs"
    xprop -id "$window" WM_CLASS >"$work/class"
    xdotool windowfocus --sync "$window" key Escape
    expect_clean_exit "$pid"
    grep -q 'application.name = "Ordinel"' "$work/inputs" || fail "$(cat "$work/inputs")"
    grep -q 'media.name = "Music"' "$work/inputs" || fail "$(cat "$work/inputs")"
    grep -q 'media.role = "game"' "$work/inputs" || fail "$(cat "$work/inputs")"
    grep -q '= "ordinel", "ordinel"' "$work/class" || fail "$(cat "$work/class")"
    echo "ok: the stream Ordinel / Music, role game; the window's class ordinel"
    ;;
  wm-race)
    # As in a session's start-up file: the window manager and the program started together. The
    # manager's start races the window's first show.
    tries=8
    for try in $(seq "$tries"); do
      openbox --sm-disable >"$work/openbox.log" 2>&1 &
      openbox=$!
      pids+=("$openbox")
      sleep "0.0$((try % 4 * 3))"
      start_program "$assets" SDL_AUDIODRIVER=dummy
      window=$(find_window) || fail "try $try: the window was never shown: $(tail -n 5 "$work/stderr")"
      xdotool windowfocus --sync "$window" key Escape
      expect_clean_exit "$pid" 20
      kill "$openbox"
      wait "$openbox" 2>/dev/null || true
    done
    echo "ok: $tries starts beside a starting window manager, every window shown, Escape ended each"
    ;;
  stderr-closed)
    # No sound server and no sound card: the sound probe's messages have nowhere to go.
    (cd "$assets" && exec env PULSE_SERVER="unix:$work/none" "$program") >"$work/stdout" 2>&- &
    pid=$!
    pids+=("$pid")
    : >"$work/stderr"
    window=$(find_window) || fail "no window"
    xdotool windowfocus --sync "$window" key Escape
    expect_clean_exit "$pid"
    echo "ok: started with standard error closed, the window showed and Escape ended it"
    ;;
  pipe-no-reader)
    mkdir "$work/empty"
    : >"$work/stderr"
    exec 4> >(exit 0)
    sleep 0.5
    (cd "$work/empty" && exec env SDL_AUDIODRIVER=dummy "$program") 2>&4 &
    pid=$!
    pids+=("$pid")
    if ! window=$(find_window); then
      status=0
      wait "$pid" || status=$?
      fail "no window; the program ended with status $status"
    fi
    xdotool windowfocus --sync "$window" key Escape
    expect_clean_exit "$pid"
    (cd "$assets" && exec env SDL_AUDIODRIVER=dummy "$program") 2>&4 &
    pid=$!
    pids+=("$pid")
    find_window >/dev/null || fail "no window the second time"
    kill -TERM "$xvfb"
    expect_exit "$pid" 10 1
    echo "ok: standard error a pipe nobody reads: a run without its data files ended by Escape with" \
      "exit 0, the display's loss with exit 1"
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
