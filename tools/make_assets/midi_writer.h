// Standard MIDI file writing: tracks of timed events, encoded as format 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

class MidiTrack {
 public:
  explicit MidiTrack(const std::string& name);

  void Note(std::uint32_t tick, int channel, int key, int velocity, std::uint32_t length);
  void Program(std::uint32_t tick, int channel, int program);
  void Control(std::uint32_t tick, int channel, int controller, int value);
  void Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter);
  void TimeSignature(std::uint32_t tick, int numerator, int denominatorPower);
  void Marker(std::uint32_t tick, const std::string& text);
  // A system-exclusive message; `body` follows the 0xF0 and ends with 0xF7.
  void SysEx(std::uint32_t tick, const std::vector<std::uint8_t>& body);
  // The end-of-track event goes no earlier than this.
  void EndAt(std::uint32_t tick);

  // The track chunk: header, delta-timed events, end of track.
  std::vector<std::uint8_t> Encode() const;

 private:
  struct Event {
    std::uint32_t tick;
    int order;  // at one tick: note-offs, then settings, then note-ons
    std::uint32_t sequence;
    std::vector<std::uint8_t> bytes;
  };
  void Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes);
  void Meta(std::uint32_t tick, std::uint8_t type, const std::vector<std::uint8_t>& data);

  std::vector<Event> events_;
  std::uint32_t end_ = 0;
};

std::vector<std::uint8_t> EncodeMidiFile(const std::vector<MidiTrack>& tracks, int ticksPerQuarter);

}  // namespace assets
