// The SoundFont subset tool as the web build runs it: the tune sounds the same from the subset as
// from the whole SoundFont, and what cannot be used is refused with one line and no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/fluid_synthesiser.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/soundfont_search.h"
#include "platform/audio/tune_soundfont.h"
#include "platform/formats/byte_order.h"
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

struct MeasuredRun {
  int status = -1;
  std::string errors;
  long peakMegabytes = 0;
};

// Runs the tool as RunTool does and measures its peak resident memory.
MeasuredRun RunMeasured(const std::vector<std::string>& arguments, const fs::path& errors) {
  std::vector<std::string> words = {ORDINEL_SOUNDFONT_SUBSET};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int descriptor = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(descriptor, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  MeasuredRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakMegabytes = usage.ru_maxrss / 1024;
  std::ifstream in(errors);
  run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

// Renders the whole tune from both SoundFonts side by side, block by block, and compares every
// sample; reports the first frame that differs. With the tune given, the synthesisers are opened
// as the program opens them.
void ExpectSameSound(const platform::MidiFile& tune, const std::string& before,
                     const std::string& after, bool asTheProgram) {
  const platform::MidiFile* presets = asTheProgram ? &tune : nullptr;
  const auto whole = platform::FluidSynthesiser::Create(before.c_str(), kSampleRate, presets);
  const auto part = platform::FluidSynthesiser::Create(after.c_str(), kSampleRate, presets);
  ASSERT_TRUE(whole);
  ASSERT_TRUE(part);
  platform::Sequencer wholeSequencer(tune, *whole, kSampleRate);
  platform::Sequencer partSequencer(tune, *part, kSampleRate);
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
  EXPECT_GE(frames, wholeSequencer.FrameAt(tune.length));
  // Not a comparison of two silences.
  EXPECT_GT(sounding, frames / 2);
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

// Renaming the subset over OUT would replace whatever OUT is: only a regular file is replaced, and
// a link is written through to the file it names.
TEST_F(SoundFontSubsetTest, OnlyARegularFileIsReplacedAndALinkIsWrittenThrough) {
  const std::string font = Write("good.sf2", SmallFont());
  const std::string tune = Write("good.mid", SmallTune());
  const fs::path fifo = directory_ / "pipe.sf2";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = directory_ / "folder.sf2";
  fs::create_directory(folder);
  const fs::path toDevice = directory_ / "device.sf2";
  fs::create_symlink("/dev/null", toDevice);
  const fs::path dangling = directory_ / "dangling.sf2";
  fs::create_symlink(directory_ / "nowhere.sf2", dangling);
  const fs::path toPipe = directory_ / "to-pipe.sf2";
  fs::create_symlink(fifo, toPipe);

  struct Case {
    fs::path out;
    fs::file_type type;  // what it still is afterwards, not followed
  };
  for (const Case& c :
       {Case{fifo, fs::file_type::fifo}, Case{folder, fs::file_type::directory},
        Case{toDevice, fs::file_type::symlink}, Case{dangling, fs::file_type::symlink},
        Case{toPipe, fs::file_type::symlink}}) {
    SCOPED_TRACE(c.out.filename());
    const ToolRun run = RunTool({font, tune, c.out.string()}, directory_ / "errors.txt");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors.rfind("ordinel-soundfont-subset: " + c.out.string() + ": ", 0), 0u)
        << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(fs::symlink_status(c.out).type(), c.type);
  }
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
  EXPECT_FALSE(fs::exists(directory_ / "nowhere.sf2"));

  const fs::path target = directory_ / "real.sf2";
  std::ofstream(target) << "an older subset";
  const fs::path link = directory_ / "link.sf2";
  fs::create_symlink(target, link);
  const ToolRun run = RunTool({font, tune, link.string()}, directory_ / "errors.txt");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(fs::is_symlink(link));
  std::ifstream written(target, std::ios::binary);
  const std::string head(4, '\0');
  std::string magic = head;
  written.read(magic.data(), 4);
  EXPECT_EQ(magic, "RIFF");
  for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

// Writes a SoundFont whose sample data is a hole of the given size, the sample headers of font
// stretched over all of it: huge files that cost the disk nothing.
void WriteSparse(const fs::path& path, sb::Bytes font, std::uint64_t hole) {
  const std::size_t smpl = sb::Find(font, "smpl");
  const std::size_t pdta = sb::Find(font, "pdta") - 8;
  const std::size_t shdr = sb::Find(font, "shdr");
  const std::size_t sdta = sb::Find(font, "sdta") - 8;
  const std::uint64_t grown = hole - (pdta - smpl - 8);
  font = Patched(font, 4, static_cast<std::uint32_t>(platform::LoadLe32(&font[4]) + grown));
  font = Patched(font, sdta + 4,
                 static_cast<std::uint32_t>(platform::LoadLe32(&font[sdta + 4]) + grown));
  font = Patched(font, smpl + 4, static_cast<std::uint32_t>(hole));
  const std::size_t samples = (platform::LoadLe32(&font[shdr + 4]) / 46) - 1;
  for (std::size_t i = 0; i < samples; ++i) {
    const std::size_t record = shdr + 8 + 46 * i;
    font = Patched(font, record + 20, 0);
    font = Patched(font, record + 24, static_cast<std::uint32_t>(hole / 2 - 46));
    font = Patched(font, record + 28, 0);
    font = Patched(font, record + 32, static_cast<std::uint32_t>(hole / 2 - 46));
  }
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(smpl + 8));
  }
  fs::resize_file(path, smpl + 8 + hole);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(font.data() + pdta),
            static_cast<std::streamsize>(font.size() - pdta));
}

// Huge sizes are refused at the cost of what is read to find them wrong, not of their size: a
// 2 GB file of zeros behind a SoundFont header, and a subset that would pass the 4 GB a RIFF
// chunk can hold (two samples that share 2.2 GB of source data) instead of being written with a
// size that wraps.
TEST_F(SoundFontSubsetTest, HugeSizesAreRefusedBeforeTheyCostTheirSize) {
  const std::string tune = Write("good.mid", SmallTune());
  const fs::path zeros = directory_ / "zeros.sf2";
  {
    std::ofstream out(zeros, std::ios::binary);
    const std::uint32_t riffSize = 0x7FFFFFF0;
    out.write("RIFF", 4);
    for (int i = 0; i < 4; ++i) {
      out.put(static_cast<char>(riffSize >> (8 * i) & 0xFF));
    }
    out.write("sfbk", 4);
  }
  fs::resize_file(zeros, 0x7FFFFFF8);

  sb::Font layered;
  layered.samples = {{"Left", {1, 2, 3}}, {"Right", {4, 5, 6}}};
  layered.instruments = {{"Both", {{.target = 0}, {.target = 1}}}};
  layered.presets = {{"Piano", 0, 0, {{.target = 0}}}};
  const fs::path shared = directory_ / "shared.sf2";
  WriteSparse(shared, sb::Build(layered), std::uint64_t{2'200'000'000});

  struct Case {
    fs::path source;
    const char* says;
  };
  for (const Case& c : {Case{zeros, "chunks"}, Case{shared, "do not fit in one SoundFont"}}) {
    SCOPED_TRACE(c.source.filename());
    const fs::path out = directory_ / "out.sf2";
    const MeasuredRun run =
        RunMeasured({c.source.string(), tune, out.string()}, directory_ / "errors.txt");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_LT(run.peakMegabytes, 300);
    EXPECT_FALSE(fs::exists(out));
  }
}

// The tool's subset renders the tune as the whole SoundFont does.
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
  ExpectSameSound(*tune, source, subset.string(), false);
}

// The program loads the tune's own SoundFont that the build cut beside it, read whole, where it
// loaded the system's with the tune's presets pinned: the sound is the same sample for sample.
TEST_F(SoundFontSubsetTest, TheProgramSoundsTheSameFromTheTunesOwnSoundFont) {
  const std::string source = platform::FindSoundFont();
  if (source.empty()) {
    GTEST_SKIP() << "no General MIDI SoundFont installed";
  }
  const std::string music = std::string(ORDINEL_ASSETS_DIR) + "/music.mid";
  const std::string own = platform::TuneSoundFont(
      std::string(ORDINEL_BINARY_DIR) + "/" + platform::kTuneSoundFontFolder, music.c_str(),
      source);
  ASSERT_NE(own, "") << "the build cut no SoundFont for the tune from " << source;
  const std::optional<platform::MidiFile> tune = platform::ReadMidiFile(music.c_str());
  ASSERT_TRUE(tune);
  ExpectSameSound(*tune, source, own, true);
}

// The tune's own SoundFont is used for the tune it was cut for, from the SoundFont it was cut
// from, and for nothing else.
TEST_F(SoundFontSubsetTest, TheTunesOwnSoundFontServesOnlyItsTuneAndSource) {
  const std::string source = Write("source.sf2", SmallFont());
  const std::string other = Write("other.sf2", SmallFont());
  const std::string tune = Write("tune.mid", SmallTune());
  midi_builder::Bytes changed = SmallTune();
  changed.back() ^= 1;
  const std::string otherTune = Write("changed.mid", changed);
  const fs::path folder = directory_ / "own";
  const auto cut = [&](const std::string& from, const std::string& forTune) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(source, folder / "tune.sf2");
    fs::copy_file(forTune, folder / "tune.mid");
    std::ofstream(folder / "source") << from << "\n" << platform::SoundFontIdentity(from) << "\n";
  };
  cut(source, tune);
  EXPECT_EQ(platform::TuneSoundFont(folder.string(), tune.c_str(), source),
            (folder / "tune.sf2").string());
  EXPECT_EQ(platform::TuneSoundFont(folder.string(), otherTune.c_str(), source), "");
  EXPECT_EQ(platform::TuneSoundFont(folder.string(), tune.c_str(), other), "");
  EXPECT_EQ(platform::TuneSoundFont(folder.string(), nullptr, source), "");
  EXPECT_EQ(platform::TuneSoundFont((directory_ / "none").string(), tune.c_str(), source), "");
  // A source updated after the cut, or one older than the cut put in its place.
  for (const auto change : {std::chrono::seconds(5), std::chrono::seconds(-3600)}) {
    cut(source, tune);
    fs::last_write_time(source, fs::last_write_time(source) + change);
    EXPECT_EQ(platform::TuneSoundFont(folder.string(), tune.c_str(), source), "");
  }
  // A record of the path alone, as an older build wrote it.
  cut(source, tune);
  std::ofstream(folder / "source") << source << "\n";
  EXPECT_EQ(platform::TuneSoundFont(folder.string(), tune.c_str(), source), "");
  cut(source, tune);
  fs::remove(folder / "tune.mid");
  EXPECT_EQ(platform::TuneSoundFont(folder.string(), tune.c_str(), source), "");
  cut(source, tune);
  fs::remove(folder / "tune.sf2");
  EXPECT_EQ(platform::TuneSoundFont(folder.string(), tune.c_str(), source), "");
}

}  // namespace
