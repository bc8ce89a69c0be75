#!/usr/bin/env bash
# The Debian package as a user gets it: installed with apt-get, the command and the desktop entry's
# Exec line each started from / on an X server of this test's own, showing the demo and ending
# with status 0 on Escape, the tune played from the package's own cut of the SoundFont; then
# removed, leaving none of its files.
#   tests/deb_test.sh DEB
# Needs root (it installs the package) and removes it again however it ends. Where
# /work/apt.lock exists, apt-get runs under it, so that runs on a shared machine take turns.
set -euo pipefail

deb=$(realpath "$1")
work=$(mktemp -d)
xvfb=
program=
installed=

apt() {
  if [ -e /work/apt.lock ]; then
    flock /work/apt.lock apt-get "$@"
  else
    apt-get "$@"
  fi
}

cleanup() {
  [ "$BASHPID" = "$$" ] || return 0
  [ -n "$program" ] && kill "$program" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  if [ -n "$installed" ]; then
    apt -y -q remove ordinel >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ "$(id -u)" = 0 ] || { echo "skipped: installing a package needs root" && exit 77; }
if dpkg-query -W -f='${Status}' ordinel 2>/dev/null | grep -q 'ok installed'; then
  fail "ordinel is installed already; this test installs and removes it"
fi

# The package's own files, without the folders it shares with others.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' | grep -v '/$' >"$work/files"

installed=1
DEBIAN_FRONTEND=noninteractive apt -y -q install --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get install: $(tail -n 5 "$work/apt.log")"
while read -r file; do
  [ -e "$file" ] || fail "$file is not installed"
done <"$work/files"
[ "$(command -v ordinel)" = /usr/bin/ordinel ] || fail "ordinel is not on the PATH"
desktop-file-validate /usr/share/applications/ordinel.desktop || fail "the desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 ||
  fail "the AppStream metadata: $(cat "$work/appstream.log")"
man -l /usr/share/man/man6/ordinel.6.gz >/dev/null 2>&1 || fail "the manual page does not render"
echo "ok: installed, $(wc -l <"$work/files") files, the entry and the metadata valid"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY
# No sound device is needed: the demo plays silently without one.
export SDL_AUDIODRIVER=dummy

# Starts COMMAND from /, checks that the demo shows its first effect from the installed pictures
# and that Escape ends it with status 0; NAME names the run.
run_from_root() {
  local name=$1 command=$2 window lit status=0
  (cd / && exec sh -c "$command") 2>"$work/stderr" &
  program=$!
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Ordinel$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "${window:-}" ] || fail "$name: no window: $(cat "$work/stderr")"
  # The light circles over the relief; without its pictures the first effect is black.
  for _ in $(seq 20); do
    sleep 0.5
    import -window "$window" "$work/shot.png" 2>/dev/null || continue
    lit=$(convert "$work/shot.png" -colorspace Gray -threshold 8% -format '%[fx:int(mean*100)]' info:)
    [ "$lit" -ge 10 ] && break
  done
  [ "${lit:-0}" -ge 10 ] || fail "$name: the first effect is (nearly) black: ${lit:-0} % lit"
  [ ! -s "$work/stderr" ] || fail "$name: it said: $(cat "$work/stderr")"
  xdotool windowfocus --sync "$window" key Escape
  for _ in $(seq 100); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program" 2>/dev/null && fail "$name: still running 10 s after Escape"
  wait "$program" || status=$?
  program=
  [ "$status" = 0 ] || fail "$name: exit status $status"
  echo "ok: $name from /: the demo shown ($lit % lit), exit 0 on Escape"
}

# The program plays its tune from the SoundFont the build cut for it, never opening the system's.
own=/usr/share/ordinel/tune-soundfont/tune.sf2
[ -s "$own" ] || fail "the package has no SoundFont of the tune's own ($own)"
run_from_root "ordinel" "strace -f -qq -e trace=openat,open -o '$work/opened' ordinel"
grep -q "\"$own\"" "$work/opened" || fail "ordinel did not open $own"
if grep -E '"[^"]+\.sf[23]"' "$work/opened" | grep -v -q "\"$own\""; then
  fail "ordinel opened another SoundFont: $(grep -E '"[^"]+\.sf[23]"' "$work/opened" | grep -v "$own" | head -n 3)"
fi
echo "ok: the tune plays from $own"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/ordinel.desktop)
case "$exec_line" in
  *%*) fail "the Exec line has field codes this test does not expand: $exec_line" ;;
esac
run_from_root "the desktop entry (Exec=$exec_line)" "$exec_line"

apt -y -q remove ordinel >"$work/apt.log" 2>&1 || fail "apt-get remove: $(tail -n 5 "$work/apt.log")"
installed=
left=()
while read -r file; do
  [ -e "$file" ] && left+=("$file")
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after apt-get remove: ${left[*]}"
[ ! -e /usr/share/ordinel ] || fail "/usr/share/ordinel is left after apt-get remove"
echo "ok: apt-get remove left none of its files"
