#!/usr/bin/env bash
# End-to-end check of the Windows executables as users get them: each zip made by
# scripts/windows-dist.sh is unpacked, with its -checks.zip over it, and everything runs from the
# unpacked folder, on an X server and window manager of this script's own, in a Wine prefix made
# for the run.
#
# - The zip holds the read-me, the licence and the runtime's notices, and the executable carries
#   its version information and its manifest (aware of the system's scale, Windows 7 to 11).
# - The window "Ordinel" must appear with a 640 × 400 client area showing only colours of the
#   216-colour cube, and not a black picture, with the program's own icon in its title bar;
#   Escape, the window manager's close request and Alt+F4 (with no window manager) must each end
#   it with exit status 0, and so must Escape when the pictures are 8-bit ones, which it cannot
#   use.
# - Damaged files: each picture cut short at several lengths or given hostile headers, and a
#   damaged music.mid. The program (or, for pictures that later effects load, window_check.exe
#   showing that effect) must run with no error window and end on Escape with exit status 0.
# - The tunnel timed on the real clock (window_check.exe count) shows 1700 frames ± 2 % in its
#   17 s, and its rising picture reaches its last plate.
# - The real program's whole run, its folder renamed "Łukasz" and started from another folder:
#   the data files found, 85 s ± 1 % from its window's appearing to its going, exit status 0, and
#   (with --render) one frame of each effect, taken at a moment placed by window_check.exe's
#   reading of the clock, one of the Linux renderer's screens for that moment.
# Afterwards no process that the script started may be left.
#
# With --frames, frame_check.exe (started beside the real pictures) must print exactly what the
# given Linux frame_check prints, in the folder of the real pictures and in one of 8-bit ones.
# With --render, known moments of every effect frozen in the window by window_check.exe must match
# the Linux renderer's screen-K.png pixel for pixel, and three deliberately wrong pictures (red and
# blue swapped, upside down, a quarter doubled) must not.
#
# Usage: tests/wine_test.sh [--frames LINUX_FRAME_CHECK] [--render LINUX_RENDER] ZIP...
# A zip whose Wine (64-bit or 32-bit) is not installed is skipped, as is a missing one.
set -euo pipefail

frameCheck=
render=
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frameCheck=$(realpath "$2") && shift 2 ;;
    --render) render=$(realpath "$2") && shift 2 ;;
    *) break ;;
  esac
done
if [ $# -lt 1 ]; then
  echo "usage: $0 [--frames LINUX_FRAME_CHECK] [--render LINUX_RENDER] ZIP..." >&2
  exit 2
fi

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

work=
xvfbPid=
openboxPid=
exePid=
work=$(mktemp -d "${TMPDIR:-/tmp}/ordinel-wine.XXXXXX")
# The program's icon at each of its sizes, as drawn into ordinel.ico.
icons=$(cd "$(dirname "$0")/../assets/icons" && pwd)

# Each zip is unpacked into a folder of its own; its executable runs from there.
runnable=()
for zip in "$@"; do
  if [ ! -f "$zip" ]; then
    echo "SKIP $zip: not made"
    skipped=$((skipped + 1))
    continue
  fi
  tag=$(basename "$zip" .zip)
  mkdir -p "$work/$tag"
  if ! unzip -q "$zip" -d "$work/$tag"; then
    echo "FAIL $zip: cannot be unpacked"
    failed=$((failed + 1))
    continue
  fi
  checks="${zip%.zip}-checks.zip"
  [ -f "$checks" ] && unzip -q -o "$checks" -d "$work/$tag"
  exe="$work/$tag/ordinel/ordinel.exe"
  if [ ! -f "$exe" ]; then
    echo "FAIL $zip: no ordinel/ordinel.exe in it"
    failed=$((failed + 1))
    continue
  fi
  bits=$(exe_bits "$exe")
  if [ -z "$bits" ]; then
    echo "FAIL $exe: not a Windows executable"
    failed=$((failed + 1))
    continue
  fi
  if ! wine_for "$bits" >/dev/null; then
    echo "SKIP $zip: no ${bits}-bit Wine installed"
    skipped=$((skipped + 1))
    continue
  fi
  runnable+=("$exe")
done

for tool in Xvfb openbox wmctrl xdotool xwininfo xprop import convert compare unzip; do
  if [ ${#runnable[@]} -gt 0 ] && ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing"
    exit 1
  fi
done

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
  local pid=$1 _
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  local status=$? left pid found
  if [ -n "$work" ]; then
    [ -n "${exePid:-}" ] && stop_pid "$exePid"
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
    if [ -n "${WINEPREFIX:-}" ]; then
      mapfile -t found < <(prefix_processes)
      left+=("${found[@]}")
    fi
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
  # Nothing of the run goes into the user's own home.
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
  mkdir -p "$HOME"
  # Each folder's data with every picture converted to 8 bits a pixel.
  for exe in "${runnable[@]}"; do
    odd="$(dirname "$exe")-8bit"
    cp -r "$(dirname "$exe")" "$odd"
    for picture in "$odd"/*.bmp; do
      [ -f "$picture" ] && convert "$picture" -colors 200 -type Palette "BMP3:$picture"
    done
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
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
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

# The zip an unpacked executable came from, by name: ordinel-win32 for .../ordinel-win32/ordinel/.
zip_tag() {
  basename "$(dirname "$(dirname "$1")")"
}

# The colour histogram of an image, one "count r g b" line a colour.
histogram() {
  convert "$1" -alpha off -depth 8 -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\): *( *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p'
}

# What is wrong with the window's icon as the window manager gets it (its _NET_WM_ICON: width,
# height and ARGB pixels, image after image); nothing when every image is, pixel for pixel, the
# program's own icon of that size, the one drawn into ordinel.ico, and not the system's.
icon_fault() {
  xprop -id "$1" -notype 32c _NET_WM_ICON 2>/dev/null | cut -s -d= -f2 | tr -d ' ' | tr ',' '\n' |
    awk -v icons="$icons" '
      NF { value[++n] = $1 }
      END {
        images = 0
        for (i = 1; i + 1 <= n; i += 2 + w * h) {
          w = value[i]; h = value[i + 1]
          file = icons "/ordinel-" w ".png"
          if (w != h || (getline line <file) < 0) { print "a " w "x" h " icon, not one of ours"; exit 1 }
          close(file)
          command = "convert \"" file "\" -depth 8 rgba:- | od -An -v -tu1"
          k = 0
          while ((command | getline line) > 0) {
            m = split(line, bytes, " ")
            for (j = 1; j <= m; ++j) ours[k++] = bytes[j]
          }
          close(command)
          wrong = 0
          for (p = 0; p < w * h; ++p) {
            pixel = value[i + 2 + p]
            alpha = int(pixel / 16777216) % 256
            if (alpha != ours[4 * p + 3] || (alpha > 0 && (int(pixel / 65536) % 256 != ours[4 * p] ||
                int(pixel / 256) % 256 != ours[4 * p + 1] || pixel % 256 != ours[4 * p + 2]))) ++wrong
          }
          if (k != 4 * w * h || wrong > 0) {
            print wrong " of the " w "x" h " icon'"'"'s pixels are not those of ordinel-" w ".png"
            exit 1
          }
          ++images
        }
        if (images == 0) { print "the window has no icon"; exit 1 }
      }'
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
  local exe=$1 mode=$2 log=$3 shot=$4 wid geometry colours folder fault
  folder=$(dirname "$exe")
  # As a user has them, the 8-bit pictures lie beside the executable that runs on them.
  if [ "$mode" = odd-files ]; then
    folder="$folder-8bit"
    exe="$folder/$(basename "$exe")"
  fi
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
    if fault=$(icon_fault "$wid"); [ -n "$fault" ]; then
      echo "the title bar's icon: $fault"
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
    tag=$(zip_tag "$exe")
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
  out="$work/frames-$(zip_tag "$exe")-$kind"
  linux="$work/frames-linux-$kind"
  # Started from the zip's own folder, beside the real pictures, with the current folder the one
  # given: the pictures must come from the current folder, as on Linux, although the system's
  # loader looks for a relative name beside the executable first.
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

# Counts one result: PASS or FAIL with NAME and the message.
report() {
  if [ "$1" = pass ]; then
    echo "PASS $2: $3"
    passed=$((passed + 1))
  else
    echo "FAIL $2: $3"
    failed=$((failed + 1))
  fi
}

# What the zip holds beside the program, and the version information in the executable.
check_package() {
  local exe=$1 folder missing=() file
  folder=$(dirname "$exe")
  for file in README.txt LICENSE.txt NOTICES/mingw-w64.txt NOTICES/gcc-runtime.txt; do
    [ -s "$folder/$file" ] || missing+=("$file")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    report fail "$(zip_tag "$exe") package" "missing ${missing[*]}"
  elif ! strings -el "$exe" | grep -qx 'Ordinel, a real-time graphics demo'; then
    report fail "$(zip_tag "$exe") package" "no version information in ordinel.exe"
  elif ! strings "$exe" | grep -q '<dpiAware[^>]*>true</dpiAware>' ||
    [ "$(strings "$exe" | grep -c '<supportedOS Id=')" -ne 4 ]; then
    report fail "$(zip_tag "$exe") package" "no manifest in ordinel.exe declaring its scale handling and Windows 7 to 11"
  else
    report pass "$(zip_tag "$exe") package" "read-me, licence, notices, version information and manifest"
  fi
}

# The names of the visible windows other than the program's own, such as an error box.
other_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    xdotool getwindowname "$id" 2>/dev/null || true
  done | grep -vx 'Ordinel' || true
}

# Starts PROGRAM ARGS... in FOLDER with its output in LOG and waits up to 60 s for its window,
# whose id it leaves in wid. Not to be called in a subshell: the program's process id must stay
# known here for the clean-up.
start_shown() {
  local folder=$1 log=$2
  shift 2
  (cd "$folder" && exec wine "$@") >"$log" 2>&1 &
  exePid=$!
  if ! wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Ordinel$' | head -n1) ||
    [ -z "$wid" ]; then
    echo "the window did not appear"
    return 1
  fi
}

# Presses Escape in the window and expects exit status 0.
end_by_escape() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  xdotool key Escape
  expect_clean_exit
}

# One run on damaged files: the program's window comes up, no other window (an error report)
# shows within two seconds, and Escape ends it with exit status 0.
damaged_run() {
  local folder=$1 log=$2 others
  shift 2
  start_shown "$folder" "$log" "$@" || return 1
  sleep 2
  others=$(other_windows)
  if [ -n "$others" ]; then
    echo "a window besides the program's: $(echo "$others" | tr '\n' ' ')"
    return 1
  fi
  end_by_escape "$wid"
}

# Writes a little-endian 32-bit VALUE at OFFSET of FILE, in place.
put_u32() {
  printf '%b' "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($3 & 255)) $((($3 >> 8) & 255)) \
    $((($3 >> 16) & 255)) $((($3 >> 24) & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

put_u16() {
  printf '%b' "$(printf '\\x%02x\\x%02x' $(($3 & 255)) $((($3 >> 8) & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# Damages FILE the way KIND says: cut-N keeps its first N bytes, cut-half half of them, cut-1 all
# but the last; the other kinds rewrite one header field.
damage() {
  local file=$1 kind=$2 size
  size=$(stat -c %s "$file")
  case "$kind" in
    cut-half) truncate -s $((size / 2)) "$file" ;;
    cut-1) truncate -s $((size - 1)) "$file" ;;
    cut-*) truncate -s "${kind#cut-}" "$file" ;;
    huge-width) put_u32 "$file" 18 0x7fffffff ;;
    lowest-height) put_u32 "$file" 22 0x80000000 ;;
    pixels-past-end) put_u32 "$file" 10 0xfffffff0 ;;
    header-size) put_u32 "$file" 14 0xffffffff ;;
    # 32 bits a pixel need a third more bytes than the file's 24-bit rows.
    deeper) put_u16 "$file" 28 32 ;;
    colour-count) put_u16 "$file" 28 8 && put_u32 "$file" 46 0xffffffff ;;
    midi-track-length) put_u32 "$file" 18 0xfffffff0 ;;
    midi-noise) head -c 4000 /dev/urandom >"$file" ;;
    *) echo "unknown damage $kind" >&2 && return 2 ;;
  esac
}

# The table of damaged files. Every picture is damaged the same way at once, and window_check.exe
# loads them all as the effects' Init does; the program itself starts with the first effect's
# three pictures damaged, and with a damaged tune.
pictureDamages=(cut-14 cut-54 cut-1000 cut-half cut-1 huge-width lowest-height pixels-past-end
  header-size deeper colour-count)
programDamages=(picture:cut-1000 picture:cut-half music:cut-30 music:midi-track-length
  music:midi-noise)
check_damaged() {
  local exe=$1 tag kind folder what started picture
  tag=$(zip_tag "$exe")
  for kind in "${pictureDamages[@]}" "${programDamages[@]}"; do
    folder="$work/damaged"
    rm -rf "$folder"
    cp -r "$(dirname "$exe")" "$folder"
    started=$(date +%s)
    case "$kind" in
      music:*)
        what="music.mid ${kind#music:}"
        damage "$folder/music.mid" "${kind#music:}"
        set -- "$folder/ordinel.exe"
        ;;
      picture:*)
        what="bump.bmp, light.bmp, map.bmp ${kind#picture:}"
        for picture in bump light map; do
          damage "$folder/$picture.bmp" "${kind#picture:}"
        done
        set -- "$folder/ordinel.exe"
        ;;
      *)
        what="every picture $kind"
        for picture in "$folder"/*.bmp; do
          damage "$picture" "$kind"
        done
        set -- "$folder/window_check.exe" load
        ;;
    esac
    if [ ! -f "$1" ]; then
      echo "SKIP $tag damaged ($what): no $(basename "$1")"
      skipped=$((skipped + 1))
    elif damaged_run "$folder" "$work/damaged.log" "$@" >"$work/result" 2>&1; then
      report pass "$tag $(basename "$1") damaged ($what)" \
        "$(($(date +%s) - started)) s, no error window, exit 0"
    else
      report fail "$tag $(basename "$1") damaged ($what)" "$(tr '\n' ' ' <"$work/result")"
      sed 's/^/  | /' "$work/damaged.log" | tail -n 10
      stop_pid "$exePid"
      exePid=
      # A crashed program leaves its error report and debugger behind; the next run starts clean.
      wineserver -k 2>/dev/null || true
      timeout 20 wineserver -w 2>/dev/null || true
    fi
  done
}

# The tunnel for its 17 s on the real clock: 100 frames a second within 2 %, and enough of them
# for the rising picture's last plate to be wholly shown.
check_count() {
  local exe=$1 tag counter out frames rowsLeft
  tag=$(zip_tag "$exe")
  counter="$(dirname "$exe")/window_check.exe"
  if [ ! -f "$counter" ]; then
    echo "SKIP $tag frame count: no window_check.exe"
    skipped=$((skipped + 1))
    return 0
  fi
  if ! out=$(cd "$(dirname "$exe")" && timeout 60 wine "$counter" count 2>"$work/count.log" |
    tr -d '\r'); then
    report fail "$tag frame count" "window_check count failed: $(tail -n 3 "$work/count.log")"
    return 0
  fi
  read -r _ frames _ rowsLeft <<<"$out"
  if [ -z "$rowsLeft" ]; then
    report fail "$tag frame count" "unexpected output: $out"
  elif [ "$frames" -lt 1666 ] || [ "$frames" -gt 1734 ]; then
    report fail "$tag frame count" "$frames frames in 17 s, not 1700 ± 2 %"
  elif [ "$rowsLeft" -gt 0 ]; then
    report fail "$tag frame count" "the rising picture stopped $rowsLeft rows short of its end"
  else
    report pass "$tag frame count" "tunnel $frames frames in 17 s, the last plate reached"
  fi
}

# Known moments, "effect tick seed frame": the window must show the Linux renderer's screen-K.png
# exactly. The clock-driven effects are frozen at two readings each, the torus and the tunnel at
# two frames from their start.
moments=("bump 0 1 0" "bump 123457 1 0" "wave 777 1 0" "wave 40000 1 0" "blob 0 1 0"
  "blob 9999 1 0" "torus 0 1 0" "torus 0 1 60" "tunnel 5000 9 0" "tunnel 987654 9 120")

# The Linux renderer's screen for a moment, made once.
reference_screen() {
  local effect=$1 tick=$2 seed=$3 frame=$4 folder=$5 out
  out="$work/render-$effect-$tick-$seed-$frame"
  if [ ! -d "$out" ]; then
    "$render" "$effect" --out "$out" --assets "$folder" --tick "$tick" --seed "$seed" \
      --frames $((frame + 1)) >/dev/null
  fi
  printf '%s/screen-%04d.png' "$out" "$frame"
}

# Pixels that differ between two pictures, as compare counts them; "error" when it cannot.
differing_pixels() {
  local count
  count=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  case "$count" in
    '' | *[!0-9]*) echo error ;;
    *) echo "$count" ;;
  esac
}

check_pixels() {
  local exe=$1 tag moment shot reference count folder firstShot='' firstReference=
  tag=$(zip_tag "$exe")
  folder=$(dirname "$exe")
  if [ ! -f "$folder/window_check.exe" ]; then
    echo "SKIP $tag window pixels: no window_check.exe"
    skipped=$((skipped + 1))
    return 0
  fi
  for moment in "${moments[@]}"; do
    read -r -a fields <<<"$moment"
    shot="$work/$tag-${fields[0]}-${fields[1]}-${fields[3]}.png"
    reference=$(reference_screen "${fields[@]}" "$folder")
    if ! start_shown "$folder" "$work/pixels.log" "$folder/window_check.exe" show "${fields[@]}" \
      >"$work/result"; then
      report fail "$tag window pixels ($moment)" "$(cat "$work/result")"
      stop_pid "$exePid"
      exePid=
      continue
    fi
    # The display copies the frame every 10 ms; half a second shows it several times over.
    sleep 0.5
    import -window "$wid" "$shot" 2>/dev/null || true
    end_by_escape "$wid" >"$work/result" || {
      report fail "$tag window pixels ($moment)" "$(cat "$work/result")"
      stop_pid "$exePid"
      exePid=
      continue
    }
    count=$(differing_pixels "$shot" "$reference")
    if [ "$count" = 0 ]; then
      report pass "$tag window pixels ($moment)" "identical to the Linux renderer's screen"
      [ -n "$firstShot" ] || { firstShot=$shot && firstReference=$reference; }
    else
      report fail "$tag window pixels ($moment)" "$count pixels differ from $(basename "$reference")"
      [ -n "${ORDINEL_WINE_SHOTS:-}" ] && mkdir -p "$ORDINEL_WINE_SHOTS" &&
        cp "$shot" "$ORDINEL_WINE_SHOTS/"
    fi
  done

  # The comparison must see the faults a wrong copy to the window would make.
  [ -n "$firstShot" ] || return 0
  local wrong name
  for name in swapped upside-down quarter-doubled; do
    wrong="$work/$tag-wrong-$name.png"
    case "$name" in
      swapped) convert "$firstShot" -separate -swap 0,2 -combine "$wrong" ;;
      upside-down) convert "$firstShot" -flip "$wrong" ;;
      quarter-doubled)
        convert "$firstShot" \( +clone -crop 320x200+0+0 +repage \) -geometry +320+0 -composite \
          "$wrong"
        ;;
    esac
    count=$(differing_pixels "$wrong" "$firstReference")
    if [ "$count" != error ] && [ "$count" -gt 0 ]; then
      report pass "$tag window pixels, wrong picture ($name)" "$count pixels differ"
    else
      report fail "$tag window pixels, wrong picture ($name)" "the comparison found $count"
    fi
  done
}

# The tick count of the program's clock, read by window_check.exe in FOLDER; empty when it cannot.
read_tick() {
  (cd "$1" && wine "$1/window_check.exe" tick 2>/dev/null) | tr -d '\r' | sed -n 's/^tick //p'
}

# Whether SHOT is one of the Linux renderer's screens for EFFECT from TICK on, FRAMES frames
# (SEED for the tunnel's plasma): the pixels compared by their signature.
screen_found() {
  local shot=$1 effect=$2 tick=$3 seed=$4 frames=$5 folder=$6 out signature
  out="$work/whole-$effect-$tick-$seed-$frames"
  if [ ! -d "$out" ]; then
    "$render" "$effect" --out "$out" --assets "$folder" --tick "$tick" --seed "$seed" \
      --frames "$frames" >/dev/null 2>&1 || return 1
    identify -format '%# %f\n' "$out"/screen-*.png >"$out/signatures"
  fi
  signature=$(identify -format '%#' "$shot")
  grep -m1 "^$signature " "$out/signatures" | cut -d' ' -f2 || true
}

# The real program's whole run as a user may start it: the unpacked folder renamed "Łukasz", a
# name outside any ANSI code page, and the program started from another folder by its full path.
# Its pictures must be found (no line on standard error), the run must last the sequence's 85 s
# within 1 % and end with status 0, and one frame of each effect, taken from the window at a
# moment placed by the tick count, must be one of the Linux renderer's screens for that moment.
# An executable that skips an effect fails on its length and on that effect's frame.
check_whole_run() {
  local exe=$1 tag folder log shot effect offset before after appeared gone length moment
  local found frames seed wall uptime name status=0
  tag=$(zip_tag "$exe")
  folder="$work/$tag-whole/Łukasz"
  rm -rf "$work/$tag-whole"
  mkdir -p "$work/$tag-whole" "$work/elsewhere"
  cp -r "$(dirname "$exe")" "$folder"
  name="$tag ordinel.exe whole run (from another folder, in \"Łukasz\")"
  if [ ! -f "$folder/window_check.exe" ]; then
    echo "SKIP $name: no window_check.exe to read the clock"
    skipped=$((skipped + 1))
    return 0
  fi
  log="$work/$tag-whole.log"
  (cd "$work/elsewhere" && exec wine "$folder/ordinel.exe") >"$log" 2>&1 &
  exePid=$!
  if ! wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Ordinel$' | head -n1) ||
    [ -z "$wid" ]; then
    report fail "$name" "the window did not appear: $(tail -n 3 "$log")"
    stop_pid "$exePid"
    exePid=
    return 0
  fi
  appeared=$(date +%s%N)
  # A moment in each effect: the clock-driven three halfway, the torus and the tunnel soon after
  # their start, so that few of their frames need drawing here.
  for moment in "bump 8.5" "wave 25.5" "blob 42.5" "torus 52.5" "tunnel 68.8"; do
    read -r effect offset <<<"$moment"
    sleep "$(awk -v a="$appeared" -v o="$offset" -v now="$(date +%s%N)" \
      'BEGIN { s = o - (now - a) / 1e9; print (s > 0 ? s : 0) }')"
    # A program that has ended early has no frame left to show.
    if ! xdotool search --onlyvisible --name '^Ordinel$' >/dev/null 2>&1; then
      echo "$effect" >>"$work/$tag-whole-moments"
      continue
    fi
    before=$(read_tick "$folder")
    wall=$(date +%s)
    # A window that has gone would keep import waiting.
    timeout 10 import -window "$wid" "$work/$tag-whole-$effect.png" 2>/dev/null || true
    after=$(read_tick "$folder")
    echo "$effect $before $after $wall" >>"$work/$tag-whole-moments"
  done
  gone=
  for _ in $(seq 400); do
    if ! kill -0 "$exePid" 2>/dev/null ||
      ! xdotool search --onlyvisible --name '^Ordinel$' >/dev/null 2>&1; then
      gone=$(date +%s%N)
      break
    fi
    sleep 0.1
  done
  for _ in $(seq 100); do
    kill -0 "$exePid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$exePid" 2>/dev/null; then
    report fail "$name" "still running 10 s after its window went"
    stop_pid "$exePid"
    exePid=
    return 0
  fi
  wait "$exePid" || status=$?
  exePid=
  length=$(awk -v a="$appeared" -v g="$gone" 'BEGIN { printf "%.2f", (g - a) / 1e9 }')
  if [ "$status" -ne 0 ]; then
    report fail "$name" "exit status $status"
  elif [ -s "$log" ] && grep -q 'ordinel:' "$log"; then
    report fail "$name" "the data files were not used: $(grep 'ordinel:' "$log")"
  elif ! awk -v l="$length" 'BEGIN { exit !(l >= 84.15 && l <= 85.85) }'; then
    report fail "$name" "the window was shown for $length s, not 85 s ± 1 %"
  else
    report pass "$name" "shown for $length s, the data files found, exit 0"
  fi

  [ -n "$render" ] || return 0
  while read -r effect before after wall; do
    shot="$work/$tag-whole-$effect.png"
    found=
    if [ -z "$before" ] || [ -z "$after" ] || [ ! -s "$shot" ]; then
      report fail "$tag ordinel.exe $effect frame" "no screenshot (the window had gone) or no clock reading"
      continue
    fi
    case "$effect" in
      torus) found=$(screen_found "$shot" torus 0 1 500 "$folder") ;;
      tunnel)
        # The plasma is seeded with the calendar second of the tunnel's start and moves from the
        # whole second of uptime read as it starts, both shortly before the screenshot.
        for seed in $((wall - 1)) $((wall - 2)) "$wall" $((wall - 3)); do
          for uptime in $(seq $(((after / 1000) * 1000)) -1000 $((before - 3000))); do
            found=$(screen_found "$shot" tunnel "$uptime" "$seed" 150 "$folder")
            [ -n "$found" ] && break 2
          done
        done
        ;;
      *)
        frames=$(((after - before) / 10 + 2))
        found=$(screen_found "$shot" "$effect" "$before" 1 "$frames" "$folder")
        ;;
    esac
    if [ -n "$found" ]; then
      report pass "$tag ordinel.exe $effect frame" "the Linux renderer's $found"
    else
      report fail "$tag ordinel.exe $effect frame" "matches none of the Linux renderer's screens"
      [ -n "${ORDINEL_WINE_SHOTS:-}" ] && mkdir -p "$ORDINEL_WINE_SHOTS" &&
        cp "$shot" "$ORDINEL_WINE_SHOTS/"
    fi
  done <"$work/$tag-whole-moments"
}

if [ ${#runnable[@]} -gt 0 ]; then
  for exe in "${runnable[@]}"; do
    check_package "$exe"
    check_damaged "$exe"
    check_count "$exe"
    [ -n "$render" ] && check_pixels "$exe"
    check_whole_run "$exe"
  done
fi

if [ ${#runnable[@]} -gt 0 ] && [ -n "$frameCheck" ]; then
  for exe in "${runnable[@]}"; do
    name=$(zip_tag "$exe")/$(basename "$exe")
    check_frames "$exe" real "$(dirname "$exe")"
    check_frames "$exe" 8-bit "$(dirname "$exe")-8bit"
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
