#include "tools/make_assets/music.h"

#include "tools/make_assets/midi_writer.h"

namespace assets {

std::vector<std::uint8_t> MakeMusic() {
  std::vector<MidiTrack> tracks;
  tracks.emplace_back("Ordinel");
  return EncodeMidiFile(tracks, 480);
}

}  // namespace assets
