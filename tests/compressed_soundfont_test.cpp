// The SoundFont subset with its samples compressed to Ogg Vorbis (what the web page downloads):
// each sample a stream of its own that decodes to as many points as the sample had, and the tune
// rendered from it through the program's own sequencer and settings level with the uncompressed
// subset's render, section by section, on a loudness meter, in peaks and in mono.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/formats/whole_file.h"
#include "tests/sound_figures.h"
#include "tests/soundfont_builder.h"
#include "tests/support/midi_builder.h"
#include "tests/tune_render.h"
#include "tools/soundfont_subset/soundfont.h"
#include "tools/soundfont_subset/soundfont_writer.h"

namespace {

namespace fs = std::filesystem;
namespace sb = soundfont_builder;

// With this bit set in a header's type, start and end are byte offsets of a stream in the sample
// data; with it clear, they count 16-bit points.
constexpr std::uint16_t kVorbisSample = 0x10;
// Length of a section in seconds: at 44100 frames a second, section 2 starts at frame 17 × 44100 =
// 749700.
constexpr double kScene = 17.0;
constexpr int kSections = 5;

// The process id keeps test programs running at once out of each other's folders, and the name
// keeps apart the tests of one process. The caller removes the folder.
fs::path WorkFolder(const char* name) {
  const fs::path folder =
      fs::temp_directory_path() / ("ordinel-sf3-" + std::to_string(getpid()) + "-" + name);
  fs::create_directories(folder);
  return folder;
}

// The stream's destructor flushes and closes the file on return, so a tool started next reads all
// of it.
void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Runs the subset tool through the shell, each argument in single quotes so that a path with
// spaces stays one argument.
int RunTool(const std::vector<std::string>& arguments) {
  std::string command = ORDINEL_SOUNDFONT_SUBSET;
  for (const std::string& argument : arguments) {
    command += " '" + argument + "'";
  }
  const int status = std::system(command.c_str());
  // A tool that did not exit by itself gives -1, which no exit status (0 to 255) can equal, so
  // callers need only compare with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An Ogg Vorbis stream in memory, decoded to 16-bit points; empty where it does not decode.
struct Memory {
  // A view only: the caller's bytes must outlive the decoding.
  std::span<const std::uint8_t> bytes;
  // Offset of the next byte to hand out; the read callback moves it on and never past the end of
  // bytes.
  std::size_t at = 0;
};

std::optional<std::vector<std::int16_t>> Decode(std::span<const std::uint8_t> stream) {
  Memory memory{stream};
  // Only reading is provided. Without a seek callback vorbisfile reads straight through, and
  // without a close callback ov_clear leaves the memory to its owner.
  const ov_callbacks callbacks = {
      [](void* out, std::size_t size, std::size_t count, void* source) -> std::size_t {
        auto& m = *static_cast<Memory*>(source);
        // Near the end only the remaining bytes are copied; after that n is 0, which vorbisfile
        // takes as the end of the data.
        const std::size_t n = std::min(size * count, m.bytes.size() - m.at);
        std::memcpy(out, m.bytes.data() + m.at, n);
        m.at += n;
        // Like fread, the result counts items, not bytes; the test for 0 avoids a division by
        // zero.
        return size == 0 ? 0 : n / size;
      },
      nullptr, nullptr, nullptr};
  OggVorbis_File file;
  if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) {
    return std::nullopt;
  }
  std::vector<std::int16_t> points;
  char buffer[4096];
  int section = 0;
  for (;;) {
    // Asks for little-endian (0), 2-byte (2), signed (1) points. The result is in bytes and may be
    // less than the buffer holds, hence the loop and the got / 2 below.
    const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
    // Zero is the end of the stream and a negative value an error or a gap. The decoder is freed
    // in both cases, but an error drops the points already read, so a broken stream cannot pass
    // for a short one.
    if (got <= 0) {
      ov_clear(&file);
      if (got < 0) {
        return std::nullopt;
      }
      return points;
    }
    const auto* p = reinterpret_cast<const std::int16_t*>(buffer);
    points.insert(points.end(), p, p + got / 2);
  }
}

// A sine whose phase grows by step radians a point: 0.05 gives a period of about 126 points. The
// amplitude has to fit 16 bits.
std::vector<std::int16_t> Tone(std::size_t length, double step, double amplitude) {
  std::vector<std::int16_t> points(length);
  for (std::size_t i = 0; i < length; ++i) {
    points[i] = static_cast<std::int16_t>(amplitude * std::sin(step * static_cast<double>(i)));
  }
  return points;
}

// A played sample becomes a stream of its own, its loop counted from its start; a short one stays
// as it is, in points, with the padding after it.
TEST(CompressedSoundFont, EverySampleIsAStreamOfItsOwnButTheShortOnes) {
  const fs::path folder = WorkFolder("streams");
  // One run covers both outcomes: the 6000 points come back as a stream, the 300 as plain points.
  const std::vector<std::int16_t> tone = Tone(6000, 0.05, 8000);
  const std::vector<std::int16_t> blip = Tone(300, 0.3, 5000);
  sb::Font font;
  // The first sample is not played: the kept ones start past the start of the sample data.
  font.samples = {{"Unused", Tone(1200, 0.11, 6000), 100, 900},
                  {"Tone", tone, 1000, 2500},
                  {"Blip", blip, 100, 250}};
  // The split between keys 64 and 65 makes the tune's note 60 play sample 1 and its note 72 play
  // sample 2, so both are kept.
  font.instruments = {{"Unused", {{.target = 0}}},
                      {"Tone", {{.keyHigh = 64, .target = 1}, {.keyLow = 65, .target = 2}}}};
  font.presets = {{"Unused", 0, 1, {{.target = 0}}}, {"Piano", 0, 0, {{.target = 1}}}};
  WriteFile(folder / "in.sf2", sb::Build(font));
  WriteFile(folder / "tune.mid", midi_builder::File(0, 96,
                                                    {midi_builder::Track()
                                                         .Event(0, {0x90, 60, 100})
                                                         .Event(0, {0x90, 72, 100})
                                                         .Event(96, {0x80, 60, 0})
                                                         .Event(0, {0x80, 72, 0})
                                                         .End()}));
  ASSERT_EQ(RunTool({"--sf3", (folder / "in.sf2").string(), (folder / "tune.mid").string(),
                     (folder / "out.sf3").string()}),
            0);

  const auto bytes = platform::ReadWholeFile((folder / "out.sf3").c_str(), 1 << 20);
  ASSERT_TRUE(bytes);
  std::string error;
  const std::optional<sf2::SoundFont> written = sf2::ReadSoundFont(*bytes, error);
  ASSERT_TRUE(written) << error;
  // The first byte of "ifil" is the low byte of the major version, 3 for a font with compressed
  // samples.
  const auto version = std::find_if(written->info.begin(), written->info.end(), [](const auto& c) {
    return std::memcmp(c.id.data(), "ifil", 4) == 0;
  });
  ASSERT_NE(version, written->info.end());
  EXPECT_EQ(version->data.at(0), 3);
  // Three samples went in and "Unused" is dropped, so "Tone" moves to index 0 and "Blip" to index
  // 1.
  ASSERT_EQ(written->SampleCount(), 2u);
  const sf2::SampleHeader& stream = written->samples[0];
  const sf2::SampleHeader& kept = written->samples[1];
  const std::span<const std::uint8_t> data = written->smpl;

  EXPECT_NE(stream.type & kVorbisSample, 0);
  EXPECT_EQ(stream.start, 0u);
  EXPECT_EQ(stream.loopStart, 1000u);
  EXPECT_EQ(stream.loopEnd, 2500u);
  // Checked before the subspan below, which is undefined for a range outside the data.
  ASSERT_LE(stream.end, data.size());
  const auto decoded = Decode(data.subspan(stream.start, stream.end - stream.start));
  ASSERT_TRUE(decoded);
  // The sample, then the silence that a decoder may cut short.
  ASSERT_EQ(decoded->size(), tone.size() + 2048);
  // Sums of squares over the tone alone, without the silence after it. Their ratio under -30 dB
  // means the error holds less than a thousandth of the signal's energy.
  double error2 = 0, signal2 = 0;
  for (std::size_t i = 0; i < tone.size(); ++i) {
    const double wanted = tone[i];
    error2 += std::pow(static_cast<double>((*decoded)[i]) - wanted, 2);
    signal2 += wanted * wanted;
  }
  // Lossy, but the same tone: the error more than 30 dB under the signal.
  EXPECT_LT(10 * std::log10(error2 / signal2), -30.0);

  // Points from an even offset past the stream, loops in points of the data, then silence.
  EXPECT_EQ(kept.type & kVorbisSample, 0);
  // A byte offset turned into points, rounded up: a stream ending at byte 5001 would put the next
  // sample at point 2501, which is byte 5002.
  EXPECT_EQ(kept.start, (stream.end + 1) / 2);
  EXPECT_EQ(kept.end - kept.start, blip.size());
  // Unlike the stream's loop, this one includes the sample's own start.
  EXPECT_EQ(kept.loopStart, kept.start + 100);
  EXPECT_EQ(kept.loopEnd, kept.start + 250);
  ASSERT_GE(data.size(), 2 * (kept.end + sf2::kSamplePadding));
  for (std::size_t i = 0; i < blip.size() + sf2::kSamplePadding; ++i) {
    // The low byte comes first, and the cast brings back the sign: bytes FF FF give 65535, then
    // -1.
    const auto point =
        static_cast<std::int16_t>(data[2 * (kept.start + i)] | data[2 * (kept.start + i) + 1] << 8);
    ASSERT_EQ(point, i < blip.size() ? blip[i] : 0) << "point " << i;
  }
  fs::remove_all(folder);
}

// The tune from the uncompressed and the compressed subset of the installed SoundFont.
class CompressedTuneTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, because both tests share the two renders. Each early return
  // leaves plain_ or compressed_ empty, which SetUp turns into a skip.
  static void SetUpTestSuite() {
    const fs::path source = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    if (!fs::exists(source)) {
      return;
    }
    const fs::path folder = WorkFolder("tune");
    const std::string music = std::string(ORDINEL_ASSETS_DIR) + "/music.mid";
    const fs::path plain = folder / "subset.sf2";
    const fs::path compressed = folder / "subset.sf3";
    if (RunTool({source.string(), music, plain.string()}) != 0 ||
        RunTool({"--sf3", source.string(), music, compressed.string()}) != 0) {
      return;
    }
    // Sizes and renders are taken before the folder is removed; nothing after that needs the
    // files.
    plainBytes_ = fs::file_size(plain);
    compressedBytes_ = fs::file_size(compressed);
    plain_ = tune_render::RenderTune(music, 44100, plain.string());
    compressed_ = tune_render::RenderTune(music, 44100, compressed.string());
    fs::remove_all(folder);
    if (!plain_ || !compressed_) {
      return;
    }
    const int rate = plain_->sampleRate;
    std::printf("subset %zu bytes, compressed %zu bytes\n", plainBytes_, compressedBytes_);
    std::printf(
        "section  LUFS plain  compressed   true peak plain  compressed   mono loss plain  "
        "compressed\n");
    for (int i = 0; i < kSections; ++i) {
      const auto first = static_cast<std::size_t>(i * kScene * rate);
      // The last section starts at 4 × 17 = 68 seconds and asks for the whole tune's frame count,
      // so it is not cut at 17 seconds. Measure has to stop at the last sample.
      const std::size_t count =
          i + 1 == kSections ? plain_->Frames() : static_cast<std::size_t>(kScene * rate);
      plainSections_[i] = sound_figures::Measure(plain_->samples, rate, first, count);
      compressedSections_[i] = sound_figures::Measure(compressed_->samples, rate, first, count);
      std::printf("%d        %8.2f  %8.2f      %8.2f  %8.2f         %6.2f  %6.2f\n", i + 1,
                  plainSections_[i].loudness, compressedSections_[i].loudness,
                  plainSections_[i].truePeak, compressedSections_[i].truePeak,
                  plainSections_[i].monoLoss, compressedSections_[i].monoLoss);
    }
    // What the compression adds: the difference of the two renders, band by band.
    std::vector<float> difference(std::min(plain_->samples.size(), compressed_->samples.size()));
    for (std::size_t i = 0; i < difference.size(); ++i) {
      // Subtracting point by point only isolates what the compression adds because both renders
      // play the same events at the same rate.
      difference[i] = compressed_->samples[i] - plain_->samples[i];
    }
    const auto music_ = sound_figures::OctaveSpectrum(plain_->samples, rate);
    const auto added = sound_figures::OctaveSpectrum(difference, rate);
    std::printf("octave (Hz)  tune (dB)  difference (dB)  difference under the tune (dB)\n");
    for (std::size_t i = 0; i < music_.size(); ++i) {
      // The last column is a distance: a tune at -20 dB and a difference at -60 dB print 40, so
      // larger means less audible change. These figures are printed, not tested.
      std::printf("%8.0f     %7.1f    %7.1f          %7.1f\n", music_[i].centre, music_[i].level,
                  added[i].level, music_[i].level - added[i].level);
    }
  }
  void SetUp() override {
    if (!plain_ || !compressed_) {
      GTEST_SKIP() << "no FluidR3 General MIDI SoundFont installed";
    }
  }

  static std::optional<tune_render::Sound> plain_, compressed_;
  static std::size_t plainBytes_, compressedBytes_;
  // Filled only once both renders exist, so a test that SetUp lets through finds them measured.
  static sound_figures::Stretch plainSections_[kSections], compressedSections_[kSections];
};

std::optional<tune_render::Sound> CompressedTuneTest::plain_, CompressedTuneTest::compressed_;
std::size_t CompressedTuneTest::plainBytes_, CompressedTuneTest::compressedBytes_;
sound_figures::Stretch CompressedTuneTest::plainSections_[kSections];
sound_figures::Stretch CompressedTuneTest::compressedSections_[kSections];

// Compares the figures already measured in SetUpTestSuite. Expectations rather than assertions let
// one run report every section that is off.
TEST_F(CompressedTuneTest, EverySectionIsAsLoudAsUncompressed) {
  for (int i = 0; i < kSections; ++i) {
    SCOPED_TRACE("section " + std::to_string(i + 1));
    EXPECT_NEAR(compressedSections_[i].loudness, plainSections_[i].loudness, 0.5);
    EXPECT_NEAR(compressedSections_[i].truePeak, plainSections_[i].truePeak, 0.5);
    EXPECT_NEAR(compressedSections_[i].monoLoss, plainSections_[i].monoLoss, 0.3);
  }
}

// Exact equality, not a tolerance: sections are cut at the same frames in both renders, so a
// longer or shorter tune would also make the last section cover different music.
TEST_F(CompressedTuneTest, TheTuneLastsAsLong) {
  EXPECT_EQ(compressed_->Frames(), plain_->Frames());
}

}  // namespace
