// One mono sample as an Ogg Vorbis stream of its own, as compressed SoundFonts hold their samples.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sf2 {

// The stream of 16-bit little-endian points at a sample rate, encoded at a Vorbis quality from
// -0.1 to 1.0; decoded, it has exactly as many points. Empty where the encoder refuses the rate.
// The serial number tells the stream apart from the others in one file; the bytes depend only on
// the points, the rate, the quality and the serial number.
std::optional<std::vector<std::uint8_t>> EncodeVorbis(std::span<const std::uint8_t> points,
                                                      std::uint32_t sampleRate, float quality,
                                                      int serial);

}  // namespace sf2
