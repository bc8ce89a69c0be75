#include "platform/audio/sequencer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/midi_builder.h"

namespace {

using midi_builder::Track;

constexpr int kRate = 44100;
constexpr std::uint16_t kPpq = 96;

// Records every message with the frame it arrived at, and renders a constant 1 so that the
// sequencer's own changes to the output show.
class RecordingSynthesiser : public platform::Synthesiser {
 public:
  struct Received {
    std::uint64_t frame;
    std::uint8_t status, data1, data2;
    std::vector<std::uint8_t> sysex;
  };

  void Message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
    received.push_back({rendered, status, data1, data2, {}});
  }
  void SystemExclusive(std::span<const std::uint8_t> data) override {
    received.push_back({rendered, 0xF0, 0, 0, {data.begin(), data.end()}});
  }
  void Render(float* samples, int frames) override {
    std::fill(samples, samples + 2 * frames, 1.0f);
    rendered += static_cast<std::uint64_t>(frames);
  }

  // The messages other than the tune's own: the controllers the sequencer sends to every channel.
  std::vector<Received> Controllers(int controller) const {
    std::vector<Received> found;
    for (const Received& r : received) {
      if ((r.status & 0xF0) == 0xB0 && r.data1 == controller) {
        found.push_back(r);
      }
    }
    return found;
  }

  std::vector<Received> received;
  std::uint64_t rendered = 0;
};

platform::MidiFile Read(const midi_builder::Bytes& bytes) {
  auto file = platform::ReadMidi(bytes);
  EXPECT_TRUE(file);
  return file ? *file : platform::MidiFile{};
}

std::uint64_t Frame(double seconds) {
  return static_cast<std::uint64_t>(seconds * kRate + 0.5);
}

// Renders in pieces of the given size; the number of the piece in which the tune ended, or -1.
int RenderFor(platform::Sequencer& sequencer, std::uint64_t frames, int piece,
              std::vector<float>* out = nullptr) {
  std::vector<float> buffer(2 * static_cast<std::size_t>(piece));
  int ended = -1;
  int index = 0;
  for (std::uint64_t done = 0; done < frames; done += static_cast<std::uint64_t>(piece), ++index) {
    const int count = static_cast<int>(std::min<std::uint64_t>(piece, frames - done));
    if (sequencer.Render(buffer.data(), count)) {
      EXPECT_EQ(ended, -1) << "the end was reported twice";
      ended = index;
    }
    if (out) {
      out->insert(out->end(), buffer.begin(), buffer.begin() + 2 * count);
    }
  }
  return ended;
}

// Three notes at 0, 1/3 s (at 240 per minute after a tempo change) and so on: times that fall
// between rendering pieces of every size below.
const midi_builder::Bytes kTune = midi_builder::File(0, kPpq,
                                                     {Track()
                                                          .Event(0, {0x90, 60, 100})
                                                          .Event(64, {0x80, 60, 0})
                                                          .Tempo(0, 250000)
                                                          .Event(7, {0x91, 62, 90})
                                                          .SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
                                                          .Event(101, {0x81, 62, 0})
                                                          .End(13)});

TEST(SequencerTest, HandsEachEventOverAtItsExactFrameWhateverThePieceSize) {
  const platform::MidiFile file = Read(kTune);
  const double t1 = 64 / 192.0;
  const double t2 = t1 + 7 / 384.0;
  const double t3 = t2 + 101 / 384.0;
  const double end = t3 + 13 / 384.0;
  ASSERT_DOUBLE_EQ(file.length, end);
  for (const int piece : {1, 37, 512, 100000}) {
    SCOPED_TRACE(piece);
    RecordingSynthesiser synth;
    platform::Sequencer sequencer(file, synth, kRate);
    sequencer.Play();
    RenderFor(sequencer, Frame(end), piece);
    ASSERT_EQ(synth.received.size(), 5u);
    const std::uint64_t frames[] = {0, Frame(t1), Frame(t2), Frame(t2), Frame(t3)};
    const std::uint8_t statuses[] = {0x90, 0x80, 0x91, 0xF0, 0x81};
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(synth.received[i].frame, frames[i]) << i;
      EXPECT_EQ(synth.received[i].status, statuses[i]) << i;
    }
    EXPECT_EQ(synth.received[2].data1, 62);
    EXPECT_EQ(synth.received[2].data2, 90);
    EXPECT_EQ(synth.received[3].sysex, (std::vector<std::uint8_t>{0x7E, 0x7F, 0x09, 0x01}));
    EXPECT_FALSE(sequencer.Ended());
  }
}

// At the end every channel lets go (sustain off, all notes off); after the release it is cut
// (all sound off), and from then on nothing is rendered and the output is silent.
TEST(SequencerTest, EndReleasesThenSilencesEveryChannelAndIsReportedOnce) {
  const platform::MidiFile file =
      Read(midi_builder::File(0, kPpq, {Track().Event(0, {0x93, 60, 100}).End(kPpq)}));
  RecordingSynthesiser synth;
  platform::Sequencer sequencer(file, synth, kRate);
  sequencer.Play();
  const std::uint64_t end = Frame(0.5);
  const std::uint64_t silent = end + Frame(platform::Sequencer::kReleaseSeconds);
  std::vector<float> out;
  const int piece = 300;
  const int endedIn = RenderFor(sequencer, silent + 5000, piece, &out);
  EXPECT_EQ(endedIn, static_cast<int>(end / piece));
  EXPECT_TRUE(sequencer.Ended());
  EXPECT_FALSE(sequencer.Playing());

  for (const int controller : {64, 123, 120}) {
    SCOPED_TRACE(controller);
    const auto sent = synth.Controllers(controller);
    ASSERT_EQ(sent.size(), 16u);
    for (std::size_t channel = 0; channel < 16; ++channel) {
      EXPECT_EQ(sent[channel].status, 0xB0 | channel);
      EXPECT_EQ(sent[channel].data2, 0);
      EXPECT_EQ(sent[channel].frame, controller == 120 ? silent : end);
    }
  }
  EXPECT_EQ(synth.rendered, silent);
  for (std::uint64_t frame = silent; frame < silent + 5000; ++frame) {
    ASSERT_EQ(out[2 * frame], 0.0f) << frame;
  }
}

TEST(SequencerTest, OutputFadesToNothingOverTheLastPartOfTheRelease) {
  const platform::MidiFile file = Read(midi_builder::File(0, kPpq, {Track().End(kPpq)}));
  RecordingSynthesiser synth;
  platform::Sequencer sequencer(file, synth, kRate);
  sequencer.Play();
  std::vector<float> out;
  const std::uint64_t end = Frame(0.5);
  const std::uint64_t silent = end + Frame(platform::Sequencer::kReleaseSeconds);
  const std::uint64_t fade = Frame(platform::Sequencer::kFadeSeconds);
  RenderFor(sequencer, silent + 10, 4096, &out);
  EXPECT_EQ(out[2 * (silent - fade - 1)], 1.0f);
  EXPECT_NEAR(out[2 * (silent - fade / 2)], 0.5f, 1e-3);
  EXPECT_NEAR(out[2 * (silent - 1) + 1], 0.0f, 1e-3);
  for (std::uint64_t frame = silent - fade; frame + 1 < silent; ++frame) {
    ASSERT_LE(out[2 * (frame + 1)], out[2 * frame]) << frame;
  }
}

TEST(SequencerTest, StopSilencesAtOnceAndPlayStartsAgainFromTheBeginning) {
  const platform::MidiFile file = Read(kTune);
  RecordingSynthesiser synth;
  platform::Sequencer sequencer(file, synth, kRate);
  sequencer.Play();
  std::vector<float> out;
  RenderFor(sequencer, 1000, 1000, &out);
  sequencer.Stop();
  EXPECT_EQ(synth.Controllers(120).size(), 16u);
  EXPECT_EQ(synth.Controllers(123).size(), 16u);
  out.clear();
  RenderFor(sequencer, 1000, 1000, &out);
  EXPECT_EQ(synth.rendered, 1000u);
  for (const float sample : out) {
    ASSERT_EQ(sample, 0.0f);
  }

  synth.received.clear();
  sequencer.Play();
  EXPECT_EQ(synth.Controllers(121).size(), 16u);  // controllers reset for the new start
  synth.received.clear();
  RenderFor(sequencer, 10, 10);
  ASSERT_EQ(synth.received.size(), 1u);
  EXPECT_EQ(synth.received[0].status, 0x90);
  EXPECT_EQ(synth.received[0].frame, 1000u);
}

TEST(SequencerTest, NothingSoundsBeforePlay) {
  const platform::MidiFile file = Read(kTune);
  RecordingSynthesiser synth;
  platform::Sequencer sequencer(file, synth, kRate);
  std::vector<float> out;
  EXPECT_EQ(RenderFor(sequencer, 2000, 500, &out), -1);
  EXPECT_TRUE(synth.received.empty());
  EXPECT_EQ(synth.rendered, 0u);
  EXPECT_EQ(out, std::vector<float>(4000, 0.0f));
}

TEST(SequencerTest, TuneWithoutEventsEndsInTheFirstFrame) {
  const platform::MidiFile file = Read(midi_builder::File(0, kPpq, {Track().End()}));
  RecordingSynthesiser synth;
  platform::Sequencer sequencer(file, synth, kRate);
  sequencer.Play();
  float samples[2];
  EXPECT_TRUE(sequencer.Render(samples, 1));
  EXPECT_EQ(synth.Controllers(123).size(), 16u);
}

// A tune whose end lies further than any sample counter goes: it plays, and renders silence.
TEST(SequencerTest, AbsurdlyLongTuneStillRenders) {
  platform::MidiFile file;
  file.length = 1e300;
  file.events.push_back(platform::MidiEvent{1e299, 0x90, 60, 100});
  RecordingSynthesiser synth;
  platform::Sequencer sequencer(file, synth, kRate);
  sequencer.Play();
  EXPECT_EQ(RenderFor(sequencer, 10000, 4096), -1);
  EXPECT_EQ(synth.rendered, 10000u);
  EXPECT_TRUE(synth.received.empty());
}

}  // namespace

// Every file of the shared corpus that opens plays to its end: each event handed over once, in
// order and never early, and the end reported once, at the tune's length.
TEST(SequencerCorpusTest, EveryReadableFilePlaysThroughToItsEnd) {
  const std::filesystem::path corpus = test_support::CorpusDir() / "test-midi-files";
  if (!std::filesystem::exists(corpus)) {
    GTEST_SKIP() << "no test corpus at " << corpus
                 << " (set ORDINEL_CORPUS_DIR to the folder of public corpora)";
  }
  constexpr int kSlowRate = 1000;  // the longest files last an hour
  int played = 0;
  for (const char* folder : {"good", "bad"}) {
    for (const auto& entry : std::filesystem::directory_iterator(corpus / folder)) {
      if (entry.path().extension() != ".mid") {
        continue;
      }
      SCOPED_TRACE(entry.path().string());
      const auto file = platform::ReadMidiFile(entry.path().c_str());
      if (!file) {
        continue;
      }
      RecordingSynthesiser synth;
      platform::Sequencer sequencer(*file, synth, kSlowRate);
      sequencer.Play();
      std::vector<float> buffer(2 * 4096);
      std::uint64_t endedAt = 0;
      int ends = 0;
      while (sequencer.Playing()) {
        const std::uint64_t before = sequencer.Position();
        if (sequencer.Render(buffer.data(), 4096)) {
          ++ends;
          endedAt = before;
        }
      }
      EXPECT_EQ(ends, 1);
      const std::uint64_t end = sequencer.FrameAt(file->length);
      EXPECT_LE(endedAt, end);
      EXPECT_GT(endedAt + 4096, end);
      std::size_t next = 0;
      for (const auto& received : synth.received) {
        if (next < file->events.size() && received.status == file->events[next].status &&
            (received.status == 0xF0 || received.data1 == file->events[next].data1)) {
          EXPECT_EQ(received.frame, sequencer.FrameAt(file->events[next].seconds));
          ++next;
        }
      }
      EXPECT_EQ(next, file->events.size());
      ++played;
    }
  }
  EXPECT_GT(played, 60);
}

namespace {

// At 120 per minute and 96 to the beat, a tick is 1/192 s: a program, a controller, a pitch bend,
// a pressure and a system-exclusive message between notes, every one at its own time.
const midi_builder::Bytes kSettings = midi_builder::File(0, kPpq,
                                                         {Track()
                                                              .Event(0, {0xC2, 40})
                                                              .Event(0, {0x92, 60, 100})
                                                              .Event(96, {0xB2, 7, 90})
                                                              .Event(0, {0xA2, 60, 50})
                                                              .Event(96, {0x82, 60, 0})
                                                              .Event(0, {0xE2, 0x00, 0x50})
                                                              .SysEx(96, {0x41, 0x10, 0xF7})
                                                              .Event(0, {0xD2, 30})
                                                              .Event(96, {0x92, 64, 100})
                                                              .Event(96, {0x82, 64, 0})
                                                              .End()});

// What reached the synthesiser apart from the resets of every channel.
std::vector<RecordingSynthesiser::Received> TunesOwn(const RecordingSynthesiser& synth) {
  std::vector<RecordingSynthesiser::Received> own;
  for (const RecordingSynthesiser::Received& r : synth.received) {
    const bool reset = ((r.status & 0xF0) == 0xB0 && (r.data1 == 64 || r.data1 >= 120)) ||
                       ((r.status & 0xF0) == 0xC0 && r.data1 == 0);
    if (!reset) {
      own.push_back(r);
    }
  }
  return own;
}

}  // namespace

// Starting part-way, the settings made before that time are handed over at once and their notes
// are not; what follows plays at its own time counted from the new start.
TEST(SequencerTest, PlayFromReplaysTheSettingsBeforeItWithoutTheirNotes) {
  const platform::MidiFile file = Read(kSettings);
  struct Case {
    double from;
    std::vector<std::uint8_t> replayed;  // statuses handed over before the first frame
    std::uint64_t nextFrame;             // where the first event after the start falls
    std::uint8_t nextStatus;
  };
  const double tick = 1 / 192.0;
  for (const Case& c :
       {Case{0.0, {}, 0, 0xC2}, Case{0.25, {0xC2}, Frame(0.5) - Frame(0.25), 0xB2},
        Case{0.5, {0xC2}, 0, 0xB2}, Case{1.1, {0xC2, 0xB2, 0xE2}, Frame(1.5) - Frame(1.1), 0xF0},
        Case{1.6, {0xC2, 0xB2, 0xE2, 0xF0, 0xD2}, Frame(2.0) - Frame(1.6), 0x92},
        Case{96 * 5 * tick + 0.01, {0xC2, 0xB2, 0xE2, 0xF0, 0xD2}, 0, 0}}) {
    SCOPED_TRACE(c.from);
    RecordingSynthesiser synth;
    platform::Sequencer sequencer(file, synth, kRate);
    sequencer.PlayFrom(c.from);
    std::vector<std::uint8_t> replayed;
    for (const RecordingSynthesiser::Received& r : TunesOwn(synth)) {
      replayed.push_back(r.status);
    }
    EXPECT_EQ(replayed, c.replayed);
    const std::size_t before = TunesOwn(synth).size();
    RenderFor(sequencer, Frame(3.0), 512);
    const std::vector<RecordingSynthesiser::Received> own = TunesOwn(synth);
    if (c.nextStatus == 0) {
      EXPECT_TRUE(sequencer.Ended()) << "a start past the end ends the tune";
      EXPECT_EQ(own.size(), before);
      continue;
    }
    ASSERT_GT(own.size(), before);
    EXPECT_EQ(own[before].status, c.nextStatus);
    EXPECT_EQ(own[before].frame, c.nextFrame);
  }
}

// A flood of notes at one moment is handed over a bounded number at a time, so that no call holds
// the stream up; every one of them arrives, and the stream keeps its frames.
TEST(SequencerTest, FloodOfEventsAtOneMomentIsHandedOverBoundedPerCall) {
  Track track;
  constexpr int kNotes = 5000;
  for (int i = 0; i < kNotes; ++i) {
    track.Event(0, {0x90, static_cast<std::uint8_t>(i % 128), 1});
  }
  const platform::MidiFile file = Read(midi_builder::File(0, kPpq, {track.End(96)}));
  RecordingSynthesiser synth;
  platform::Sequencer sequencer(file, synth, kRate);
  sequencer.Play();
  std::vector<float> buffer(2 * 64);
  std::size_t seen = 0;
  int calls = 0;
  while (seen < kNotes && calls < 100) {
    sequencer.Render(buffer.data(), 64);
    ++calls;
    const std::size_t now = synth.received.size();
    EXPECT_LE(now - seen, static_cast<std::size_t>(platform::Sequencer::kEventsPerRender));
    seen = now;
    EXPECT_EQ(synth.rendered, static_cast<std::uint64_t>(calls) * 64);
  }
  EXPECT_EQ(seen, static_cast<std::size_t>(kNotes));
}
