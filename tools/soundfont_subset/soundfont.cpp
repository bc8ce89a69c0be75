#include "tools/soundfont_subset/soundfont.h"

#include <algorithm>
#include <cstring>

#include "platform/formats/byte_order.h"

namespace sf2 {
namespace {

using platform::LoadLe16;
using platform::LoadLe32;

// A chunk id as it can be shown in a message of one line.
std::string Printable(const std::array<char, 4>& id) {
  std::string text;
  for (const char c : id) {
    text += c >= ' ' && c <= '~' ? c : '?';
  }
  return text;
}

bool IsId(std::span<const std::uint8_t> bytes, const char* id) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), id, 4) == 0;
}

struct Chunk {
  std::array<char, 4> id{};
  std::span<const std::uint8_t> data;
};

// A SoundFont's lists hold a dozen chunks; a long run of them is a damaged or hostile file (a
// gigabyte of zeros reads as a chunk every 8 bytes), refused before it costs a record each.
constexpr std::size_t kMostChunks = 1024;

// The chunks that follow one another in data, each padded to an even size. A size that runs past
// the end of data fails the whole list; a missing pad byte after the last chunk does not.
std::optional<std::vector<Chunk>> Chunks(std::span<const std::uint8_t> data, std::string& error) {
  std::vector<Chunk> chunks;
  std::size_t at = 0;
  while (at < data.size()) {
    if (chunks.size() == kMostChunks) {
      error = "a list holds more than " + std::to_string(kMostChunks) + " chunks";
      return std::nullopt;
    }
    if (data.size() - at < 8) {
      error = "a chunk header is cut short";
      return std::nullopt;
    }
    Chunk chunk;
    std::memcpy(chunk.id.data(), data.data() + at, 4);
    const std::uint32_t size = LoadLe32(data.data() + at + 4);
    at += 8;
    if (size > data.size() - at) {
      error = "the chunk '" + Printable(chunk.id) + "' runs past its container";
      return std::nullopt;
    }
    chunk.data = data.subspan(at, size);
    chunks.push_back(chunk);
    at += size;
    at += std::min<std::size_t>(size % 2, data.size() - at);
  }
  return chunks;
}

// The chunks of the LIST chunk of the given type among chunks, or empty where there is none.
std::optional<std::vector<Chunk>> List(const std::vector<Chunk>& chunks, const char* type,
                                       std::string& error) {
  for (const Chunk& chunk : chunks) {
    if (std::memcmp(chunk.id.data(), "LIST", 4) == 0 && IsId(chunk.data, type)) {
      return Chunks(chunk.data.subspan(4), error);
    }
  }
  error = std::string("there is no LIST '") + type + "' chunk";
  return std::nullopt;
}

const Chunk* Find(const std::vector<Chunk>& chunks, const char* id) {
  for (const Chunk& chunk : chunks) {
    if (std::memcmp(chunk.id.data(), id, 4) == 0) {
      return &chunk;
    }
  }
  return nullptr;
}

Name ReadName(const std::uint8_t* p) {
  Name name;
  std::memcpy(name.data(), p, name.size());
  return name;
}

PresetHeader ReadPresetHeader(const std::uint8_t* p) {
  PresetHeader header;
  header.name = ReadName(p);
  header.preset = LoadLe16(p + 20);
  header.bank = LoadLe16(p + 22);
  header.bag = LoadLe16(p + 24);
  header.library = LoadLe32(p + 26);
  header.genre = LoadLe32(p + 30);
  header.morphology = LoadLe32(p + 34);
  return header;
}

InstrumentHeader ReadInstrumentHeader(const std::uint8_t* p) {
  return {ReadName(p), LoadLe16(p + 20)};
}

Bag ReadBag(const std::uint8_t* p) {
  return {LoadLe16(p), LoadLe16(p + 2)};
}

Generator ReadGenerator(const std::uint8_t* p) {
  return {LoadLe16(p), LoadLe16(p + 2)};
}

Modulator ReadModulator(const std::uint8_t* p) {
  Modulator modulator;
  std::memcpy(modulator.bytes.data(), p, modulator.bytes.size());
  return modulator;
}

SampleHeader ReadSampleHeader(const std::uint8_t* p) {
  SampleHeader header;
  header.name = ReadName(p);
  header.start = LoadLe32(p + 20);
  header.end = LoadLe32(p + 24);
  header.loopStart = LoadLe32(p + 28);
  header.loopEnd = LoadLe32(p + 32);
  header.sampleRate = LoadLe32(p + 36);
  header.originalPitch = p[40];
  header.pitchCorrection = static_cast<std::int8_t>(p[41]);
  header.link = LoadLe16(p + 42);
  header.type = LoadLe16(p + 44);
  return header;
}

// The records of one pdta chunk, which must be there, hold whole records and end with the
// terminal one.
template <typename Record, typename Read>
bool Records(const std::vector<Chunk>& chunks, const char* id, std::size_t size, Read read,
             std::vector<Record>& records, std::string& error) {
  const Chunk* chunk = Find(chunks, id);
  if (chunk == nullptr) {
    error = std::string("there is no '") + id + "' chunk";
    return false;
  }
  if (chunk->data.size() % size != 0 || chunk->data.empty()) {
    error = std::string("the '") + id + "' chunk does not hold whole records";
    return false;
  }
  const std::size_t count = chunk->data.size() / size;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    records.push_back(read(chunk->data.data() + i * size));
  }
  return true;
}

// Every header's zones, and every zone's generators and modulators, lie in order inside their
// lists, so that Level's spans are always in bounds.
template <typename Header>
bool Consistent(const Level<Header>& level, std::size_t targets, std::uint16_t target,
                const char* name, std::string& error) {
  for (std::size_t i = 0; i + 1 < level.headers.size(); ++i) {
    if (level.headers[i].bag > level.headers[i + 1].bag) {
      error = std::string("the ") + name + " zones are out of order";
      return false;
    }
  }
  if (level.headers.back().bag >= level.bags.size()) {
    error = std::string("a ") + name + " zone lies past the end of its list";
    return false;
  }
  for (std::size_t i = 0; i + 1 < level.bags.size(); ++i) {
    if (level.bags[i].generator > level.bags[i + 1].generator ||
        level.bags[i].modulator > level.bags[i + 1].modulator) {
      error = std::string("the ") + name + " generators or modulators are out of order";
      return false;
    }
  }
  if (level.bags.back().generator > level.generators.size() ||
      level.bags.back().modulator > level.modulators.size()) {
    error = std::string("a ") + name + " generator or modulator lies past the end of its list";
    return false;
  }
  for (std::size_t bag = 0; bag + 1 < level.bags.size(); ++bag) {
    for (const Generator& generator : level.Generators(bag)) {
      if (generator.oper == target && generator.amount >= targets) {
        error = std::string("a ") + name + " zone refers to a record that is not there";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::optional<SoundFont> ReadSoundFont(std::span<const std::uint8_t> file, std::string& error) {
  if (file.size() < 12 || !IsId(file, "RIFF") || !IsId(file.subspan(8), "sfbk")) {
    error = "not a SoundFont (no RIFF 'sfbk' header)";
    return std::nullopt;
  }
  const std::uint32_t riffSize = LoadLe32(file.data() + 4);
  if (riffSize < 4 || riffSize > file.size() - 8) {
    error = "the file is shorter than its RIFF header says";
    return std::nullopt;
  }
  const auto top = Chunks(file.subspan(12, riffSize - 4), error);
  if (!top) {
    return std::nullopt;
  }
  const auto info = List(*top, "INFO", error);
  const auto sdta = info ? List(*top, "sdta", error) : std::nullopt;
  const auto pdta = sdta ? List(*top, "pdta", error) : std::nullopt;
  if (!pdta) {
    return std::nullopt;
  }

  SoundFont font;
  for (const Chunk& chunk : *info) {
    font.info.push_back({chunk.id, {chunk.data.begin(), chunk.data.end()}});
  }
  if (Find(*info, "ifil") == nullptr) {
    error = "there is no 'ifil' version chunk";
    return std::nullopt;
  }
  if (const Chunk* smpl = Find(*sdta, "smpl")) {
    font.smpl = smpl->data.first(smpl->data.size() & ~std::size_t{1});
  }
  // 24-bit data that does not match the 16-bit points is ignored, as players ignore it.
  if (const Chunk* sm24 = Find(*sdta, "sm24"); sm24 != nullptr && !font.smpl.empty()) {
    const std::size_t points = font.Points();
    if (sm24->data.size() >= points && sm24->data.size() <= points + 1) {
      font.sm24 = sm24->data.first(points);
    }
  }

  Level<PresetHeader>& p = font.presets;
  Level<InstrumentHeader>& i = font.instruments;
  if (!Records(*pdta, "phdr", 38, ReadPresetHeader, p.headers, error) ||
      !Records(*pdta, "pbag", 4, ReadBag, p.bags, error) ||
      !Records(*pdta, "pmod", 10, ReadModulator, p.modulators, error) ||
      !Records(*pdta, "pgen", 4, ReadGenerator, p.generators, error) ||
      !Records(*pdta, "inst", 22, ReadInstrumentHeader, i.headers, error) ||
      !Records(*pdta, "ibag", 4, ReadBag, i.bags, error) ||
      !Records(*pdta, "imod", 10, ReadModulator, i.modulators, error) ||
      !Records(*pdta, "igen", 4, ReadGenerator, i.generators, error) ||
      !Records(*pdta, "shdr", 46, ReadSampleHeader, font.samples, error)) {
    return std::nullopt;
  }
  if (!Consistent(p, i.Count(), kInstrumentGenerator, "preset", error) ||
      !Consistent(i, font.SampleCount(), kSampleGenerator, "instrument", error)) {
    return std::nullopt;
  }
  return font;
}

}  // namespace sf2
