#!/usr/bin/env bash
# Installs 32-bit Wine beside the 64-bit one, for running the 32-bit Windows executable. It needs
# the i386 architecture, and its libraries must share versions with the installed 64-bit ones, so
# apt may upgrade some of those; it must never remove one, so that the Linux build keeps what it
# needs. Where it would, 32-bit Wine is left out and its test is skipped.
set -uo pipefail

dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed' && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
echo "Installing: wine32:i386"
if ! "${sudo[@]}" apt-get update -q ||
  ! "${sudo[@]}" apt-get install -y -q --no-install-recommends --no-remove wine32:i386; then
  echo "32-bit Wine not installed; the 32-bit executable will not be run" >&2
fi
exit 0
