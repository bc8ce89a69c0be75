// Builds standard MIDI files byte by byte, for tests and benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/formats/byte_order.h"

namespace midi_builder {

using Bytes = std::vector<std::uint8_t>;

inline void Append(Bytes& to, const Bytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Groups of seven bits are collected lowest first, then turned round, so every byte but the last
// carries the continuation bit: 200 gives 0x48, then 0x81, and comes out as 81 48. Zero still
// gives one byte, 00.
inline Bytes Quantity(std::uint32_t value) {
  Bytes reversed{static_cast<std::uint8_t>(value & 0x7F)};
  while ((value >>= 7) != 0) {
    reversed.push_back(static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  }
  return Bytes(reversed.rbegin(), reversed.rend());
}

inline Bytes BigEndian(std::uint32_t value, int bytes) {
  Bytes out;
  platform::AppendBe(out, value, bytes);
  return out;
}

// A track's events; each call appends one event after a delta time in ticks.
struct Track {
  Bytes bytes;

  // The message goes in as it stands, status byte included; nothing is dropped for running status.
  Track& Event(std::uint32_t delta, std::initializer_list<std::uint8_t> message) {
    Append(bytes, Quantity(delta));
    bytes.insert(bytes.end(), message);
    return *this;
  }
  // The length counts the data alone, without the 0xFF and the type.
  Track& Meta(std::uint32_t delta, std::uint8_t type, const Bytes& data) {
    Append(bytes, Quantity(delta));
    bytes.push_back(0xFF);
    bytes.push_back(type);
    Append(bytes, Quantity(static_cast<std::uint32_t>(data.size())));
    Append(bytes, data);
    return *this;
  }
  // The tempo takes three bytes, so 500000 is written as FF 51 03 07 A1 20.
  Track& Tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
    return Meta(delta, 0x51, BigEndian(microsecondsPerQuarter, 3));
  }
  Track& SysEx(std::uint32_t delta, const Bytes& data) {  // data without 0xF0, ending in 0xF7
    Append(bytes, Quantity(delta));
    bytes.push_back(0xF0);
    // The closing 0xF7 is part of data and so is counted in the length.
    Append(bytes, Quantity(static_cast<std::uint32_t>(data.size())));
    Append(bytes, data);
    return *this;
  }
  // File does not add this event, so a track built without it has no end marker.
  Track& End(std::uint32_t delta = 0) { return Meta(delta, 0x2F, {}); }
};

// The id needs at least four characters, of which four are read. The size leaves out the eight
// bytes of id and size.
inline Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  Append(out, BigEndian(static_cast<std::uint32_t>(body.size()), 4));
  Append(out, body);
  return out;
}

// The track count is written as given, so it can differ from the chunks that follow. Any extra
// bytes lengthen the header beyond its usual six, and the chunk size includes them.
inline Bytes Header(int format, int tracks, std::uint16_t division, const Bytes& extra = {}) {
  Bytes body = BigEndian(static_cast<std::uint32_t>(format), 2);
  Append(body, BigEndian(static_cast<std::uint32_t>(tracks), 2));
  Append(body, BigEndian(division, 2));
  Append(body, extra);
  return Chunk("MThd", body);
}

inline Bytes File(int format, std::uint16_t division, std::initializer_list<Track> tracks) {
  Bytes out = Header(format, static_cast<int>(tracks.size()), division);
  for (const Track& track : tracks) {
    Append(out, Chunk("MTrk", track.bytes));
  }
  return out;
}

// The file inside a RIFF "RMID" wrapper, behind an odd-sized chunk that must be padded over.
inline Bytes Rmid(const Bytes& file) {
  auto little = [](std::uint32_t value) {
    return Bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  };
  Bytes body{'R', 'M', 'I', 'D', 'I', 'N', 'F', 'O'};
  // The size says 3 although four bytes follow, since RIFF leaves the padding byte out of it.
  Append(body, little(3));
  Append(body, {1, 2, 3, 0});
  Append(body, {'d', 'a', 't', 'a'});
  Append(body, little(static_cast<std::uint32_t>(file.size())));
  Append(body, file);
  Bytes out{'R', 'I', 'F', 'F'};
  Append(out, little(static_cast<std::uint32_t>(body.size())));
  Append(out, body);
  return out;
}

inline bool Write(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed first, even after a short write, and a close that fails counts as a failed
  // write.
  return std::fclose(file) == 0 && written;
}

}  // namespace midi_builder
