#!/usr/bin/env bash
# Packs each Windows build into OUT/ordinel-<build suffix>.zip: one folder "ordinel" holding
# ordinel.exe and whichever of the data files exist in assets/, since the program opens them from
# its current folder, which is the program's own when it is started by a double-click; with them
# README.txt, LICENSE.txt and, in NOTICES/, the licences of the runtime libraries linked into the
# executable, taken from the Debian packages that provide them. The build's check programs go in
# OUT/ordinel-<build suffix>-checks.zip, the same folder to unpack over the first, for the Wine
# test only.
# Usage: scripts/windows-dist.sh OUT BUILD_DIR...
set -euo pipefail
cd "$(dirname "$0")/.."

out=$1
shift
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The data files as the build lists them, in CMakeLists.txt.
read -r -a names <<<"$(sed -n 's/^set(ORDINEL_DATA_FILES \(.*\))$/\1/p' CMakeLists.txt)"
if [ ${#names[@]} -eq 0 ]; then
  echo "error: CMakeLists.txt lists no ORDINEL_DATA_FILES" >&2
  exit 1
fi
data=()
for name in "${names[@]}"; do
  if [ -f "assets/$name" ]; then
    data+=("assets/$name")
  else
    echo "warning: assets/$name is missing; the zip goes without it" >&2
  fi
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# Text files as Windows editors expect them, with CR LF line ends.
text() {
  sed 's/\r*$/\r/' "$1" >"$2"
}

# The MinGW-w64 copyright file covers its C runtime and winpthreads; GCC's covers libstdc++ and
# libgcc with the runtime library exception.
triple_of() {
  case "$(od -An -tx2 -j"$(($(od -An -tu4 -j60 -N4 "$1" | tr -d ' ') + 4))" -N2 "$1" | tr -d ' ')" in
    014c) echo i686 ;;
    8664) echo x86-64 ;;
  esac
}

for build in "$@"; do
  name="ordinel-${build#build-}"
  zip="$out/$name.zip"
  checks="$out/$name-checks.zip"
  arch=$(triple_of "$build/ordinel.exe")
  runtime=/usr/share/doc/mingw-w64-$arch-dev/copyright
  compiler=/usr/share/doc/gcc-mingw-w64-base/copyright
  for notice in "$runtime" "$compiler"; do
    if [ ! -f "$notice" ]; then
      echo "error: $notice is missing; install the MinGW-w64 packages (make windows)" >&2
      exit 1
    fi
  done

  rm -rf "$stage/ordinel" "$zip" "$checks"
  mkdir -p "$stage/ordinel/NOTICES"
  cp "$build/ordinel.exe" "${data[@]}" "$stage/ordinel/"
  text docs/windows-readme.txt "$stage/ordinel/README.txt"
  text LICENSE "$stage/ordinel/LICENSE.txt"
  text "$runtime" "$stage/ordinel/NOTICES/mingw-w64.txt"
  text "$compiler" "$stage/ordinel/NOTICES/gcc-runtime.txt"
  (cd "$stage" && cmake -E tar cf "$zip" --format=zip ordinel)
  echo "$zip"

  rm -rf "$stage/ordinel"
  mkdir "$stage/ordinel"
  for program in frame_check.exe window_check.exe; do
    [ -f "$build/$program" ] && cp "$build/$program" "$stage/ordinel/"
  done
  (cd "$stage" && cmake -E tar cf "$checks" --format=zip ordinel)
  echo "$checks"
done
