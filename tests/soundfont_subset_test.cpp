// The SoundFont subset tool as the web build runs it: the tune sounds the same from the subset as
// from the whole SoundFont, and what cannot be used is refused with one line and no file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/fluid_synthesiser.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/soundfont.h"
#include "platform/formats/midi_file.h"
#include "tests/soundfont_builder.h"
#include "tests/support/midi_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSampleRate = 44100;

struct ToolRun {
  int status = -1;
  std::string errors;
};

// Runs the tool with the given arguments, its standard error caught in a file.
ToolRun RunTool(const std::vector<std::string>& arguments, const fs::path& errors) {
  std::string command = ORDINEL_SOUNDFONT_SUBSET;
  for (const std::string& argument : arguments) {
    command += " '" + argument + "'";
  }
  command += " 2>'" + errors.string() + "'";
  ToolRun run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errors);
  run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

class SoundFontSubsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() /
                 ("ordinel-subset-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
    const fs::path path = directory_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  fs::path directory_;
};

namespace sb = soundfont_builder;

sb::Bytes SmallFont() {
  sb::Font font;
  font.samples = {{"Tone", {100, 200, 300, 400, 500, 600}, 1, 5}};
  font.instruments = {{"Tone", {{.target = 0}}}};
  font.presets = {{"Piano", 0, 0, {{.target = 0}}}};
  return sb::Build(font);
}

midi_builder::Bytes SmallTune() {
  return midi_builder::File(
      0, 96, {midi_builder::Track().Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0}).End()});
}

// Puts a 32-bit little-endian value into a copy of bytes.
sb::Bytes Patched(sb::Bytes bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i) & 0xFF);
  }
  return bytes;
}

TEST_F(SoundFontSubsetTest, WhatCannotBeUsedIsRefusedWithOneLineAndNoFile) {
  const sb::Bytes font = SmallFont();
  const std::string goodFont = Write("good.sf2", font);
  const std::string goodTune = Write("good.mid", SmallTune());
  const std::size_t pdta = sb::Find(font, "pdta");
  const std::size_t pgen = sb::Find(font, "pgen");
  const std::size_t shdr = sb::Find(font, "shdr");

  sb::Bytes wrongMagic = font;
  wrongMagic[3] = 'X';
  sb::Bytes notSoundFont = font;
  notSoundFont[8] = 'W';
  sb::Bytes noPdta = font;
  noPdta[pdta + 3] = 'x';
  sb::Bytes cutTune = SmallTune();
  cutTune.resize(cutTune.size() - 6);
  // The preset zone's generators: key range, velocity range, fine tune, then the instrument.
  const sb::Bytes strayInstrument = Patched(font, pgen + 8 + 3 * 4, 0x0029 | 7u << 16);

  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // the output is added at the end where it is not empty
  };
  const std::string out = (directory_ / "out.sf2").string();
  const Case cases[] = {
      {"no arguments", {}},
      {"one argument too few", {goodFont, goodTune}},
      {"one argument too many", {goodFont, goodTune, out, out}},
      {"missing SoundFont", {(directory_ / "absent.sf2").string(), goodTune, out}},
      {"SoundFont is a folder", {directory_.string(), goodTune, out}},
      {"wrong magic", {Write("magic.sf2", wrongMagic), goodTune, out}},
      {"RIFF but not a SoundFont", {Write("wave.sf2", notSoundFont), goodTune, out}},
      {"empty", {Write("empty.sf2", {}), goodTune, out}},
      {"cut to its header",
       {Write("header.sf2", sb::Bytes(font.begin(), font.begin() + 12)), goodTune, out}},
      {"cut in half",
       {Write("half.sf2",
              sb::Bytes(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(font.size() / 2))),
        goodTune, out}},
      {"RIFF size past the end", {Write("riff.sf2", Patched(font, 4, 0x7FFFFFF0)), goodTune, out}},
      {"pdta size past the end",
       {Write("pdta.sf2", Patched(font, pdta - 4, 0xFFFFFFF0)), goodTune, out}},
      {"shdr not whole records",
       {Write("shdr.sf2", Patched(font, shdr + 4, 2 * 46 - 1)), goodTune, out}},
      {"no pdta list", {Write("nopdta.sf2", noPdta), goodTune, out}},
      {"zone names a missing instrument", {Write("stray.sf2", strayInstrument), goodTune, out}},
      {"missing tune", {goodFont, (directory_ / "absent.mid").string(), out}},
      {"not a MIDI file", {goodFont, goodFont, out}},
      {"damaged MIDI file", {goodFont, Write("cut.mid", cutTune), out}},
      {"output folder missing", {goodFont, goodTune, (directory_ / "no" / "out.sf2").string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunTool(c.arguments, directory_ / "errors.txt");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors.rfind("ordinel-soundfont-subset: ", 0), 0u) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_FALSE(fs::exists(out));
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
      EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
  }
  const ToolRun run = RunTool({goodFont, goodTune, out}, directory_ / "errors.txt");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(fs::exists(out));
}

// Renders the whole tune from both SoundFonts side by side, block by block, and compares every
// sample; reports the first frame that differs.
TEST_F(SoundFontSubsetTest, TheTuneRendersSampleForSampleAsFromTheWholeSoundFont) {
  const std::string source = platform::FindSoundFont();
  if (source.empty()) {
    GTEST_SKIP() << "no General MIDI SoundFont installed";
  }
  const std::string music = std::string(ORDINEL_ASSETS_DIR) + "/music.mid";
  const fs::path subset = directory_ / "subset.sf2";
  const ToolRun run = RunTool({source, music, subset.string()}, directory_ / "errors.txt");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_LT(fs::file_size(subset), fs::file_size(source) / 4);

  const std::optional<platform::MidiFile> tune = platform::ReadMidiFile(music.c_str());
  ASSERT_TRUE(tune);
  const auto whole = platform::FluidSynthesiser::Create(source.c_str(), kSampleRate);
  const auto part = platform::FluidSynthesiser::Create(subset.c_str(), kSampleRate);
  ASSERT_TRUE(whole);
  ASSERT_TRUE(part);
  platform::Sequencer wholeSequencer(*tune, *whole, kSampleRate);
  platform::Sequencer partSequencer(*tune, *part, kSampleRate);
  wholeSequencer.Play();
  partSequencer.Play();

  constexpr int kBlock = 4096;
  std::vector<float> expected(2 * kBlock), actual(2 * kBlock);
  std::uint64_t frames = 0, sounding = 0;
  while (wholeSequencer.Playing()) {
    wholeSequencer.Render(expected.data(), kBlock);
    partSequencer.Render(actual.data(), kBlock);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(actual[i], expected[i]) << "at frame " << frames + i / 2 << " of channel " << i % 2;
      sounding += std::abs(expected[i]) > 1e-3f ? 1 : 0;
    }
    frames += kBlock;
  }
  EXPECT_FALSE(partSequencer.Playing());
  EXPECT_GE(frames, wholeSequencer.FrameAt(tune->length));
  // Not a comparison of two silences.
  EXPECT_GT(sounding, frames / 2);
}

}  // namespace
