// What the sequencer needs from a synthesiser: MIDI messages in, stereo samples out. Kept apart
// from any one synthesiser so that the sequencer can be driven against a recording stand-in.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

class Synthesiser {
 public:
  virtual ~Synthesiser() = default;
  // A channel message: status 0x80–0xEF with its data bytes (the second is 0 where the message
  // has only one).
  virtual void Message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
  // A system-exclusive message without its framing 0xF0 and 0xF7.
  virtual void SystemExclusive(std::span<const std::uint8_t> data) = 0;
  // Renders frames of interleaved left and right samples into samples[0 .. 2 × frames).
  virtual void Render(float* samples, int frames) = 0;
};

}  // namespace platform
