#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, where any is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libfluidsynth-dev fluid-soundfont-gm libpng-dev libvorbis-dev
  googletest libgtest-dev libbenchmark-dev
  clang-tidy cppcheck
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils openbox wmctrl imagemagick
  weston xwayland pulseaudio pulseaudio-utils
  # The window's decorations on Wayland, as a desktop has them; without it the library says so.
  libdecor-0-plugin-1-cairo
  ffmpeg
  libfreetype-dev fonts-dejavu-core
  libebur128-dev
  # The X server's record of a window's updates, for the benchmark of the Windows build under Wine.
  libxdamage-dev
)

# Named lists replace the one above: `windows` has the cross-compilers for the Windows
# executables (only their posix-threads variant, the one the toolchain files use), `wine` what
# runs them in the tests, 32-bit Wine included where it fits, `web` the browser build and its tests,
# `deb` what makes the Debian package and checks it.
if [ $# -gt 0 ]; then
  packages=()
  for extra in "$@"; do
    case "$extra" in
      web)
        packages+=(cmake make emscripten chromium nodejs zip python3 imagemagick)
        # The other engines the page is tested in, and the X server and sound server they use.
        packages+=(firefox-esr webkit2gtk-driver xvfb pulseaudio pulseaudio-utils)
        # Debian's npm goes with Debian's Node.js; another Node.js brings its own.
        if ! dpkg-query -W -f='${Version}' nodejs 2>/dev/null | grep -q nodesource; then
          packages+=(npm)
        fi
        ;;
      windows) packages+=(cmake make g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix) ;;
      deb)
        packages+=(dpkg-dev lintian desktop-file-utils appstream man-db xvfb xdotool imagemagick strace)
        ;;
      wine)
        packages+=(wine wine64 xvfb xdotool x11-utils openbox wmctrl imagemagick unzip binutils)
        wine32=yes
        ;;
      *)
        echo "unknown package list: $extra" >&2
        exit 2
        ;;
    esac
  done
  if [ -n "${wine32:-}" ]; then
    "$(dirname "$0")/install-wine32.sh"
  fi
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
