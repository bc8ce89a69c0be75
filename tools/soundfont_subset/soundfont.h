// A SoundFont 2 file read into its parts: the INFO chunks as they stand, the sample data as views
// into the file's bytes, and the preset, instrument and sample records (each list ending with its
// terminal record). Written for damaged and hostile files: every chunk size is checked against
// its parent, every record list against its record size, and every index between the lists
// against the list it points into, so that code using a read SoundFont needs no checks of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sf2 {

// Generator numbers the subset writer looks at.
constexpr std::uint16_t kInstrumentGenerator = 41;
constexpr std::uint16_t kKeyRangeGenerator = 43;
constexpr std::uint16_t kVelocityRangeGenerator = 44;
constexpr std::uint16_t kSampleGenerator = 53;

// Sample type bits: linked stereo halves, and samples held in a ROM rather than in the file.
constexpr std::uint16_t kRightSample = 2;
constexpr std::uint16_t kLeftSample = 4;
constexpr std::uint16_t kLinkedSample = 8;
constexpr std::uint16_t kRomSample = 0x8000;

using Name = std::array<char, 20>;

struct InfoChunk {
  std::array<char, 4> id{};
  std::vector<std::uint8_t> data;
};

struct PresetHeader {
  Name name{};
  std::uint16_t preset = 0;
  std::uint16_t bank = 0;
  std::uint16_t bag = 0;  // the preset's first zone
  std::uint32_t library = 0;
  std::uint32_t genre = 0;
  std::uint32_t morphology = 0;
};

struct InstrumentHeader {
  Name name{};
  std::uint16_t bag = 0;
};

// A zone: where its generators and modulators start.
struct Bag {
  std::uint16_t generator = 0;
  std::uint16_t modulator = 0;
};

struct Generator {
  std::uint16_t oper = 0;
  std::uint16_t amount = 0;  // a range keeps its low end in the low byte
};

struct Modulator {
  std::array<std::uint8_t, 10> bytes{};  // copied as they stand
};

struct SampleHeader {
  Name name{};
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;
  std::uint32_t sampleRate = 0;
  std::uint8_t originalPitch = 0;
  std::int8_t pitchCorrection = 0;
  std::uint16_t link = 0;
  std::uint16_t type = 0;
};

// One level of the hierarchy: headers whose zones are bags, each with generators and modulators.
// Header i owns the bags [bag(i), bag(i + 1)); bag j owns [generator(j), generator(j + 1)) and the
// same for modulators. The last header and the last bag are the terminal records.
template <typename Header>
struct Level {
  std::vector<Header> headers;
  std::vector<Bag> bags;
  std::vector<Modulator> modulators;
  std::vector<Generator> generators;

  std::size_t Count() const { return headers.size() - 1; }
  std::size_t FirstBag(std::size_t header) const { return headers[header].bag; }
  std::size_t EndBag(std::size_t header) const { return headers[header + 1].bag; }
  std::span<const Generator> Generators(std::size_t bag) const {
    return std::span(generators)
        .subspan(bags[bag].generator, bags[bag + 1].generator - bags[bag].generator);
  }
  std::span<const Modulator> Modulators(std::size_t bag) const {
    return std::span(modulators)
        .subspan(bags[bag].modulator, bags[bag + 1].modulator - bags[bag].modulator);
  }
};

struct SoundFont {
  std::vector<InfoChunk> info;
  std::span<const std::uint8_t> smpl;  // 16-bit little-endian points
  std::span<const std::uint8_t> sm24;  // empty, or one byte a point
  Level<PresetHeader> presets;
  Level<InstrumentHeader> instruments;
  std::vector<SampleHeader> samples;  // the last one is the terminal record

  std::size_t SampleCount() const { return samples.size() - 1; }
  std::size_t Points() const { return smpl.size() / 2; }
};

// Reads a SoundFont from the bytes of its file; the sample data stays a view into them. Empty,
// with the reason in error, where the bytes are not a SoundFont or are damaged.
std::optional<SoundFont> ReadSoundFont(std::span<const std::uint8_t> file, std::string& error);

}  // namespace sf2
