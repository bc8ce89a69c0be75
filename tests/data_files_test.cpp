// Where the data files are looked for, and the one line that names each one that is missing or
// cannot be used, with why.
#include "platform/formats/data_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/demo_files.h"
#include "tests/support/empty_directory.h"

namespace {

namespace fs = std::filesystem;
using demo_files::Form;
using demo_files::MusicForm;

// The name passed in is what the expected lines start with, before the first colon. The files are
// looked at anew on each call, so a test can change the folder and ask again.
std::string Report() {
  return platform::DataFilesReport("ordinel");
}

TEST(DataFilesTest, AWholeSetIsUsedWithoutAWord) {
  // Named so that it lives to the end of the test; it comes before the writes, which use relative
  // names.
  const EmptyDirectory folder;
  demo_files::WritePictures();
  demo_files::WriteMusic();
  EXPECT_EQ(Report(), "");
  // An assertion, since the next line dereferences the result.
  ASSERT_TRUE(platform::DataFolder());
  // Compares the folders themselves, not their spelling, so a path through a link still matches.
  EXPECT_TRUE(fs::equivalent(*platform::DataFolder(), fs::current_path()));
  EXPECT_TRUE(fs::equivalent(platform::DataPath("map.bmp"), "map.bmp"));
  // An absolute path comes back unchanged, though nothing exists there.
  EXPECT_EQ(platform::DataPath("/elsewhere/map.bmp"), fs::path("/elsewhere/map.bmp"));
}

TEST(DataFilesTest, FoundNowhereSaysWhereItLookedInOneLine) {
  const EmptyDirectory folder;
  const std::string report = Report();
  EXPECT_EQ(report.find('\n'), std::string::npos) << report;
  // Searching backwards from position 0 can match only at 0, so this asks whether the report
  // starts with the text. The closing comma shows that another place follows.
  EXPECT_EQ(report.rfind("ordinel: not found in " + fs::current_path().string() + ", ", 0), 0u)
      << report;
  // The test's own folder, beside the executable, is looked in second.
  EXPECT_NE(report.find(fs::read_symlink("/proc/self/exe").parent_path().string()),
            std::string::npos)
      << report;
  // With no folder found, the line has to name every data file, not just the first one missing.
  for (const platform::DataFile& file : platform::kDataFiles) {
    EXPECT_NE(report.find(file.name), std::string::npos) << file.name << ": " << report;
  }
  EXPECT_FALSE(platform::DataFolder());
  EXPECT_EQ(platform::DataPath("map.bmp"), fs::path("map.bmp"));  // opened as given: it fails
}

// One damaged file in an otherwise whole set: the line names it, its folder and why, and no other.
TEST(DataFilesTest, EachFileThereButUnusableIsNamedWithWhy) {
  struct Case {
    const char* name;
    Form form;
    const char* why;
  };
  // The truncated size is half the whole: 54 bytes of headers and 320 × 200 × 3 = 192000 of pixels
  // make 192054, and half of that is 96027.
  const Case cases[] = {
      {"bump.bmp", Form::Missing, "bump.bmp not found"},
      {"bump.bmp", Form::Truncated, "bump.bmp is truncated (96027 of 192054 bytes)"},
      {"light.bmp", Form::Folder, "light.bmp is a folder"},
      {"map.bmp", Form::Pipe, "map.bmp is a pipe"},
      {"map.bmp", Form::WrongDepth, "map.bmp has 32 bits a pixel, not 24"},
      {"map.bmp", Form::Narrow, "map.bmp is 316 x 199, smaller than 320 x 200"},
      {"light.bmp", Form::OneByOne, "light.bmp is 1 x 1, smaller than 256 x 256"},
      {"games.bmp", Form::Hostile, "games.bmp is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + demo_files::FormName(c.form));
    // A new folder for each case, so that one case's damaged file cannot show up in the next
    // report.
    const EmptyDirectory folder;
    demo_files::WritePictures({{c.name, c.form}});
    demo_files::WriteMusic();
    // Comparing the entire line also proves that no sound file is named.
    EXPECT_EQ(Report(), "ordinel: in " + fs::current_path().string() + ": " + c.why +
                            " (the demo runs without it)");
  }
}

TEST(DataFilesTest, FilesNoReaderCanUseAreNamedTogether) {
  struct Case {
    const char* setUp;
    const char* why;
  };
  const Case cases[] = {
      {"empty", "contents.bmp is empty"},
      {"text", "contents.bmp is not a BMP picture"},
      {"dangling", "contents.bmp is a link to nothing"},
      {"huge", "contents.bmp is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setUp);
    const EmptyDirectory folder;
    // Leaves contents.bmp out so that the branches below can put their own there; create_symlink
    // would throw if the name were taken.
    demo_files::WritePictures({{"contents.bmp", Form::Missing}});
    const std::string kind = c.setUp;
    if (kind == "empty") {
      demo_files::Write("contents.bmp", {});
    } else if (kind == "text") {
      demo_files::Write("contents.bmp", {'h', 'e', 'l', 'l', 'o'});
    } else if (kind == "dangling") {
      // The target is never created, so the name exists only as a link, which is reported
      // differently from a missing file.
      fs::create_symlink("nowhere.bmp", "contents.bmp");
    } else {
      // Sparse: refused by its size before a byte of it is read.
      demo_files::Write("contents.bmp", {'B', 'M'});
      // 2147483648 bytes; the wide type keeps the shift from overflowing an int.
      fs::resize_file("contents.bmp", std::uintmax_t{1} << 31);
    }
    // A second unusable file makes the report join the two with a comma and end in "without them"
    // instead of "without it".
    demo_files::WriteMusic(MusicForm::Hostile);
    EXPECT_EQ(Report(), "ordinel: in " + fs::current_path().string() + ": " + c.why +
                            ", music.mid is damaged (the demo runs without them)");
  }
}

TEST(DataFilesTest, TheTuneIsNamedWhenItCannotBePlayed) {
  struct Case {
    MusicForm form;
    const char* why;  // empty: it plays
  };
  const Case cases[] = {
      {MusicForm::Missing, "music.mid not found"},
      {MusicForm::Pipe, "music.mid is a pipe"},
      {MusicForm::Picture, "music.mid is not a MIDI file"},
      {MusicForm::Hostile, "music.mid is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(demo_files::MusicFormName(c.form));
    const EmptyDirectory folder;
    demo_files::WritePictures();
    demo_files::WriteMusic(c.form);
    EXPECT_EQ(Report(), "ordinel: in " + fs::current_path().string() + ": " + c.why +
                            " (the demo runs without it)");
  }
}

// A tune cut off part-way plays what comes before the cut; the line says so, also beside a file
// the demo runs without.
TEST(DataFilesTest, ATuneCutShortIsNamed) {
  // The ending differs from the other cases because a cut tune is still played, not left out.
  const std::string note =
      "music.mid is damaged part-way (the tune plays what comes before the damage)";
  const EmptyDirectory folder;
  demo_files::WritePictures();
  demo_files::WriteMusic(MusicForm::Truncated);
  EXPECT_EQ(Report(), "ordinel: in " + fs::current_path().string() + ": " + note);
  // Now both kinds of trouble are present: the file the demo does without comes first with its own
  // ending, then a semicolon and the note on the tune.
  fs::remove("bump.bmp");
  EXPECT_EQ(Report(), "ordinel: in " + fs::current_path().string() +
                          ": bump.bmp not found (the demo runs without it); " + note);
}

TEST(DataFilesTest, AnUnreadableFileSaysWhy) {
  // Permission bits do not stop root, so the file would open and there would be nothing to report.
  if (geteuid() == 0) {
    GTEST_SKIP() << "root reads any file";
  }
  const EmptyDirectory folder;
  demo_files::WritePictures();
  demo_files::WriteMusic();
  // The file still exists with its right size and contents; only opening it fails, and the
  // system's reason goes into the line.
  fs::permissions("bump.bmp", fs::perms::none);
  EXPECT_EQ(Report(),
            "ordinel: in " + fs::current_path().string() +
                ": bump.bmp cannot be read (Permission denied) (the demo runs without it)");
}

}  // namespace
