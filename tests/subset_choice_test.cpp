// What the subset keeps for a tune, on a small SoundFont whose every preset, zone and sample has a
// name of its own: the presets a channel's program changes reach, the zones its notes reach, and
// the sample data moved with its loops.
#include "tools/soundfont_subset/subset_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/formats/midi_file.h"
#include "tests/soundfont_builder.h"
#include "tests/support/midi_builder.h"
#include "tools/soundfont_subset/soundfont_writer.h"

namespace {

namespace sb = soundfont_builder;
using midi_builder::Track;
using Names = std::set<std::string>;

// Builds the source font for both tests. Zones name their target by its position in the list one
// level down, presets pointing at instruments and instruments at samples, so inserting or
// reordering an entry means renumbering the targets and links that refer to it.
sb::Font Fixture() {
  sb::Font font;
  // Twelve consecutive values from first. The samples start 100 apart, so no value occurs in two
  // of them, and data copied from the wrong sample or shifted by one point fails the comparison.
  const auto points = [](int first) {
    std::vector<std::int16_t> out;
    for (int i = 0; i < 12; ++i) {
      out.push_back(static_cast<std::int16_t>(first + i));
    }
    return out;
  };
  // SoftL and SoftR link to each other by position, 3 and 2. No instrument zone targets SoftR, so
  // it can reach a subset only through SoftL's link.
  font.samples = {
      {"Low", points(100), 2, 9},          {"High", points(200), 3, 8},
      {"SoftL", points(300), 1, 10, 4, 3}, {"SoftR", points(400), 1, 10, 2, 2},
      {"Loud", points(500), 0, 11},        {"Bank8", points(600), 4, 6},
      {"Kick", points(700), 0, 0},         {"Snare", points(800), 0, 0},
      {"Brush", points(900), 5, 7},        {"Unused", points(1000), 0, 0},
  };
  // The splits meet without a gap: key 59 plays Low and key 60 High, velocity 63 plays SoftL and
  // velocity 64 Loud. Piano's first zone has no target and is its global zone.
  font.instruments = {
      {"Piano", {{}, {.keyHigh = 59, .target = 0}, {.keyLow = 60, .target = 1}}},
      {"Strings", {{.velocityHigh = 63, .target = 2}, {.velocityLow = 64, .target = 4}}},
      {"Strings8", {{.target = 5, .ranged = false}}},
      {"Drums",
       {{.keyLow = 36, .keyHigh = 36, .target = 6}, {.keyLow = 38, .keyHigh = 38, .target = 7}}},
      {"Brush", {{.target = 8}}},
      {"Unused", {{.target = 9}}},
  };
  // The two numbers after each name are bank and program. The gaps matter as much as the entries:
  // there is no bank 5, no program 70 in bank 0 and no program 41 in bank 128, and the fallback
  // cases depend on that.
  font.presets = {
      {"Piano", 0, 0, {{}, {.target = 0}}},
      {"Strings", 0, 48, {{.target = 1}}},
      {"Strings8", 8, 48, {{.target = 2}}},
      {"Piano8", 8, 0, {{.target = 2}}},
      {"Kit", 128, 0, {{.target = 3}}},
      {"BrushKit", 128, 40, {{.target = 4}}},
      {"Unused", 0, 99, {{.target = 5}}},
      {"Split", 0, 1, {{.keyHigh = 63, .target = 1}, {.keyLow = 64, .target = 4}}},
  };
  return font;
}

// A name that fills its whole field has no terminating zero, so the length is bounded by the
// field's size.
std::string NameOf(const sf2::Name& name) {
  return std::string(name.data(), strnlen(name.data(), name.size()));
}

// Reads one 16-bit point from the sample bytes, low byte first; at counts points, not bytes. Point
// 300 is stored as 0x2C, 0x01 and comes back as 0x2C | 0x100. There is no bounds check, so callers
// must stay within the data.
std::int16_t Point(const sf2::SoundFont& font, std::uint64_t at) {
  const std::size_t i = static_cast<std::size_t>(2 * at);
  return static_cast<std::int16_t>(font.smpl[i] | font.smpl[i + 1] << 8);
}

// Takes each tune through the whole chain: MIDI bytes are parsed, usage is drawn from the tune,
// the subset is chosen and written, and the result is read back and compared with the source.
TEST(SubsetChoiceTest, KeepsWhatTheTunesProgramsKeysAndVelocitiesReach) {
  // The expected names are sets, so the order in which presets and samples are written does not
  // matter.
  struct Case {
    const char* name;
    Track track;
    Names presets;
    Names samples;
  };
  // A tune is taken to play more than once, and bank selection carries over. That is why the "bank
  // select alone" case ends by selecting bank 0: left on bank 8, its second play would turn
  // program 48 into Strings8. In the "second play" case the replay finds bank 8 with program 0,
  // which brings in Piano8 and Bank8.
  const Case cases[] = {
      {"program 0 before any change", Track().Event(0, {0x90, 40, 100}), {"Piano"}, {"Low"}},
      {"the key picks the zone",
       Track().Event(0, {0x90, 40, 100}).Event(0, {0x90, 72, 100}),
       {"Piano"},
       {"Low", "High"}},
      {"the velocity picks the zone; a stereo half brings its partner",
       Track().Event(0, {0xC0, 48}).Event(0, {0x90, 70, 30}),
       {"Strings"},
       {"SoftL", "SoftR"}},
      {"bank select then program change",
       Track().Event(0, {0xB0, 0, 8}).Event(0, {0xC0, 48}).Event(0, {0x90, 70, 100}),
       {"Strings8"},
       {"Bank8"}},
      {"bank select alone changes nothing",
       Track()
           .Event(0, {0xC0, 48})
           .Event(0, {0xB0, 0, 8})
           .Event(0, {0x90, 70, 100})
           .Event(0, {0xB0, 0, 0}),
       {"Strings"},
       {"Loud"}},
      {"the least significant bank byte is ignored",
       Track().Event(0, {0xB0, 32, 8}).Event(0, {0xC0, 48}).Event(0, {0x90, 70, 100}),
       {"Strings"},
       {"Loud"}},
      {"a second play starts on program 0 of the bank the first left",
       Track().Event(0, {0x90, 40, 100}).Event(0, {0xB0, 0, 8}).Event(0, {0xC0, 99}),
       {"Piano", "Piano8"},
       {"Low", "Bank8"}},
      {"a missing bank falls back to bank 0",
       Track().Event(0, {0xB0, 0, 5}).Event(0, {0xC0, 48}).Event(0, {0x90, 70, 100}),
       {"Strings"},
       {"Loud"}},
      {"a missing program falls back to program 0",
       Track().Event(0, {0xC3, 70}).Event(0, {0x93, 40, 100}),
       {"Piano"},
       {"Low"}},
      {"channel 10 plays the kit", Track().Event(0, {0x99, 38, 100}), {"Kit"}, {"Snare"}},
      {"channel 10 takes its program from bank 128",
       Track().Event(0, {0xC9, 40}).Event(0, {0x99, 36, 100}),
       {"BrushKit"},
       {"Brush"}},
      {"channel 10 ignores bank select",
       Track().Event(0, {0xB9, 0, 8}).Event(0, {0xC9, 40}).Event(0, {0x99, 36, 100}),
       {"BrushKit"},
       {"Brush"}},
      {"a missing kit falls back to the standard kit",
       Track().Event(0, {0xC9, 41}).Event(0, {0x99, 36, 100}),
       {"Kit"},
       {"Kick"}},
      {"a note-on of velocity 0 plays nothing", Track().Event(0, {0x90, 40, 0}), {}, {}},
      {"a preset zone's range limits what reaches its instrument",
       Track().Event(0, {0xC0, 1}).Event(0, {0x90, 70, 30}).Event(0, {0x90, 40, 100}),
       {"Split"},
       {"Brush", "Loud"}},
      {"a General MIDI reset goes back to program 0",
       Track()
           .Event(0, {0xC0, 48})
           .SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
           .Event(0, {0x90, 40, 9}),
       {"Piano"},
       {"Low"}},
  };
  const sb::Bytes bytes = sb::Build(Fixture());
  std::string error;
  const std::optional<sf2::SoundFont> source = sf2::ReadSoundFont(bytes, error);
  ASSERT_TRUE(source) << error;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The end event goes on a copy, so the table's own track stays as written.
    Track track = c.track;
    const std::optional<platform::MidiFile> tune =
        platform::ReadMidi(midi_builder::File(0, 96, {track.End(96)}));
    ASSERT_TRUE(tune);
    const sf2::SubsetChoice choice = sf2::ChooseSubset(*source, sf2::UsageOf(*tune));
    const auto written = sf2::WriteSubset(*source, choice, error);
    ASSERT_TRUE(written) << error;
    // The checks run on the font parsed from the written bytes, so they cover the writer as well
    // as the choice. The velocity 0 case needs a font with no presets or samples to survive this
    // round trip.
    const std::optional<sf2::SoundFont> subset = sf2::ReadSoundFont(*written, error);
    ASSERT_TRUE(subset) << error;

    Names presets, samples;
    for (std::size_t i = 0; i < subset->presets.Count(); ++i) {
      presets.insert(NameOf(subset->presets.headers[i].name));
    }
    for (std::size_t i = 0; i < subset->SampleCount(); ++i) {
      samples.insert(NameOf(subset->samples[i].name));
    }
    EXPECT_EQ(presets, c.presets);
    EXPECT_EQ(samples, c.samples);

    // Every kept sample has its own points, loop and padding at its new place, and the zones
    // that play it name it by its new number.
    for (std::size_t i = 0; i < subset->SampleCount(); ++i) {
      const sf2::SampleHeader& kept = subset->samples[i];
      // Numbers shift when samples are dropped, so the original is looked up by name, which works
      // because each fixture sample has its own.
      const auto original =
          std::find_if(source->samples.begin(), source->samples.end(),
                       [&](const sf2::SampleHeader& s) { return s.name == kept.name; });
      SCOPED_TRACE(NameOf(kept.name));
      // Positions are compared relative to each sample's start, since the absolute ones move. The
      // length is asserted because it bounds the point loop below.
      ASSERT_EQ(kept.end - kept.start, original->end - original->start);
      EXPECT_EQ(kept.loopStart - kept.start, original->loopStart - original->start);
      EXPECT_EQ(kept.loopEnd - kept.start, original->loopEnd - original->start);
      // Widened to 64 bits so the sum cannot wrap, and asserted before Point reads that far.
      ASSERT_LE(std::uint64_t{kept.end} + sf2::kSamplePadding, subset->Points());
      for (std::uint32_t p = 0; p < kept.end - kept.start + sf2::kSamplePadding; ++p) {
        ASSERT_EQ(Point(*subset, kept.start + p), Point(*source, original->start + p)) << p;
      }
      // The link must be renumbered too: SoftL links to 3 in the source, but its subset holds only
      // two samples. Comparing names shows that it still leads to the same partner.
      if ((kept.type & (sf2::kLeftSample | sf2::kRightSample)) != 0) {
        EXPECT_EQ(subset->samples[kept.link].name, source->samples[original->link].name);
      }
    }
    for (std::size_t instrument = 0; instrument < subset->instruments.Count(); ++instrument) {
      for (std::size_t bag = subset->instruments.FirstBag(instrument);
           bag < subset->instruments.EndBag(instrument); ++bag) {
        for (const sf2::Generator& g : subset->instruments.Generators(bag)) {
          // A number left over from the source shows up here: Loud is sample 4 there, but where it
          // is the only sample kept, only 0 passes.
          if (g.oper == sf2::kSampleGenerator) {
            EXPECT_LT(g.amount, subset->SampleCount());
          }
        }
      }
    }
  }
}

// Zones, their generators and their modulators come across whole, the global zones included, and
// the preset zone names its instrument by the instrument's new number.
TEST(SubsetChoiceTest, KeptZonesKeepTheirGeneratorsAndModulators) {
  const sb::Bytes bytes = sb::Build(Fixture());
  std::string error;
  const std::optional<sf2::SoundFont> source = sf2::ReadSoundFont(bytes, error);
  ASSERT_TRUE(source) << error;
  // Key 72 on program 0 reaches only Piano's upper zone, so Low is dropped and High moves from
  // sample 1 to 0.
  const std::optional<platform::MidiFile> tune =
      platform::ReadMidi(midi_builder::File(0, 96, {Track().Event(0, {0x90, 72, 100}).End(96)}));
  ASSERT_TRUE(tune);
  const auto written =
      sf2::WriteSubset(*source, sf2::ChooseSubset(*source, sf2::UsageOf(*tune)), error);
  ASSERT_TRUE(written) << error;
  const std::optional<sf2::SoundFont> subset = sf2::ReadSoundFont(*written, error);
  ASSERT_TRUE(subset) << error;

  // The Piano preset: its global zone and its one zone; the Piano instrument: its global zone and
  // the upper zone only, which plays sample 0 (High) now.
  ASSERT_EQ(subset->presets.Count(), 1u);
  ASSERT_EQ(subset->instruments.Count(), 1u);
  ASSERT_EQ(subset->presets.EndBag(0) - subset->presets.FirstBag(0), 2u);
  ASSERT_EQ(subset->instruments.EndBag(0) - subset->instruments.FirstBag(0), 2u);
  // With both end iterators given, std::equal returns false for lists of different lengths. Order
  // counts as well.
  const auto same = [](std::span<const sf2::Generator> a, std::span<const sf2::Generator> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
      return x.oper == y.oper && x.amount == y.amount;
    });
  };
  const auto sameModulators = [](std::span<const sf2::Modulator> a,
                                 std::span<const sf2::Modulator> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.bytes == y.bytes; });
  };
  // Piano comes first in both fonts, so its zones have the same numbers in each. Its instrument is
  // also number 0 in both, so even the generator naming it must match.
  for (std::size_t zone = 0; zone < 2; ++zone) {
    EXPECT_TRUE(same(subset->presets.Generators(zone), source->presets.Generators(zone))) << zone;
    EXPECT_TRUE(sameModulators(subset->presets.Modulators(zone), source->presets.Modulators(zone)));
  }
  EXPECT_TRUE(same(subset->instruments.Generators(0), source->instruments.Generators(0)));
  const std::span<const sf2::Generator> upper = subset->instruments.Generators(1);
  // Zone 2 in the source is zone 1 in the subset, because the lower key zone between the global
  // and upper ones is gone.
  const std::span<const sf2::Generator> original = source->instruments.Generators(2);
  ASSERT_EQ(upper.size(), original.size());
  // The last generator is left out because it names the sample, whose number changes from 1 to 0;
  // the next two checks cover it.
  EXPECT_TRUE(same(upper.first(upper.size() - 1), original.first(original.size() - 1)));
  EXPECT_EQ(upper.back().oper, sf2::kSampleGenerator);
  EXPECT_EQ(upper.back().amount, 0u);
  EXPECT_TRUE(sameModulators(subset->instruments.Modulators(1), source->instruments.Modulators(2)));
  EXPECT_EQ(NameOf(subset->samples[0].name), "High");
}

}  // namespace
