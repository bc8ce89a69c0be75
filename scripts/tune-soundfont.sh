#!/usr/bin/env bash
# tune-soundfont.sh TOOL MUSIC.mid FOLDER: the tune's own SoundFont for the native program, cut
# by the subset tool TOOL from the system's General MIDI SoundFont: FOLDER/tune.sf2, a copy of
# the tune it was cut for (FOLDER/tune.mid) and the source (FOLDER/source: its path, then its size
# in bytes and modification time in seconds). The program uses it only for that tune and that
# source as it was. Where there is no SoundFont to cut from, or it
# cannot be cut, FOLDER is removed and the program uses the system's SoundFont itself.
set -euo pipefail
tool=$1 music=$2 folder=$3
rm -rf "$folder" "$folder.part"
# The places and the order platform/audio/soundfont_search.cpp looks in; only SoundFont 2 files can be cut.
source=
for candidate in /usr/share/sounds/sf2/default-GM.sf2 /usr/share/sounds/sf3/default-GM.sf3 \
  /usr/share/sounds/sf2/FluidR3_GM.sf2 /usr/share/sounds/sf3/MuseScore_General.sf3 \
  /usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/soundfonts/default.sf2 \
  /usr/share/soundfonts/FluidR3_GM.sf2; do
  if [ -f "$candidate" ]; then
    source=$candidate
    break
  fi
done
case $source in
  '' | *.sf3)
    echo "tune-soundfont: no SoundFont 2 file to cut from; the program loads the system's" >&2
    exit 0
    ;;
esac
mkdir -p "$folder.part"
if ! "$tool" "$source" "$music" "$folder.part/tune.sf2"; then
  rm -rf "$folder.part"
  echo "tune-soundfont: the program loads $source whole" >&2
  exit 0
fi
cp "$music" "$folder.part/tune.mid"
printf '%s\n%s\n' "$source" "$(stat -L -c '%s %Y' "$source")" >"$folder.part/source"
mv "$folder.part" "$folder"
