#include "tools/soundfont_subset/soundfont_writer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/formats/byte_order.h"
#include "tools/soundfont_subset/vorbis_encoder.h"

namespace sf2 {
namespace {

constexpr std::size_t kMaxComment = 65536;
// A chunk's size is 32 bits, the RIFF chunk's included, which holds the whole file.
constexpr std::uint64_t kMaxChunkSize = 0xFFFFFFFF;
// What the INFO and pdta lists of one subset may take at most: the records are 16-bit numbered.
constexpr std::uint64_t kRoomForRecords = std::uint64_t{1} << 26;
constexpr std::string_view kSubsetNote =
    "This file is a subset, written by ordinel-soundfont-subset: only the presets, instruments "
    "and samples one tune plays are kept, unchanged. The licence of the whole SoundFont applies.";
constexpr std::string_view kCompressedNote =
    "This file is a subset, written by ordinel-soundfont-subset: only the presets, instruments "
    "and samples one tune plays are kept, the samples compressed as Ogg Vorbis. The licence of "
    "the whole SoundFont applies.";
constexpr std::uint16_t kVorbisSample = 0x10;
constexpr std::size_t kShortestStream = 4096;
constexpr std::size_t kStreamTail = 2048;

class Output {
 public:
  void Word(std::uint16_t value) { platform::AppendLe16(bytes, value); }
  void DoubleWord(std::uint32_t value) { platform::AppendLe32(bytes, value); }
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  void Id(const char* id) { Bytes(id, 4); }

  // Starts a chunk whose size is filled in by End.
  std::size_t Begin(const char* id) {
    Id(id);
    const std::size_t at = bytes.size();
    DoubleWord(0);
    return at;
  }
  void End(std::size_t at) {
    const std::size_t size = bytes.size() - at - 4;
    tooLarge = tooLarge || size > kMaxChunkSize;
    for (std::size_t i = 0; i < 4; ++i) {
      bytes[at + i] = static_cast<std::uint8_t>(size >> (8 * i) & 0xFF);
    }
    if (size % 2 != 0) {
      bytes.push_back(0);
    }
  }
  void Chunk(const char* id, std::span<const std::uint8_t> data) {
    const std::size_t at = Begin(id);
    Bytes(data.data(), data.size());
    End(at);
  }

  std::vector<std::uint8_t> bytes;
  bool tooLarge = false;  // a chunk whose size its 32 bits cannot hold
};

std::uint16_t Index(std::size_t index) {
  return static_cast<std::uint16_t>(index);
}

// New numbers for the kept records, in their order; the terminal record's number is the count.
std::vector<std::size_t> Renumber(const std::vector<bool>& kept) {
  std::vector<std::size_t> numbers(kept.size() + 1);
  std::size_t next = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    numbers[i] = next;
    next += kept[i] ? 1 : 0;
  }
  numbers[kept.size()] = next;
  return numbers;
}

std::vector<std::uint8_t> Comment(const SoundFont& font, std::string_view note) {
  std::string text;
  for (const InfoChunk& chunk : font.info) {
    if (std::memcmp(chunk.id.data(), "ICMT", 4) == 0) {
      text.assign(chunk.data.begin(), std::find(chunk.data.begin(), chunk.data.end(), 0));
    }
  }
  const std::size_t room = kMaxComment - note.size() - 3;
  text.resize(std::min(text.size(), room));
  if (!text.empty()) {
    text += "\n\n";
  }
  text += note;
  // Zero-terminated and of even size, as readers of the format expect of every text.
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.resize(data.size() + 2 - data.size() % 2, 0);
  return data;
}

void WriteInfo(const SoundFont& font, const SampleCoding& coding, Output& out) {
  const std::size_t list = out.Begin("LIST");
  out.Id("INFO");
  const std::vector<std::uint8_t> comment =
      Comment(font, coding.vorbis ? kCompressedNote : kSubsetNote);
  bool commented = false;
  for (const InfoChunk& chunk : font.info) {
    const bool isComment = std::memcmp(chunk.id.data(), "ICMT", 4) == 0;
    const bool isSoftware = std::memcmp(chunk.id.data(), "ISFT", 4) == 0;
    const bool isVersion = std::memcmp(chunk.id.data(), "ifil", 4) == 0;
    if ((isComment || isSoftware) && !commented) {
      out.Chunk("ICMT", comment);
      commented = true;
    }
    if (isVersion && coding.vorbis && chunk.data.size() >= 2) {
      std::vector<std::uint8_t> version = chunk.data;
      version[0] = 3;
      version[1] = 0;
      out.Chunk("ifil", version);
    } else if (!isComment) {
      out.Chunk(std::string(chunk.id.data(), 4).c_str(), chunk.data);
    }
  }
  if (!commented) {
    out.Chunk("ICMT", comment);
  }
  out.End(list);
}

// The range of points a sample's offsets cover, the lowest clamped to the data.
struct Span {
  std::uint64_t low;
  std::uint64_t high;
};

Span SampleSpan(const SampleHeader& header, std::uint64_t points) {
  return {std::min<std::uint64_t>(
              points, std::min({header.start, header.end, header.loopStart, header.loopEnd})),
          std::max({header.start, header.end, header.loopStart, header.loopEnd})};
}

// The points the kept samples take in the subset. Samples that share their data in the source get
// a copy each, so the subset can be larger than its source.
std::uint64_t KeptPoints(const SoundFont& font, const SubsetChoice& choice) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < font.SampleCount(); ++i) {
    if (choice.samples[i] && (font.samples[i].type & kRomSample) == 0) {
      const Span span = SampleSpan(font.samples[i], font.Points());
      total += span.high - span.low + kSamplePadding;
    }
  }
  return total;
}

// Copies the data of each kept sample, from the first to the last of its offsets and the padding
// after them, and moves the sample's offsets to the copy. ROM samples have no data in the file.
bool WriteSampleData(const SoundFont& font, const SubsetChoice& choice,
                     std::vector<SampleHeader>& samples, Output& out, std::string& error) {
  // Checked before anything is copied: the sample data alone must leave its chunk's 32-bit size
  // room for the rest of the file.
  const std::uint64_t kept = KeptPoints(font, choice);
  const std::uint64_t bytesPerPoint = font.sm24.empty() ? 2 : 3;
  if (kept > (kMaxChunkSize - kRoomForRecords) / bytesPerPoint) {
    error = "the samples kept do not fit in one SoundFont (4 GB)";
    return false;
  }
  std::vector<std::uint8_t> smpl;
  std::vector<std::uint8_t> sm24;
  const std::uint64_t points = font.Points();
  for (std::size_t i = 0; i < font.SampleCount(); ++i) {
    if (!choice.samples[i]) {
      continue;
    }
    SampleHeader header = font.samples[i];
    if ((header.type & kRomSample) == 0) {
      const Span span = SampleSpan(header, points);
      const std::uint64_t low = span.low;
      const std::uint64_t high = span.high;
      if (high > points) {
        error = "a sample lies outside the sample data";
        return false;
      }
      const std::uint64_t copyEnd = std::min<std::uint64_t>(high + kSamplePadding, points);
      const std::uint64_t base = smpl.size() / 2;
      const std::uint64_t newEnd = base + (high - low) + kSamplePadding;
      const auto from = static_cast<std::size_t>(low);
      const auto count = static_cast<std::size_t>(copyEnd - low);
      smpl.insert(smpl.end(), font.smpl.begin() + static_cast<std::ptrdiff_t>(2 * from),
                  font.smpl.begin() + static_cast<std::ptrdiff_t>(2 * (from + count)));
      if (!font.sm24.empty()) {
        sm24.insert(sm24.end(), font.sm24.begin() + static_cast<std::ptrdiff_t>(from),
                    font.sm24.begin() + static_cast<std::ptrdiff_t>(from + count));
      }
      // Where the source ends too soon after the sample, the silence it should have is added.
      const auto total = static_cast<std::size_t>(newEnd);
      smpl.resize(2 * total, 0);
      if (!font.sm24.empty()) {
        sm24.resize(total, 0);
      }
      const auto move = [&](std::uint32_t offset) {
        return static_cast<std::uint32_t>(base + (offset - low));
      };
      header.start = move(header.start);
      header.end = move(header.end);
      header.loopStart = move(header.loopStart);
      header.loopEnd = move(header.loopEnd);
    }
    samples.push_back(header);
  }

  const std::size_t list = out.Begin("LIST");
  out.Id("sdta");
  out.Chunk("smpl", smpl);
  if (!font.sm24.empty()) {
    out.Chunk("sm24", sm24);
  }
  out.End(list);
  return true;
}

// Compresses each kept sample, from its start to its end, to an Ogg Vorbis stream of its own and
// points the sample at the stream's bytes; the loop points are counted from the sample's start.
// Every stream ends in kStreamTail points of silence past the sample's own: some browsers'
// decoders drop up to a block at the end of a stream, and then they drop only silence.
// A sample shorter than kShortestStream stays as it is (some decoders refuse a stream of a few
// points, and its headers alone would outweigh it): its points at an even offset, with the
// padding after them, its offsets in points as in a SoundFont 2.
bool WriteVorbisData(const SoundFont& font, const SubsetChoice& choice, float quality,
                     std::vector<SampleHeader>& samples, Output& out, std::string& error) {
  std::vector<std::uint8_t> smpl;
  const std::uint64_t points = font.Points();
  for (std::size_t i = 0; i < font.SampleCount(); ++i) {
    if (!choice.samples[i]) {
      continue;
    }
    SampleHeader header = font.samples[i];
    if ((header.type & kRomSample) == 0) {
      if (header.end > points || header.start > header.end) {
        error = "a sample lies outside the sample data";
        return false;
      }
      const std::size_t length = header.end - header.start;
      const std::span<const std::uint8_t> data =
          font.smpl.subspan(2 * std::size_t{header.start}, 2 * length);
      const auto within = [&](std::uint32_t offset) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(
            std::int64_t{offset} - header.start, 0, static_cast<std::int64_t>(length)));
      };
      header.loopStart = within(header.loopStart);
      header.loopEnd = within(header.loopEnd);
      std::vector<std::uint8_t> stream;
      if (length < kShortestStream) {
        smpl.resize(smpl.size() + smpl.size() % 2, 0);
        const auto base = static_cast<std::uint32_t>(smpl.size() / 2);
        header.start = base;
        header.end = base + static_cast<std::uint32_t>(length);
        header.loopStart += base;
        header.loopEnd += base;
        stream.assign(data.begin(), data.end());
        stream.resize(stream.size() + 2 * kSamplePadding, 0);
      } else {
        std::vector<std::uint8_t> withTail(data.begin(), data.end());
        withTail.resize(withTail.size() + 2 * kStreamTail, 0);
        std::optional<std::vector<std::uint8_t>> encoded =
            EncodeVorbis(withTail, header.sampleRate, quality, static_cast<int>(i));
        if (!encoded) {
          error = "a sample's rate of " + std::to_string(header.sampleRate) +
                  " Hz cannot be compressed";
          return false;
        }
        stream = std::move(*encoded);
        header.start = static_cast<std::uint32_t>(smpl.size());
        header.end = static_cast<std::uint32_t>(smpl.size() + stream.size());
        header.type |= kVorbisSample;
      }
      if (smpl.size() + stream.size() > kMaxChunkSize - kRoomForRecords) {
        error = "the samples kept do not fit in one SoundFont (4 GB)";
        return false;
      }
      smpl.insert(smpl.end(), stream.begin(), stream.end());
    }
    samples.push_back(header);
  }
  // Readers take the data of samples kept as they stand in whole points.
  smpl.resize(smpl.size() + smpl.size() % 2, 0);
  const std::size_t list = out.Begin("LIST");
  out.Id("sdta");
  out.Chunk("smpl", smpl);
  out.End(list);
  return true;
}

void WriteName(const Name& name, Output& out) {
  out.Bytes(name.data(), name.size());
}

void WriteBags(const std::vector<Bag>& bags, Output& out, const char* id) {
  const std::size_t at = out.Begin(id);
  for (const Bag& bag : bags) {
    out.Word(bag.generator);
    out.Word(bag.modulator);
  }
  out.End(at);
}

void WriteGenerators(const std::vector<Generator>& generators, Output& out, const char* id) {
  const std::size_t at = out.Begin(id);
  for (const Generator& generator : generators) {
    out.Word(generator.oper);
    out.Word(generator.amount);
  }
  out.End(at);
}

void WriteModulators(const std::vector<Modulator>& modulators, Output& out, const char* id) {
  const std::size_t at = out.Begin(id);
  for (const Modulator& modulator : modulators) {
    out.Bytes(modulator.bytes.data(), modulator.bytes.size());
  }
  out.End(at);
}

// One level's kept headers with their kept zones, the zones' generators and modulators copied,
// and the generator naming the level below renumbered. Terminal records close every list.
template <typename Header>
Level<Header> KeptLevel(const Level<Header>& level, const std::vector<bool>& headers,
                        const std::vector<bool>& zones, std::uint16_t target,
                        const std::vector<std::size_t>& targetNumbers) {
  Level<Header> kept;
  for (std::size_t header = 0; header < level.Count(); ++header) {
    if (!headers[header]) {
      continue;
    }
    Header copy = level.headers[header];
    copy.bag = Index(kept.bags.size());
    kept.headers.push_back(copy);
    for (std::size_t bag = level.FirstBag(header); bag < level.EndBag(header); ++bag) {
      if (!zones[bag]) {
        continue;
      }
      kept.bags.push_back({Index(kept.generators.size()), Index(kept.modulators.size())});
      for (Generator generator : level.Generators(bag)) {
        if (generator.oper == target) {
          generator.amount = Index(targetNumbers[generator.amount]);
        }
        kept.generators.push_back(generator);
      }
      const std::span<const Modulator> modulators = level.Modulators(bag);
      kept.modulators.insert(kept.modulators.end(), modulators.begin(), modulators.end());
    }
  }
  Header terminal = level.headers.back();
  terminal.bag = Index(kept.bags.size());
  kept.headers.push_back(terminal);
  kept.bags.push_back({Index(kept.generators.size()), Index(kept.modulators.size())});
  kept.generators.push_back({});
  kept.modulators.push_back({});
  return kept;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> WriteSubset(const SoundFont& font,
                                                     const SubsetChoice& choice, std::string& error,
                                                     const SampleCoding& coding) {
  Output out;
  const std::size_t riff = out.Begin("RIFF");
  out.Id("sfbk");
  WriteInfo(font, coding, out);

  std::vector<SampleHeader> samples;
  const bool written = coding.vorbis
                           ? WriteVorbisData(font, choice, coding.quality, samples, out, error)
                           : WriteSampleData(font, choice, samples, out, error);
  if (!written) {
    return std::nullopt;
  }
  const std::vector<std::size_t> sampleNumbers = Renumber(choice.samples);
  for (SampleHeader& sample : samples) {
    const bool linked = (sample.type & (kRightSample | kLeftSample | kLinkedSample)) != 0;
    sample.link = linked && sample.link < choice.samples.size() ? Index(sampleNumbers[sample.link])
                                                                : sample.link;
  }
  samples.push_back(font.samples.back());

  const Level<PresetHeader> presets = KeptLevel(font.presets, choice.presets, choice.presetZones,
                                                kInstrumentGenerator, Renumber(choice.instruments));
  const Level<InstrumentHeader> instruments =
      KeptLevel(font.instruments, choice.instruments, choice.instrumentZones, kSampleGenerator,
                sampleNumbers);

  const std::size_t pdta = out.Begin("LIST");
  out.Id("pdta");
  std::size_t at = out.Begin("phdr");
  for (const PresetHeader& header : presets.headers) {
    WriteName(header.name, out);
    out.Word(header.preset);
    out.Word(header.bank);
    out.Word(header.bag);
    out.DoubleWord(header.library);
    out.DoubleWord(header.genre);
    out.DoubleWord(header.morphology);
  }
  out.End(at);
  WriteBags(presets.bags, out, "pbag");
  WriteModulators(presets.modulators, out, "pmod");
  WriteGenerators(presets.generators, out, "pgen");
  at = out.Begin("inst");
  for (const InstrumentHeader& header : instruments.headers) {
    WriteName(header.name, out);
    out.Word(header.bag);
  }
  out.End(at);
  WriteBags(instruments.bags, out, "ibag");
  WriteModulators(instruments.modulators, out, "imod");
  WriteGenerators(instruments.generators, out, "igen");
  at = out.Begin("shdr");
  for (const SampleHeader& header : samples) {
    WriteName(header.name, out);
    out.DoubleWord(header.start);
    out.DoubleWord(header.end);
    out.DoubleWord(header.loopStart);
    out.DoubleWord(header.loopEnd);
    out.DoubleWord(header.sampleRate);
    out.Bytes(&header.originalPitch, 1);
    out.Bytes(&header.pitchCorrection, 1);
    out.Word(header.link);
    out.Word(header.type);
  }
  out.End(at);
  out.End(pdta);
  out.End(riff);
  if (out.tooLarge) {
    error = "the subset does not fit in one SoundFont (4 GB)";
    return std::nullopt;
  }
  return std::move(out.bytes);
}

}  // namespace sf2
