// What a tune asks of a General MIDI synthesiser: for each bank and program it selects, every key
// and velocity it plays there.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <tuple>

#include "platform/formats/midi_file.h"

namespace sf2 {

// A set of (key, velocity) pairs, both 0–127.
class NoteSet {
 public:
  void Add(int key, int velocity) { bits_.set(Index(key, velocity)); }
  bool Has(int key, int velocity) const { return bits_.test(Index(key, velocity)); }
  bool Empty() const { return bits_.none(); }
  NoteSet& operator|=(const NoteSet& other) {
    bits_ |= other.bits_;
    return *this;
  }
  // The notes whose key and velocity both lie in the given inclusive ranges.
  NoteSet Within(int keyLow, int keyHigh, int velocityLow, int velocityHigh) const;

 private:
  static std::size_t Index(int key, int velocity) {
    return static_cast<std::size_t>(key) * 128 + static_cast<std::size_t>(velocity);
  }
  std::bitset<128 * 128> bits_;
};

// The preset a channel asks for at a program change.
struct PresetRequest {
  int bank = 0;
  int program = 0;
  bool drums = false;  // the drum channel, whose fallback is the standard kit
  bool operator<(const PresetRequest& other) const {
    return std::tie(bank, program, drums) < std::tie(other.bank, other.program, other.drums);
  }
};

using TuneUsage = std::map<PresetRequest, NoteSet>;

// Follows the tune's bank selects and program changes channel by channel, as the synthesiser
// does: a program change picks the preset from the bank in force, bank select alone changes
// nothing, and channel 10 always takes its kits from bank 128. Before any program change a
// channel plays program 0. The tune is followed twice, as a second play of the device hears it.
TuneUsage UsageOf(const platform::MidiFile& tune);

}  // namespace sf2
