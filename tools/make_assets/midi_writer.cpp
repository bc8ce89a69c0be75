/*
 * Collects a track's events as finished message bytes with absolute ticks, then turns them into a
 * MIDI file. The public calls build a message and pass it to Add, directly or through Meta, so
 * they may come in any tick order. Sorting and delta times wait until Encode, which works on a
 * copy and leaves the track unchanged. EncodeMidiFile puts the file header before the encoded
 * tracks.
 */
#include "tools/make_assets/midi_writer.h"

#include <algorithm>
#include <stdexcept>

#include "platform/formats/byte_order.h"

namespace assets {
namespace {

// Splits the value into 7-bit groups, lowest first, then writes them highest first with the top
// bit set on all but the last. 480 gives groups 0x60 and 0x03, written as 0x83 0x60; 0 still gives
// one byte. Five groups hold any 32-bit value.
void PutVariable(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) {
    out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
  }
  out.push_back(groups[0]);
}

std::uint8_t Data(int value) {
  if (value < 0 || value > 127) {
    throw std::out_of_range("MIDI data byte out of range");
  }
  return static_cast<std::uint8_t>(value);
}

// The kind must have its low four bits clear for the channel: 0x90 on channel 9 gives 0x99.
std::uint8_t Status(int kind, int channel) {
  if (channel < 0 || channel > 15) {
    throw std::out_of_range("MIDI channel out of range");
  }
  return static_cast<std::uint8_t>(kind | channel);
}

}  // namespace

MidiTrack::MidiTrack(const std::string& name) {
  Meta(0, 0x03, std::vector<std::uint8_t>(name.begin(), name.end()));
}

void MidiTrack::Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes) {
  // The list's size before the push serves as the sequence number, which keeps insertion order
  // among equal ticks and orders; std::sort alone does not.
  events_.push_back({tick, order, static_cast<std::uint32_t>(events_.size()), std::move(bytes)});
}

void MidiTrack::Meta(std::uint32_t tick, std::uint8_t type, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> bytes{0xFF, type};
  PutVariable(bytes, static_cast<std::uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  Add(tick, 1, std::move(bytes));
}

void MidiTrack::Note(std::uint32_t tick, int channel, int key, int velocity, std::uint32_t length) {
  // A note-on with velocity 0 means note-off, hence the lower bound of 1.
  Add(tick, 2, {Status(0x90, channel), Data(key), Data(std::clamp(velocity, 1, 127))});
  // Order 0 releases a key before the same key restarts at that tick. The length must be at least
  // 1, or the note-off would sort ahead of its own note-on.
  Add(tick + length, 0, {Status(0x80, channel), Data(key), 64});
}

void MidiTrack::Program(std::uint32_t tick, int channel, int program) {
  Add(tick, 1, {Status(0xC0, channel), Data(program)});
}

void MidiTrack::Control(std::uint32_t tick, int channel, int controller, int value) {
  Add(tick, 1, {Status(0xB0, channel), Data(controller), Data(value)});
}

void MidiTrack::Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter) {
  // Three bytes, high first: 531563 becomes 08 1C 6B. Larger values than 0xFFFFFF do not fit.
  Meta(tick, 0x51,
       {static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
        static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
        static_cast<std::uint8_t>(microsecondsPerQuarter)});
}

void MidiTrack::TimeSignature(std::uint32_t tick, int numerator, int denominatorPower) {
  Meta(tick, 0x58, {Data(numerator), Data(denominatorPower), 24, 8});
}

void MidiTrack::Marker(std::uint32_t tick, const std::string& text) {
  Meta(tick, 0x06, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void MidiTrack::SysEx(std::uint32_t tick, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> bytes{0xF0};
  // The length counts the closing 0xF7 but not the leading 0xF0.
  PutVariable(bytes, static_cast<std::uint32_t>(body.size()));
  bytes.insert(bytes.end(), body.begin(), body.end());
  Add(tick, 1, std::move(bytes));
}

void MidiTrack::EndAt(std::uint32_t tick) {
  end_ = std::max(end_, tick);
}

std::vector<std::uint8_t> MidiTrack::Encode() const {
  std::vector<Event> sorted = events_;
  std::sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
    if (a.tick != b.tick) {
      return a.tick < b.tick;
    }
    if (a.order != b.order) {
      return a.order < b.order;
    }
    return a.sequence < b.sequence;
  });
  std::vector<std::uint8_t> body;
  std::uint32_t now = 0;
  for (const Event& e : sorted) {
    PutVariable(body, e.tick - now);
    now = e.tick;
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  // Taking the later of the two keeps the unsigned subtraction from wrapping when events run past
  // end_.
  PutVariable(body, std::max(end_, now) - now);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});

  std::vector<std::uint8_t> chunk{'M', 'T', 'r', 'k'};
  platform::AppendBe32(chunk, static_cast<std::uint32_t>(body.size()));
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

std::vector<std::uint8_t> EncodeMidiFile(const std::vector<MidiTrack>& tracks,
                                         int ticksPerQuarter) {
  // The 6 is the header's data length: format 1, then track count and ticks per quarter, two bytes
  // each.
  std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  platform::AppendBe16(out, static_cast<std::uint32_t>(tracks.size()));
  platform::AppendBe16(out, static_cast<std::uint32_t>(ticksPerQuarter));
  for (const MidiTrack& track : tracks) {
    const std::vector<std::uint8_t> chunk = track.Encode();
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

}  // namespace assets
