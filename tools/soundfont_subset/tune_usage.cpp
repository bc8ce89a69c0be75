#include "tools/soundfont_subset/tune_usage.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

namespace sf2 {
namespace {

constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;

struct Channel {
  int bank = 0;
  PresetRequest preset;  // asked for at the last program change
};

PresetRequest Request(const Channel& channel, int number, int program) {
  if (number == kDrumChannel) {
    return {kDrumBank, program, true};
  }
  return {channel.bank, program, false};
}

// A General MIDI, GS or XG reset puts every channel back to its first program.
bool IsReset(std::span<const std::uint8_t> sysex) {
  const auto is = [&](std::initializer_list<int> bytes, std::initializer_list<int> ignored) {
    if (sysex.size() != bytes.size()) {
      return false;
    }
    std::size_t i = 0;
    for (const int byte : bytes) {
      bool skip = false;
      for (const int at : ignored) {
        skip = skip || static_cast<std::size_t>(at) == i;
      }
      if (!skip && sysex[i] != byte) {
        return false;
      }
      ++i;
    }
    return true;
  };
  return is({0x7E, 0, 0x09, 0x01}, {1}) || is({0x7E, 0, 0x09, 0x03}, {1}) ||
         is({0x41, 0, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41}, {1}) ||
         is({0x43, 0, 0x4C, 0x00, 0x00, 0x7E, 0x00}, {1});
}

// One event's effect on the channels, and the notes it plays.
template <typename Reset>
void Follow(const platform::MidiFile& tune, const platform::MidiEvent& event,
            std::array<Channel, 16>& channels, TuneUsage& usage, Reset reset) {
  if (event.status == 0xF0) {
    if (std::uint64_t{event.sysexOffset} + event.sysexLength <= tune.sysex.size() &&
        IsReset(std::span(tune.sysex).subspan(event.sysexOffset, event.sysexLength))) {
      reset();
    }
    return;
  }
  const int number = event.status & 0x0F;
  Channel& channel = channels[static_cast<std::size_t>(number)];
  switch (event.status & 0xF0) {
    case 0x90:
      if (event.data2 != 0) {
        usage[channel.preset].Add(event.data1, event.data2);
      }
      break;
    case 0xB0:
      // The synthesiser counts banks by the most significant byte alone and ignores the least
      // significant one (CC 32); the drum channel ignores bank select altogether.
      if (event.data1 == 0 && number != kDrumChannel) {
        channel.bank = event.data2;
      }
      break;
    case 0xC0:
      channel.preset = Request(channel, number, event.data1);
      break;
    default:
      break;
  }
}

}  // namespace

NoteSet NoteSet::Within(int keyLow, int keyHigh, int velocityLow, int velocityHigh) const {
  NoteSet inside;
  for (int key = std::max(keyLow, 0); key <= std::min(keyHigh, 127); ++key) {
    for (int velocity = std::max(velocityLow, 0); velocity <= std::min(velocityHigh, 127);
         ++velocity) {
      if (Has(key, velocity)) {
        inside.Add(key, velocity);
      }
    }
  }
  return inside;
}

TuneUsage UsageOf(const platform::MidiFile& tune) {
  std::array<Channel, 16> channels;
  const auto reset = [&] {
    for (std::size_t i = 0; i < channels.size(); ++i) {
      channels[i] = Channel{};
      channels[i].preset = Request(channels[i], static_cast<int>(i), 0);
    }
  };
  reset();
  TuneUsage usage;
  for (int play = 0; play < 2; ++play) {
    for (const platform::MidiEvent& event : tune.events) {
      Follow(tune, event, channels, usage, reset);
    }
    // Playing the tune again starts every channel on program 0 of the bank the first play left it
    // in, which may reach presets the first play did not.
    for (std::size_t i = 0; i < channels.size(); ++i) {
      channels[i].preset = Request(channels[i], static_cast<int>(i), 0);
    }
  }
  return usage;
}

}  // namespace sf2
