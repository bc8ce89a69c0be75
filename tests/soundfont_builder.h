// Builds small SoundFont 2 files byte by byte, for tests: presets made of zones that play
// instruments, instruments made of zones that play samples, each zone with its key and velocity
// range, and samples of a few points each.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace soundfont_builder {

using Bytes = std::vector<std::uint8_t>;

// Turns a description of presets, instruments and samples into the bytes of a SoundFont. Build
// lays out the sample data and its headers, has Zones flatten the zones of each level into index,
// modulator and generator tables, and wraps the results in nested RIFF chunks with Chunk and List.
// Records refer to each other by position, so the order of the vectors in a Font decides what a
// zone's target means: an index into the instruments for a preset's zone, into the samples for an
// instrument's. Targets are written unchecked, so a font can name an instrument it lacks.
struct Zone {
  int keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;
  std::optional<int> target;  // the instrument or sample; none for a global zone
  bool ranged = true;         // false: no range generators at all
};

struct Preset {
  std::string name;
  int bank = 0, program = 0;
  std::vector<Zone> zones;
};

struct Instrument {
  std::string name;
  std::vector<Zone> zones;
};

struct Sample {
  std::string name;
  std::vector<std::int16_t> points;
  // Build adds the sample's position in the shared data to both, as the file stores them counted
  // from the start of all samples.
  std::uint32_t loopStart = 0, loopEnd = 0;  // from the sample's first point
  std::uint16_t type = 1;                    // mono
  std::uint16_t link = 0;
};

struct Font {
  std::vector<Preset> presets;
  std::vector<Instrument> instruments;
  std::vector<Sample> samples;
};

// Little-endian, and only the low 16 bits: 0x1234 becomes 34 12, and higher bits are dropped.
inline void Word(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

inline void DoubleWord(Bytes& out, std::uint32_t value) {
  Word(out, value & 0xFFFF);
  Word(out, value >> 16);
}

// The field is always 20 bytes, as records have a fixed size. Longer names are cut to 19
// characters so that a zero ends them.
inline void Name(Bytes& out, const std::string& name) {
  char field[20] = {};
  std::strncpy(field, name.c_str(), sizeof field - 1);
  out.insert(out.end(), field, field + sizeof field);
}

// The size field counts neither the 8 bytes of header nor the padding that keeps chunks on even
// offsets: a body of 3 bytes gives a size of 3 and 12 bytes in all. The id needs at least four
// characters.
inline Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  DoubleWord(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 != 0) {
    out.push_back(0);
  }
  return out;
}

// The type is part of the body, so the size counts its 4 bytes too.
inline Bytes List(const char* type, const std::vector<Bytes>& chunks) {
  Bytes body(type, type + 4);
  for (const Bytes& chunk : chunks) {
    body.insert(body.end(), chunk.begin(), chunk.end());
  }
  return Chunk("LIST", body);
}

// The zones of one level: bags, generators (ranges first, a made-up tuning generator in between,
// the target last) and one modulator per zone.
inline void Zones(const std::vector<std::vector<Zone>>& owners, std::uint16_t targetGenerator,
                  Bytes& bags, Bytes& modulators, Bytes& generators, std::vector<int>& firstBags) {
  // These run on across all owners of the level, since the tables are shared; they count records,
  // not bytes.
  int bag = 0, generator = 0, modulator = 0;
  for (const std::vector<Zone>& zones : owners) {
    // An owner's zones run from its own entry to the next one's: owners with 2 and 1 zones give 0,
    // 2, 3.
    firstBags.push_back(bag);
    for (const Zone& zone : zones) {
      // A bag holds the index of its first generator and modulator, so it is written before the
      // counters move on.
      Word(bags, static_cast<std::uint32_t>(generator));
      Word(bags, static_cast<std::uint32_t>(modulator));
      if (zone.ranged) {
        // Generator 43 is the key range and 44 the velocity range; their amount is two bytes, low
        // end first, instead of one word.
        Word(generators, 43);
        generators.push_back(static_cast<std::uint8_t>(zone.keyLow));
        generators.push_back(static_cast<std::uint8_t>(zone.keyHigh));
        Word(generators, 44);
        generators.push_back(static_cast<std::uint8_t>(zone.velocityLow));
        generators.push_back(static_cast<std::uint8_t>(zone.velocityHigh));
        generator += 2;
      }
      Word(generators, 52);  // fine tune
      // The amount differs from zone to zone, so a generator taken from the wrong zone shows.
      Word(generators, static_cast<std::uint32_t>(bag + 1));
      ++generator;
      if (zone.target) {
        Word(generators, targetGenerator);
        Word(generators, static_cast<std::uint32_t>(*zone.target));
        ++generator;
      }
      // Five words make one 10-byte modulator record. The values are filler, distinct for each
      // zone: bag 1 gets 5 to 9.
      for (int i = 0; i < 5; ++i) {
        Word(modulators, static_cast<std::uint32_t>(bag * 5 + i));
      }
      ++modulator;
      ++bag;
    }
  }
  // The closing entries give the last owner and the last zone their end. A single ranged zone with
  // a target has 4 generators and 1 modulator, so its closing bag is 4, 1. The zeros after it are
  // one empty modulator and one empty generator record.
  firstBags.push_back(bag);
  Word(bags, static_cast<std::uint32_t>(generator));
  Word(bags, static_cast<std::uint32_t>(modulator));
  modulators.resize(modulators.size() + 10, 0);
  generators.resize(generators.size() + 4, 0);
}

// Each sample is followed by the 46 points of silence the format asks for.
inline Bytes Build(const Font& font) {
  Bytes smpl, shdr;
  for (const Sample& sample : font.samples) {
    // Positions count 16-bit points, not bytes: after a first sample of 6 points and its 46 of
    // silence, the second starts at 52.
    const auto start = static_cast<std::uint32_t>(smpl.size() / 2);
    for (const std::int16_t point : sample.points) {
      Word(smpl, static_cast<std::uint16_t>(point));
    }
    smpl.resize(smpl.size() + 2 * 46, 0);
    Name(shdr, sample.name);
    DoubleWord(shdr, start);
    DoubleWord(shdr, start + static_cast<std::uint32_t>(sample.points.size()));
    DoubleWord(shdr, start + sample.loopStart);
    DoubleWord(shdr, start + sample.loopEnd);
    // The sample rate, then key 60 as the original pitch with no correction.
    DoubleWord(shdr, 44100);
    shdr.push_back(60);
    shdr.push_back(0);
    Word(shdr, sample.link);
    Word(shdr, sample.type);
  }
  // The closing record: the 20-byte name and 26 zeros make up the 46 bytes of a sample header.
  Name(shdr, "EOS");
  shdr.resize(shdr.size() + 26, 0);

  std::vector<std::vector<Zone>> presetZones, instrumentZones;
  for (const Preset& preset : font.presets) {
    presetZones.push_back(preset.zones);
  }
  for (const Instrument& instrument : font.instruments) {
    instrumentZones.push_back(instrument.zones);
  }
  Bytes pbag, pmod, pgen, ibag, imod, igen, phdr, inst;
  std::vector<int> presetBags, instrumentBags;
  // Generator 41 names an instrument and 53 a sample, which is all that sets the two levels apart
  // here.
  Zones(presetZones, 41, pbag, pmod, pgen, presetBags);
  Zones(instrumentZones, 53, ibag, imod, igen, instrumentBags);
  // One step past the last preset writes the closing record, whose bag index ends that preset's
  // zones. presetBags has an entry for it because Zones adds one at the end.
  for (std::size_t i = 0; i <= font.presets.size(); ++i) {
    const bool terminal = i == font.presets.size();
    Name(phdr, terminal ? "EOP" : font.presets[i].name);
    Word(phdr, terminal ? 0 : static_cast<std::uint32_t>(font.presets[i].program));
    Word(phdr, terminal ? 0 : static_cast<std::uint32_t>(font.presets[i].bank));
    Word(phdr, static_cast<std::uint32_t>(presetBags[i]));
    DoubleWord(phdr, 0);
    DoubleWord(phdr, 0);
    DoubleWord(phdr, 0);
  }
  // Closed in the same way as the presets, by a record that carries only a name and the final bag
  // index.
  for (std::size_t i = 0; i <= font.instruments.size(); ++i) {
    Name(inst, i == font.instruments.size() ? "EOI" : font.instruments[i].name);
    Word(inst, static_cast<std::uint32_t>(instrumentBags[i]));
  }

  // The format version, major 2 and minor 1.
  Bytes ifil;
  Word(ifil, 2);
  Word(ifil, 1);
  // The form type comes first in the body, followed by the three lists in the order the format
  // sets: information, sample data, then the tables.
  const Bytes body = [&] {
    Bytes out{'s', 'f', 'b', 'k'};
    for (const Bytes& list :
         {List("INFO", {Chunk("ifil", ifil), Chunk("isng", {'E', 'M', 'U', '8', '0', '0', '0', 0}),
                        Chunk("INAM", {'T', 'e', 's', 't', 0, 0}),
                        Chunk("ICMT", {'A', ' ', 't', 'e', 's', 't', 0, 0})}),
          List("sdta", {Chunk("smpl", smpl)}),
          List("pdta", {Chunk("phdr", phdr), Chunk("pbag", pbag), Chunk("pmod", pmod),
                        Chunk("pgen", pgen), Chunk("inst", inst), Chunk("ibag", ibag),
                        Chunk("imod", imod), Chunk("igen", igen), Chunk("shdr", shdr)})}) {
      out.insert(out.end(), list.begin(), list.end());
    }
    return out;
  }();
  return Chunk("RIFF", body);
}

// Where a chunk with the given id starts in a built file (its id), for tests that damage it.
inline std::size_t Find(const Bytes& file, const char* id) {
  // Compares at every byte, not chunk by chunk, so the first match counts even inside a name or
  // sample data. A list type such as pdta is found 8 bytes after its LIST id, with the list's size
  // just before it. Without a match the result is the file's size.
  for (std::size_t at = 0; at + 4 <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, id, 4) == 0) {
      return at;
    }
  }
  return file.size();
}

}  // namespace soundfont_builder
