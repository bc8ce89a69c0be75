// Any bytes as a MIDI file: read, then sequenced into a synthesiser that only records what it
// receives, for at most three minutes of tune time at a low sample rate, then stopped and started
// again, so that an input takes well under a millisecond. The events must come in playing order,
// every message must be a channel message with data bytes below 0x80, and every system-exclusive
// message must lie inside the file's store.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/audio/sequencer.h"
#include "platform/audio/synthesiser.h"
#include "platform/formats/midi_file.h"

namespace {

constexpr int kSampleRate = 250;
constexpr std::uint64_t kMaxFrames = 3 * 60 * kSampleRate;
constexpr int kBlock = 1024;

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

class RecordingSynthesiser : public platform::Synthesiser {
 public:
  void Message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
    Require(status >= 0x80 && status <= 0xEF && data1 < 0x80 && data2 < 0x80);
    ++messages;
  }
  void SystemExclusive(std::span<const std::uint8_t> data) override {
    unsigned sum = 0;
    for (const std::uint8_t byte : data) {
      sum += byte;
    }
    checksum += sum;
  }
  void Render(float* samples, int frames) override {
    for (int i = 0; i < 2 * frames; ++i) {
      samples[i] = 0.0f;
    }
  }

  std::uint64_t messages = 0;
  unsigned checksum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<platform::MidiFile> file = platform::ReadMidi(std::span(data, size));
  if (!file) {
    return 0;
  }
  Require(std::isfinite(file->length) && file->length >= 0.0);
  double previous = 0.0;
  for (const platform::MidiEvent& event : file->events) {
    Require(std::isfinite(event.seconds) && event.seconds >= previous);
    Require(event.seconds <= file->length);
    previous = event.seconds;
    if (event.status == 0xF0) {
      Require(std::uint64_t{event.sysexOffset} + event.sysexLength <= file->sysex.size());
    }
  }

  RecordingSynthesiser synthesiser;
  platform::Sequencer sequencer(*file, synthesiser, kSampleRate);
  sequencer.Play();
  std::vector<float> samples(2 * kBlock);
  while (sequencer.Position() < kMaxFrames) {
    if (sequencer.Render(samples.data(), kBlock)) {
      break;
    }
  }
  // Stopped, then started over from the beginning, as a second play of the device would.
  sequencer.Stop();
  sequencer.Play();
  sequencer.Render(samples.data(), kBlock);
  volatile unsigned sink = synthesiser.checksum + static_cast<unsigned>(synthesiser.messages);
  (void)sink;
  return 0;
}
