#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, where any is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libfluidsynth-dev fluid-soundfont-gm libpng-dev
  googletest libgtest-dev libbenchmark-dev
  clang-tidy cppcheck
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils openbox wmctrl imagemagick
  ffmpeg
  libfreetype-dev fonts-dejavu-core
)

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
