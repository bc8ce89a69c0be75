// Multi-byte fields of the file formats: reads from bytes the caller has checked are there, and
// appends to a growing byte vector. Little-endian for bitmaps and SoundFonts, big-endian for MIDI.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

constexpr std::uint16_t LoadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr std::uint32_t LoadLe24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16;
}

constexpr std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::uint16_t LoadBe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

constexpr std::uint32_t LoadBe24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

constexpr std::uint32_t LoadBe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The low count bytes of value, lowest first.
inline void AppendLe(std::vector<std::uint8_t>& out, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// The low count bytes of value, highest first.
inline void AppendBe(std::vector<std::uint8_t>& out, std::uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

inline void AppendLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  AppendLe(out, value, 2);
}
inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  AppendLe(out, value, 4);
}
inline void AppendBe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  AppendBe(out, value, 2);
}
inline void AppendBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  AppendBe(out, value, 4);
}

}  // namespace platform
