#!/usr/bin/env bash
# End-to-end check of the Windows executables under Wine: each one is started from the folder with
# the data files, on an X server and window manager of this script's own, in a Wine prefix made for
# the run. Its window "Ordinel" must appear with a 640 × 400 client area showing only colours of
# the 216-colour cube, and not a black picture; Escape, the window manager's close request and
# Alt+F4 (with no window manager) must each end it with exit status 0, and so must Escape when the
# pictures are 8-bit ones, which it cannot use. Afterwards no process that the script started may
# be left.
#
# With --frames, the frame_check.exe beside each executable must also print exactly what the given
# Linux frame_check prints, from the real pictures and from the 8-bit ones: the effects draw the
# same frames on both systems, and both hold a picture at its own depth.
#
# Usage: tests/wine_test.sh [--frames LINUX_FRAME_CHECK] DATA_DIR EXE...
# An executable whose Wine (64-bit or 32-bit) is not installed is skipped, as is a missing one.
set -euo pipefail

frameCheck=
if [ "${1:-}" = --frames ]; then
  frameCheck=$(realpath "$2")
  shift 2
fi
if [ $# -lt 2 ]; then
  echo "usage: $0 [--frames LINUX_FRAME_CHECK] DATA_DIR EXE..." >&2
  exit 2
fi
dataDir=$1
shift
if [ ! -d "$dataDir" ]; then
  # The program runs without its data files too, in silence and with what it can draw.
  echo "warning: no data folder $dataDir; running from an empty one" >&2
  dataDir=
fi

# Each executable is run four times, ended by Escape, by the window manager, by Alt+F4 and by
# Escape on 8-bit pictures, and has its frames compared on both sets of pictures where asked.
runsPerExe=4
[ -n "$frameCheck" ] && runsPerExe=6
passed=0
failed=0
skipped=0

# 32 or 64 from the machine field of the executable's PE header; empty if it is not one.
exe_bits() {
  local offset machine
  offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$offset" ] || return 0
  machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
  case "$machine" in
    014c) echo 32 ;;
    8664) echo 64 ;;
  esac
}

wine_for() {
  case "$1" in
    64) [ -x /usr/lib/wine/wine64 ] && command -v wine ;;
    32) [ -x /usr/lib/wine/wine ] && command -v wine ;;
  esac
}

runnable=()
for exe in "$@"; do
  if [ ! -f "$exe" ]; then
    echo "SKIP $exe: not built"
    skipped=$((skipped + runsPerExe))
    continue
  fi
  bits=$(exe_bits "$exe")
  if [ -z "$bits" ]; then
    echo "FAIL $exe: not a Windows executable"
    failed=$((failed + 1))
    continue
  fi
  if ! wine_for "$bits" >/dev/null; then
    echo "SKIP $exe: no ${bits}-bit Wine installed"
    skipped=$((skipped + runsPerExe))
    continue
  fi
  runnable+=("$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")")
done

for tool in Xvfb openbox wmctrl xdotool xwininfo import convert; do
  if [ ${#runnable[@]} -gt 0 ] && ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing"
    exit 1
  fi
done

work=
xvfbPid=
openboxPid=
exePid=

# Every Wine process of the prefix (wineserver, the services, the program) carries its WINEPREFIX.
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

stop_pid() {
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for i in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  local status=$? left pid
  if [ -n "$work" ]; then
    stop_pid "$exePid"
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
      wineserver -k 2>/dev/null || true
      timeout 20 wineserver -w 2>/dev/null || true
    fi
    stop_pid "$openboxPid"
    stop_pid "$xvfbPid"
    left=()
    for pid in $xvfbPid $openboxPid; do
      kill -0 "$pid" 2>/dev/null && left+=("$pid")
    done
    [ -n "${WINEPREFIX:-}" ] && left+=($(prefix_processes))
    if [ ${#left[@]} -gt 0 ]; then
      echo "FAIL: processes left running: ${left[*]}"
      ps -o pid,args -p "$(
        IFS=,
        echo "${left[*]}"
      )" || true
      for pid in "${left[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
      done
      status=1
    fi
    rm -rf "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

if [ ${#runnable[@]} -gt 0 ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/ordinel-wine.XXXXXX")
  # Nothing of the run goes into the user's own home.
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
  mkdir -p "$HOME"
  if [ -z "$dataDir" ]; then
    dataDir="$work/data"
    mkdir "$dataDir"
  fi
  dataDir=$(cd "$dataDir" && pwd)
  # The same data with every picture converted to 8 bits a pixel.
  oddDataDir="$work/data-8bit"
  mkdir "$oddDataDir"
  cp -r "$dataDir/." "$oddDataDir/"
  for picture in "$oddDataDir"/*.bmp; do
    [ -f "$picture" ] && convert "$picture" -colors 200 -type Palette "BMP3:$picture"
  done
  export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko installer waiting for a network, no menu entries written.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

  # The server picks a free display itself and reports its number once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfbPid=$!
  for _ in $(seq 100); do
    grep -q '^[0-9]' "$work/display" 2>/dev/null && break
    sleep 0.1
  done
  if ! grep -q '^[0-9]' "$work/display"; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY XAUTHORITY

  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  openboxPid=$!
  for _ in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
  done

  started=$(date +%s)
  wineboot -i >"$work/wineboot.log" 2>&1
  wineserver -w
  echo "Wine prefix made in $(($(date +%s) - started)) s"
fi

# The colour histogram of an image, one "count r g b" line a colour.
histogram() {
  convert "$1" -alpha off -depth 8 -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\): *( *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p'
}

# Waits up to 15 s for the program to end; fails unless it ended with status 0.
expect_clean_exit() {
  local status=0
  for _ in $(seq 150); do
    kill -0 "$exePid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$exePid" 2>/dev/null; then
    echo "still running 15 s after it was asked to end"
    return 1
  fi
  wait "$exePid" || status=$?
  exePid=
  if [ "$status" -ne 0 ]; then
    echo "exit status $status"
    return 1
  fi
}

# One run of an executable, ended the way MODE says: escape (Escape in the window), wm-close
# (the window manager's close request) or alt-f4 (the system's own keyboard shortcut, with no window
# manager to take it first); odd-files is an Escape run on 8-bit pictures, which the system loads at
# their own depth. Where a window manager frames the window and the pictures are the real ones, the
# client area and the picture in it are checked first.
check_run() {
  local exe=$1 mode=$2 log=$3 shot=$4 wid geometry colours folder=$dataDir
  [ "$mode" = odd-files ] && folder=$oddDataDir
  (cd "$folder" && exec wine "$exe") >"$log" 2>&1 &
  exePid=$!

  if ! wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Ordinel$' | head -n1) ||
    [ -z "$wid" ]; then
    echo "the window did not appear"
    return 1
  fi

  if [ "$mode" = odd-files ]; then
    # The first effect draws from three of the pictures at once.
    sleep 3
  fi
  if [ "$mode" = escape ] || [ "$mode" = wm-close ]; then
    geometry=$(xwininfo -id "$wid" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }')
    if [ "$geometry" != "640x400" ]; then
      echo "client area is $geometry, not 640x400"
      return 1
    fi

    # Every pixel must be a colour of the cube, each channel one of the six levels; the first
    # frames may still be black while the effect starts, so look for a lit picture for up to 20 s.
    for _ in $(seq 40); do
      sleep 0.5
      import -window "$wid" "$shot" 2>/dev/null || continue
      histogram "$shot" >"$shot.colours"
      awk '{ total += $1; if ($2 + $3 + $4 > 0) lit += $1 } END { exit !(lit >= total / 10) }' \
        "$shot.colours" && break
    done
    if ! colours=$(awk '
      {
        total += $1
        if ($2 + $3 + $4 > 0) lit += $1
        for (i = 2; i <= 4; ++i) if ($i % 51 != 0) { print "not a palette colour:", $2, $3, $4; bad = 1; break }
      }
      END {
        if (total != 640 * 400) { print "screenshot of", total, "pixels"; bad = 1 }
        if (lit < total / 10) { print "the picture is (nearly) black:", lit + 0, "lit pixels"; bad = 1 }
        if (!bad) print NR, "palette colours,", lit, "of", total, "pixels lit"
        exit bad
      }' "$shot.colours"); then
      echo "$colours" | head -n5
      return 1
    fi
    echo "$colours; "
  fi

  case "$mode" in
    escape | odd-files)
      xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
      xdotool key Escape
      ;;
    wm-close) wmctrl -i -c "$wid" ;;
    alt-f4) xdotool windowfocus --sync "$wid" key alt+F4 ;;
  esac
  expect_clean_exit || return 1
  echo "ended by $mode with exit 0"
}

run_all() {
  local mode=$1 exe name tag started
  for exe in "${runnable[@]}"; do
    tag=$(basename "$(dirname "$exe")")
    name="$tag/$(basename "$exe") $mode"
    started=$(date +%s)
    # Not in a subshell: the program's process id must stay known here for the clean-up.
    if check_run "$exe" "$mode" "$work/$tag-$mode.log" "$work/$tag-$mode.png" >"$work/result"; then
      echo "PASS $name ($(($(date +%s) - started)) s): $(tr -d '\n' <"$work/result")"
      passed=$((passed + 1))
    else
      echo "FAIL $name: $(cat "$work/result")"
      sed 's/^/  | /' "$work/$tag-$mode.log" | tail -n 20
      failed=$((failed + 1))
      stop_pid "$exePid"
      exePid=
    fi
    # The screenshots stay for a look when a folder is given for them.
    if [ -n "${ORDINEL_WINE_SHOTS:-}" ] && [ -f "$work/$tag-$mode.png" ]; then
      mkdir -p "$ORDINEL_WINE_SHOTS"
      cp "$work/$tag-$mode.png" "$ORDINEL_WINE_SHOTS/"
    fi
  done
}

# The frame fingerprints of the executable's frame_check.exe against the Linux build's, both run
# in FOLDER; KIND names the pictures there (real or 8-bit).
check_frames() {
  local exe=$1 kind=$2 folder=$3 out windowsCheck linux
  out="$work/frames-$(basename "$(dirname "$exe")")-$kind"
  linux="$work/frames-linux-$kind"
  windowsCheck="$(dirname "$exe")/frame_check.exe"
  if [ ! -f "$windowsCheck" ]; then
    echo "SKIP $name frames ($kind pictures): no frame_check.exe beside it"
    skipped=$((skipped + 1))
    return 0
  fi
  [ -f "$linux" ] || (cd "$folder" && "$frameCheck") >"$linux"
  if (cd "$folder" && exec wine "$windowsCheck") 2>"$out.log" | tr -d '\r' >"$out" &&
    [ -s "$out" ] && cmp -s "$linux" "$out"; then
    echo "PASS $name frames ($kind pictures): $(wc -l <"$out") frames as on Linux"
    passed=$((passed + 1))
  else
    echo "FAIL $name frames ($kind pictures): differences from the Linux build (< Linux, > Windows):"
    diff "$linux" "$out" | head -n 20 || true
    tail -n 5 "$out.log"
    failed=$((failed + 1))
  fi
}

if [ ${#runnable[@]} -gt 0 ] && [ -n "$frameCheck" ]; then
  for exe in "${runnable[@]}"; do
    name=$(basename "$(dirname "$exe")")/$(basename "$exe")
    check_frames "$exe" real "$dataDir"
    check_frames "$exe" 8-bit "$oddDataDir"
  done
fi

if [ ${#runnable[@]} -gt 0 ]; then
  run_all escape
  run_all wm-close
  run_all odd-files
  stop_pid "$openboxPid"
  openboxPid=
  run_all alt-f4
fi

echo "wine: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
