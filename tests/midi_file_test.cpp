/*
 * Builds small MIDI files in memory, has platform::ReadMidi read them and compares the events,
 * their times in seconds, the total length and the damaged flag with values worked out by hand.
 * The reader returns an optional: no value means the file was refused, while a file that opens
 * with faults in it yields what could be read and is marked damaged. Further tests cut a file at
 * each length and change its bytes one at a time. ReadMidiFile is tried on files on disk and on a
 * corpus whose manifests give the expected durations; those tests are skipped where the corpus is
 * absent.
 */
#include "platform/formats/midi_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/corpus.h"
#include "tests/support/midi_builder.h"

namespace {

using midi_builder::Bytes;
using midi_builder::Track;

constexpr std::uint16_t kPpq = 96;  // at the default 120 per minute, 96 ticks are half a second

// A note of half a second, switched on at the start.
Track HalfSecondNote() {
  // The first argument is the delta, the ticks since the event before, so the note-off falls at
  // tick 96. End() adds no time here, which makes the tune half a second long.
  return Track().Event(0, {0x90, 60, 100}).Event(kPpq, {0x80, 60, 64}).End();
}

Bytes Format0(const Track& track) {
  return midi_builder::File(0, kPpq, {track});
}

// The count must not exceed the size, or the unsigned subtraction wraps round to a huge length.
Bytes WithoutLast(Bytes bytes, std::size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

// The defaults serve the refused files, for which nothing after opens is compared. The event count
// leaves out tempo, text and end-of-track messages; length runs to the end of the track, which may
// lie after the last event.
struct ReaderCase {
  const char* name;
  Bytes file;
  bool opens;
  std::size_t events = 0;
  double lastEvent = 0.0;  // seconds
  double length = 0.0;
  bool damaged = false;
};

std::vector<ReaderCase> ReaderCases() {
  using midi_builder::Append;
  using midi_builder::Chunk;
  using midi_builder::Header;
  std::vector<ReaderCase> cases;
  cases.push_back({"format 0", Format0(HalfSecondNote()), true, 2, 0.5, 0.5});

  // The tempo lives in the first track and times the second: 240 per minute.
  cases.push_back(
      {"format 1, tempo in another track",
       midi_builder::File(1, kPpq,
                          {Track().Tempo(0, 250000).End(),
                           Track().Event(0, {0x90, 60, 100}).Event(kPpq, {0x80, 60, 0}).End(kPpq)}),
       true, 2, 0.25, 0.5});

  cases.push_back(
      {"RIFF RMID wrapper", midi_builder::Rmid(Format0(HalfSecondNote())), true, 2, 0.5, 0.5});

  // 25 frames of 40 ticks: 1000 ticks a second, whatever the tempo says.
  {
    // The high byte 0xE7 is -25 as a signed byte, and 0x28 is 40. So 500 ticks are 0.5 s and the
    // 250 before the end of track make 0.75 s.
    Bytes file = Header(0, 1, 0xE728);
    Append(file, Chunk("MTrk", Track()
                                   .Tempo(0, 1000000)
                                   .Event(0, {0x90, 60, 100})
                                   .Event(500, {0x80, 60, 0})
                                   .End(250)
                                   .bytes));
    cases.push_back({"SMPTE division", file, true, 2, 0.5, 0.75});
  }
  {
    // 0xE3 is -29, which stands for 30000 / 1001 frames a second: 3000 ticks last 3000 * 1001 /
    // 30000 = 100.1 s.
    Bytes file = Header(0, 1, 0xE301);  // 29.97 frames, one tick each
    Append(file,
           Chunk("MTrk", Track().Event(0, {0x90, 60, 100}).Event(3000, {0x80, 60, 0}).End().bytes));
    cases.push_back({"SMPTE 29.97 drop-frame rate", file, true, 2, 100.1, 100.1});
  }
  {
    // The four extra bytes have to be skipped by the header's own length, or the track chunk would
    // be looked for in the wrong place.
    Bytes file = Header(0, 1, kPpq, {0xAA, 0xBB, 0xCC, 0xDD});
    Append(file, Chunk("MTrk", HalfSecondNote().bytes));
    cases.push_back({"header longer than 6", file, true, 2, 0.5, 0.5});
  }
  {
    Bytes file = Header(0, 1, kPpq);
    // The reader has to step over this chunk by its length; a search for the next "MTrk" would
    // land inside it.
    Append(file, Chunk("Junk", {0x4D, 0x54, 0x72, 0x6B, 0}));  // holds "MTrk" to mislead
    Append(file, Chunk("MTrk", HalfSecondNote().bytes));
    cases.push_back({"unknown chunk before the track", file, true, 2, 0.5, 0.5});
  }
  // Events without a status byte reuse 0x90. A note-on with velocity 0 still counts as an event,
  // which makes four, and the two deltas of 48 ticks add up to half a second.
  cases.push_back({"running status",
                   Format0(Track()
                               .Event(0, {0x90, 60, 100})
                               .Event(48, {64, 100})
                               .Event(48, {60, 0})
                               .Event(0, {64, 0})
                               .End()),
                   true, 4, 0.5, 0.5});
  // The first 96 ticks run at the default tempo and take 0.5 s; the next 96 run at 1000000
  // microseconds a quarter note and take 1 s. A tempo therefore applies from its own tick onward
  // and leaves earlier times alone.
  cases.push_back(
      {"tempo change within the track",
       Format0(
           Track().Event(0, {0x90, 60, 100}).Tempo(kPpq, 1000000).Event(kPpq, {0x80, 60, 0}).End()),
       true, 2, 1.5, 1.5});
  // The length is 0.5 and not 1.0: the meta event at tick 96 still counts, but the delta in front
  // of the unusable data byte does not.
  cases.push_back(
      {"meta and sysex cancel running status: the track ends at the data byte",
       Format0(
           Track().Event(0, {0x90, 60, 100}).Meta(kPpq, 0x01, {'x'}).Event(kPpq, {60, 0}).End()),
       true, 1, 0.0, 0.5, true});
  // 0xF2 goes together with its two data bytes. The events around the illegal ones keep their
  // times, and the file is marked damaged.
  cases.push_back({"illegal system bytes are passed over",
                   Format0(Track()
                               .Event(0, {0x90, 60, 100})
                               .Event(0, {0xF2, 1, 2})
                               .Event(0, {0xF8})
                               .Event(kPpq, {0x80, 60, 0})
                               .End()),
                   true, 2, 0.5, 0.5, true});
  // Cut inside the note-off: the note-on and its time remain.
  cases.push_back(
      {"truncated track", WithoutLast(Format0(HalfSecondNote()), 5), true, 1, 0.0, 0.0, true});
  {
    // The track data stops after the note-off. Both events stay and the last one sets the length,
    // but the file counts as damaged.
    Bytes file = Header(0, 1, kPpq);
    Append(file, Chunk("MTrk", Track().Event(0, {0x90, 60, 100}).Event(kPpq, {0x80, 60, 0}).bytes));
    cases.push_back({"missing end of track", file, true, 2, 0.5, 0.5, true});
  }
  // The text claims 0x64 = 100 bytes and has two. The delta before it is not added, so the length
  // stays 0.5.
  cases.push_back({"meta length past the chunk",
                   Format0(Track()
                               .Event(0, {0x90, 60, 100})
                               .Event(kPpq, {0x80, 60, 0})
                               .Event(kPpq, {0xFF, 0x01, 0x64, 'a', 'b'})),
                   true, 2, 0.5, 0.5, true});
  // The message claims 127 bytes and has one. A partial message gives no event, and its delta adds
  // nothing to the length.
  cases.push_back({"sysex length past the chunk",
                   Format0(Track().Event(0, {0x90, 60, 100}).Event(kPpq, {0xF0, 0x7F, 0x7E})), true,
                   1, 0.0, 0.0, true});
  cases.push_back(
      {"variable-length quantity of five bytes",
       Format0(
           Track().Event(0, {0x90, 60, 100}).Event(0, {0x81, 0x81, 0x81, 0x81, 0x01, 0x80, 60, 0})),
       true, 1, 0.0, 0.0, true});
  {
    Bytes file = Header(0, 1, kPpq);
    Bytes track = Chunk("MTrk", HalfSecondNote().bytes);
    // Bytes 4 to 7 of a chunk are its length, highest byte first, so 12 turns into 255. The track
    // is then read to the end of the file and comes out whole, though marked damaged.
    track[7] = 0xFF;  // the chunk claims far more than the file holds
    Append(file, track);
    cases.push_back({"track chunk longer than the file", file, true, 2, 0.5, 0.5, true});
  }
  // The largest delta a file can hold: 2^28 - 1 ticks.
  cases.push_back(
      {"huge delta time",
       Format0(Track().Event(0, {0x90, 60, 100}).Event(0x0FFFFFFF, {0x80, 60, 0}).End()), true, 2,
       0x0FFFFFFF / 192.0, 0x0FFFFFFF / 192.0});
  // The delta before the end of track counts towards the length even when there is no event at
  // all.
  cases.push_back({"only an end of track", Format0(Track().End(kPpq)), true, 0, 0.0, 0.5});

  // From here on the files are refused, so the remaining fields keep their defaults.
  cases.push_back({"empty file", {}, false});
  cases.push_back({"not MIDI",
                   Bytes{'n', 'o', 't', ' ', 'a', ' ', 'M', 'I', 'D', 'I', ' ', 'f', 'i', 'l', 'e'},
                   false});
  cases.push_back(
      {"format 2", midi_builder::File(2, kPpq, {HalfSecondNote(), HalfSecondNote()}), false});
  cases.push_back({"header shorter than 6",
                   [] {
                     // Four bytes hold the format and the number of tracks but leave no room for
                     // the division.
                     Bytes file = Chunk("MThd", {0, 0, 0, 1});
                     Append(file, Chunk("MTrk", HalfSecondNote().bytes));
                     return file;
                   }(),
                   false});
  // The header announces eight bytes, and the cut leaves seven.
  cases.push_back(
      {"header longer than the file", WithoutLast(Header(0, 1, kPpq, {1, 2}), 1), false});
  // With no ticks in a quarter note, deltas could not be turned into seconds.
  cases.push_back({"division 0", midi_builder::File(0, 0, {HalfSecondNote()}), false});
  // 0xE0 is -32, and MIDI files know just 24, 25, 29 and 30 frames a second.
  cases.push_back({"unknown SMPTE rate", midi_builder::File(0, 0xE028, {HalfSecondNote()}), false});
  cases.push_back({"no track chunk", Header(0, 1, kPpq), false});
  cases.push_back({"zero tracks",
                   [] {
                     // The count in the header decides: it says zero, so the file is refused
                     // although a sound track chunk follows.
                     Bytes file = Header(0, 0, kPpq);
                     Append(file, Chunk("MTrk", HalfSecondNote().bytes));
                     return file;
                   }(),
                   false});
  cases.push_back({"RIFF that is not RMID",
                   [] {
                     Bytes file = midi_builder::Rmid(Format0(HalfSecondNote()));
                     // Byte 8 is the first letter of the form type, after "RIFF" and the four-byte
                     // size, so "RMID" becomes "WMID".
                     file[8] = 'W';
                     return file;
                   }(),
                   false});
  return cases;
}

TEST(MidiFileTest, ReadsEachKindOfFile) {
  for (const ReaderCase& c : ReaderCases()) {
    SCOPED_TRACE(c.name);
    const auto midi = platform::ReadMidi(c.file);
    ASSERT_EQ(midi.has_value(), c.opens);
    if (!midi) {
      continue;
    }
    // This has to stop the case on a mismatch, because back() below needs at least one event.
    ASSERT_EQ(midi->events.size(), c.events);
    if (c.events > 0) {
      EXPECT_NEAR(midi->events.back().seconds, c.lastEvent, 1e-9);
    }
    EXPECT_NEAR(midi->length, c.length, 1e-9);
    EXPECT_EQ(midi->damaged, c.damaged);
  }
}

TEST(MidiFileTest, MergesTracksByTimeKeepingTrackOrderForEqualTimes) {
  const auto midi = platform::ReadMidi(
      midi_builder::File(1, kPpq,
                         {Track().Event(kPpq, {0xC0, 5}).End(), Track()
                                                                    .Event(0, {0x91, 60, 1})
                                                                    .Event(kPpq, {0x81, 60, 0})
                                                                    .Event(kPpq, {0x91, 62, 1})
                                                                    .End()}));
  ASSERT_TRUE(midi);
  ASSERT_EQ(midi->events.size(), 4u);
  // At tick 96 both tracks have an event. The program change 0xC0 comes first because its track
  // comes first in the file, even though the other track began sounding earlier.
  const std::uint8_t expected[] = {0x91, 0xC0, 0x81, 0x91};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(midi->events[i].status, expected[i]) << i;
  }
  EXPECT_EQ(midi->events[1].data1, 5);
  // A program change has a single data byte, and the reader leaves the second at 0.
  EXPECT_EQ(midi->events[1].data2, 0);
  EXPECT_DOUBLE_EQ(midi->events[3].seconds, 1.0);
}

TEST(MidiFileTest, KeepsSystemExclusiveWithoutItsFraming) {
  const auto midi = platform::ReadMidi(Format0(
      Track().SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).Event(0, {0xF7, 2, 0x43, 0x12}).End()));
  ASSERT_TRUE(midi);
  // The 0xF7 packet of raw bytes yields no event of its own, so the one message is all there is.
  ASSERT_EQ(midi->events.size(), 1u);
  const platform::MidiEvent& event = midi->events[0];
  EXPECT_EQ(event.status, 0xF0);
  ASSERT_EQ(event.sysexLength, 4u);
  // An event holds no bytes itself, just an offset and a length into the store that the whole tune
  // shares. The closing 0xF7 is not kept, which leaves four bytes.
  const Bytes body(midi->sysex.begin() + event.sysexOffset,
                   midi->sysex.begin() + event.sysexOffset + event.sysexLength);
  EXPECT_EQ(body, (Bytes{0x7E, 0x7F, 0x09, 0x01}));
}

// Cut anywhere, a file plays the events it holds whole before the cut, in the same order and at the
// same times; cut before its first track, it does not open.
TEST(MidiFileTest, EveryTruncationPlaysWhatCameBeforeTheCut) {
  // The events differ in shape so that the cuts fall in many kinds of place: a delta of 0x3FFF
  // takes two bytes, {62, 90} and {62, 0} rely on running status, and the tempo changes the times
  // without counting among the seven events.
  const Bytes whole = midi_builder::File(0, kPpq,
                                         {Track()
                                              .Tempo(0, 400000)
                                              .Event(0, {0xC0, 10})
                                              .Event(10, {0x90, 60, 100})
                                              .Event(0x3FFF, {62, 90})
                                              .SysEx(5, {0x41, 0x10, 0xF7})
                                              .Event(7, {0xE0, 0, 0x40})
                                              .Event(200, {0x80, 60, 0})
                                              .Event(1, {62, 0})
                                              .End(3)});
  const auto full = platform::ReadMidi(whole);
  ASSERT_TRUE(full);
  ASSERT_EQ(full->events.size(), 7u);
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    const auto cut = platform::ReadMidi(std::span(whole).first(size));
    // 14 bytes of file header and 8 of chunk header make 22. From there on the file opens, at
    // first with no events.
    if (size < 22) {  // the header and the track chunk's own header
      EXPECT_FALSE(cut);
      continue;
    }
    ASSERT_TRUE(cut);
    // Losing even the last byte of the end-of-track event is enough to mark the file damaged.
    EXPECT_TRUE(cut->damaged);
    // Checked first, since the loop uses the same index for both lists.
    ASSERT_LE(cut->events.size(), full->events.size());
    for (std::size_t i = 0; i < cut->events.size(); ++i) {
      EXPECT_EQ(cut->events[i].status, full->events[i].status);
      EXPECT_EQ(cut->events[i].data1, full->events[i].data1);
      EXPECT_DOUBLE_EQ(cut->events[i].seconds, full->events[i].seconds);
    }
    EXPECT_LE(cut->length, full->length);
  }
}

// Any byte of a file changed to any of a few values: it opens or not, and every event it yields
// lies within the tune, with its system-exclusive bytes inside the store.
TEST(MidiFileTest, CorruptedBytesNeverLeadOutsideTheFile) {
  const Bytes whole =
      midi_builder::File(1, kPpq,
                         {Track().Tempo(0, 600000).End(), Track()
                                                              .Event(0, {0x90, 60, 100})
                                                              .SysEx(1, {0x7E, 0x7F, 0xF7})
                                                              .Event(kPpq, {0x80, 60, 0})
                                                              .Meta(0, 0x03, {'n', 'a', 'm', 'e'})
                                                              .End()});
  for (std::size_t at = 0; at < whole.size(); ++at) {
    // The values lie at the edges of what a byte can mean: 0x7F is the largest data byte, 0x80 the
    // smallest status byte, 0xF0 starts a system-exclusive message and 0xFF a meta event.
    for (const int value : {0x00, 0x01, 0x7F, 0x80, 0xF0, 0xFF}) {
      // A fresh copy each time, so that exactly one position differs from the valid file.
      Bytes file = whole;
      file[at] = static_cast<std::uint8_t>(value);
      const auto midi = platform::ReadMidi(file);
      if (!midi) {
        continue;
      }
      for (const platform::MidiEvent& event : midi->events) {
        ASSERT_GE(event.seconds, 0.0);
        ASSERT_LE(event.seconds, midi->length);
        // Added in 64 bits, so that a huge offset cannot wrap round and seem to fit.
        ASSERT_LE(std::uint64_t{event.sysexOffset} + event.sysexLength, midi->sysex.size());
      }
    }
  }
}

TEST(MidiFileTest, FileThatCannotBeReadDoesNotOpen) {
  EXPECT_FALSE(platform::ReadMidiFile("no such file.mid"));
  EXPECT_FALSE(platform::ReadMidiFile("."));  // a directory

  // A valid file padded beyond the size limit is refused rather than read into memory.
  Bytes big = Format0(HalfSecondNote());
  const std::string path = ::testing::TempDir() + "big.mid";
  // resize pads with zeros behind the last chunk. The two files differ in a single byte of length,
  // one above the limit and one exactly at it, and the second also shows that trailing zeros do
  // not keep a file from opening.
  big.resize(platform::kMaxMidiFileBytes + 1);
  ASSERT_TRUE(midi_builder::Write(path, big));
  EXPECT_FALSE(platform::ReadMidiFile(path.c_str()));
  big.resize(platform::kMaxMidiFileBytes);
  ASSERT_TRUE(midi_builder::Write(path, big));
  EXPECT_TRUE(platform::ReadMidiFile(path.c_str()));
  std::remove(path.c_str());
}

// The shared collection of third-party test files.
const std::filesystem::path kCorpus = test_support::CorpusDir() / "test-midi-files";

// Rows of a tab-separated manifest, by column name.
std::vector<std::map<std::string, std::string>> Manifest(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::map<std::string, std::string>> rows;
  std::string line;
  std::vector<std::string> names;
  auto split = [](const std::string& text) {
    std::vector<std::string> fields;
    std::stringstream stream(text);
    std::string field;
    while (std::getline(stream, field, '\t')) {
      fields.push_back(field);
    }
    return fields;
  };
  if (std::getline(in, line)) {
    names = split(line);
  }
  while (std::getline(in, line)) {
    const auto fields = split(line);
    std::map<std::string, std::string> row;
    // Fields beyond the named columns are dropped, and columns that a short row lacks are absent
    // from the map, where at() would throw. An empty field in the middle is kept as an empty
    // string; one after a final tab is not.
    for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) {
      row[names[i]] = fields[i];
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

TEST(MidiCorpusTest, GoodFilesOpenAndLastAsLongAsTheManifestSays) {
  if (!std::filesystem::exists(kCorpus / "good/manifest.tsv")) {
    GTEST_SKIP() << "no test corpus at " << kCorpus
                 << " (set ORDINEL_CORPUS_DIR to the folder of public corpora)";
  }
  const auto rows = Manifest(kCorpus / "good/manifest.tsv");
  // An empty or unreadable manifest would give no rows, and the loop below would pass without
  // checking a file.
  ASSERT_GE(rows.size(), 50u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at("file"));
    const auto midi = platform::ReadMidiFile((kCorpus / "good" / row.at("file")).c_str());
    // Format 2 files stand among the good ones because they are valid, yet the reader refuses
    // them, as in ReaderCases.
    if (row.at("format") == "2") {
      EXPECT_FALSE(midi);
      continue;
    }
    ASSERT_TRUE(midi);
    EXPECT_FALSE(midi->damaged);
    EXPECT_NEAR(midi->length, std::stod(row.at("duration_s")), 0.01);
    EXPECT_EQ(std::to_string(midi->tracks), row.at("tracks"));
  }
}

TEST(MidiCorpusTest, BadFilesPlayWhatIsReadableOrNothing) {
  if (!std::filesystem::exists(kCorpus / "bad/manifest.tsv")) {
    GTEST_SKIP() << "no test corpus at " << kCorpus
                 << " (set ORDINEL_CORPUS_DIR to the folder of public corpora)";
  }
  const auto rows = Manifest(kCorpus / "bad/manifest.tsv");
  ASSERT_GE(rows.size(), 20u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at("file"));
    const auto midi = platform::ReadMidiFile((kCorpus / "bad" / row.at("file")).c_str());
    const std::string readable = row.at("readable_duration_s");
    // An empty duration says that nothing can be read, so the file must be refused. Any other
    // value means that it opens and lasts that long.
    if (readable.empty()) {
      EXPECT_FALSE(midi);
      continue;
    }
    ASSERT_TRUE(midi);
    EXPECT_NEAR(midi->length, std::stod(readable), 0.01);
  }
}

}  // namespace
