#!/usr/bin/env bash
# Makes OUT/ordinel_VERSION_ARCH.deb: a Release build installed under /usr into a staging tree
# (cmake --install, stripped; the tune's own SoundFont with the data files), with the manual page and the changelog compressed as Debian wants
# them, Depends from the shared libraries the program links (dpkg-shlibdeps) plus a General MIDI
# SoundFont, and Recommends the libdecor plugin that draws the title bar of a native Wayland
# window. The version is the project's own, from CMakeLists.txt. The program goes in /usr/bin,
# on every user's PATH (root's has no /usr/games), so the section is misc rather than games.
# Usage: scripts/make-deb.sh [OUT] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-out}
build=${2:-build-deb}
mkdir -p "$out"

# Debian's hardening flags, all of them, as a package build would set them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DORDINEL_TESTS=OFF -DORDINEL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ordinel tune-soundfont

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$out/ordinel_${version}_${arch}.deb"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root="$stage/root"
DESTDIR="$root" cmake --install "$build" --strip >/dev/null

doc="$root/usr/share/doc/ordinel"
gzip -9n "$root/usr/share/man/man6/ordinel.6"
{
  echo "ordinel ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- The Ordinel developers <developers@ordinel.example>  $(date -R -d @"${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")"
} | gzip -9n >"$doc/changelog.gz"

# dpkg-shlibdeps reads the package's name from a control file in a source-like tree.
mkdir -p "$stage/debian"
printf 'Source: ordinel\n\nPackage: ordinel\nArchitecture: any\n' >"$stage/debian/control"
shlibs=$(cd "$stage" && dpkg-shlibdeps -O -eroot/usr/bin/ordinel 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "error: dpkg-shlibdeps found no libraries" >&2 && exit 1; }

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
cat >"$root/DEBIAN/control" <<CONTROL
Package: ordinel
Version: $version
Architecture: $arch
Maintainer: The Ordinel developers <developers@ordinel.example>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $shlibs, fluid-soundfont-gm | sf2-soundfont-gm
Recommends: libdecor-0-plugin-1-cairo
Section: misc
Priority: optional
Description: self-running real-time graphics demo with music
 Ordinel is a demo in the demoscene style: it opens one window, starts its
 tune and shows five effects, 17 seconds each - a light over a bump-mapped
 relief, a twisting bar seen through a picture stencil, five glowing blobs, a
 flat-shaded tumbling torus over green noise and a plasma tunnel with the
 credits rising over it - drawn at 320x200, dithered to 216 colours and shown
 doubled. Escape or the close box ends it.
CONTROL

dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
