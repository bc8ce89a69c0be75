// Reads a standard MIDI file (formats 0 and 1, optionally wrapped in a RIFF "RMID" file) into one
// list of timed events, merged across the tracks through one tempo map. Written for damaged and
// hostile files: every length is checked against its chunk, a track that breaks off ends where the
// readable data ends, and nothing is read outside the file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

struct MidiEvent {
  double seconds = 0.0;     // from the start of the tune
  std::uint8_t status = 0;  // a channel message's status byte, or 0xF0 for system exclusive
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  // System exclusive only: the bytes between 0xF0 and the closing 0xF7, in MidiFile::sysex.
  std::uint32_t sysexOffset = 0;
  std::uint32_t sysexLength = 0;

  bool operator==(const MidiEvent&) const = default;
};

struct MidiFile {
  std::vector<MidiEvent> events;  // in the order they are played
  double length = 0.0;  // seconds until the last event or the last end of track, whichever is later
  std::vector<std::uint8_t> sysex;
  int format = 0;
  int tracks = 0;  // track chunks read
  // True where the file was cut short or broken and only what came before the damage was kept.
  bool damaged = false;

  bool operator==(const MidiFile&) const = default;
};

// Files above this size are refused rather than read into memory.
constexpr std::size_t kMaxMidiFileBytes = 8u << 20;

// Empty where the data holds no readable track: not a MIDI file, format 2, a bad time division or
// no track chunk at all.
std::optional<MidiFile> ReadMidi(std::span<const std::uint8_t> file);
std::optional<MidiFile> ReadMidiFile(const char* path);

}  // namespace platform
