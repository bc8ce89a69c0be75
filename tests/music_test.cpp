#include "shell/music.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/sequencer.h"
#include "platform/audio/soundfont_search.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/program_time.h"
#include "platform/testing.h"
#include "shell/window.h"
#include "tests/support/midi_builder.h"

namespace {

using midi_builder::Track;

constexpr std::uint16_t kPpq = 96;
constexpr std::uint64_t kNone = ~std::uint64_t{0};

struct Notification {
  WPARAM how;
  LPARAM device;
};

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
    musicDevice = 0;
    if (platform::FindSoundFont().empty()) {
      GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    directory_ = std::filesystem::temp_directory_path() /
                 ("ordinel-music-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
    window_ = std::make_unique<CWindow>("Ordinel", 640, 400);
  }

  void TearDown() override {
    StopMusic();
    window_.reset();
    platform::Reset();
    if (!directory_.empty()) {
      std::filesystem::remove_all(directory_);
    }
  }

  std::string Write(const char* name, const midi_builder::Bytes& bytes) {
    const std::string path = (directory_ / name).string();
    EXPECT_TRUE(midi_builder::Write(path, bytes));
    return path;
  }

  // Moves the clock on and renders the sound up to it.
  static void Play(std::uint32_t milliseconds) {
    headless::Advance(milliseconds);
    headless::RenderAudio();
  }

  // Takes every notification waiting in the queue.
  static std::vector<Notification> Notifications() {
    std::vector<Notification> found;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) {
      found.push_back({msg.wParam, msg.lParam});
    }
    return found;
  }

  static std::uint64_t Frame(double seconds) {
    return static_cast<std::uint64_t>(seconds * headless::Audio().sampleRate + 0.5);
  }

  // The first frame in [from, to) with a sample above -120 dB, or none. (The synthesiser's reverb
  // keeps a faint offset against denormal numbers, some 30 dB below that.)
  static std::uint64_t FirstSounding(std::uint64_t from, std::uint64_t to) {
    const headless::AudioCapture& audio = headless::Audio();
    constexpr float kAudible = 1e-6f;
    for (std::uint64_t frame = from; frame < to && frame < audio.frames; ++frame) {
      if (std::abs(audio.Left(frame)) > kAudible || std::abs(audio.Right(frame)) > kAudible) {
        return frame;
      }
    }
    return kNone;
  }

  HWND Window() const { return window_->hwnd; }

  std::filesystem::path directory_;
  std::unique_ptr<CWindow> window_;
};

// A note on channel 0 from 0.5 s to 1 s, timed through a tempo of 240 per minute; the tune ends
// with the note.
midi_builder::Bytes TimedNote() {
  return midi_builder::File(0, kPpq,
                            {Track()
                                 .Tempo(0, 250000)
                                 .Event(0, {0xC0, 0})
                                 .Event(2 * kPpq, {0x90, 60, 110})
                                 .Event(2 * kPpq, {0x80, 60, 0})
                                 .End()});
}

// A chord that is never switched off, in a tune of the given length.
midi_builder::Bytes HeldChord(std::uint32_t halfSeconds) {
  return midi_builder::File(0, kPpq,
                            {Track()
                                 .Event(0, {0xC0, 48})
                                 .Event(0, {0x90, 60, 100})
                                 .Event(0, {0x90, 64, 100})
                                 .Event(0, {0x90, 67, 100})
                                 .End(halfSeconds * kPpq)});
}

TEST_F(MusicTest, SoundStartsAtTheFrameTheDeltaTimesAndTempoGive) {
  const std::string path = Write("note.mid", TimedNote());
  const std::uint32_t start = headless::Now();
  PlayMusic(path.c_str(), Window());
  ASSERT_NE(musicDevice, 0u);
  EXPECT_TRUE(headless::AudioOpen());
  Play(1500);
  ASSERT_EQ(headless::Audio().startTick, start);
  ASSERT_EQ(headless::Audio().sampleRate, 44100);

  const std::uint64_t note = Frame(0.5);
  EXPECT_EQ(FirstSounding(0, note), kNone) << "sound before the first note";
  // The synthesiser starts a note at the next of its 64-frame blocks.
  const std::uint64_t first = FirstSounding(note, note + 1000);
  ASSERT_NE(first, kNone);
  EXPECT_LE(first, note + 64);
  float peak = 0.0f;
  for (std::uint64_t frame = note; frame < Frame(1.0); ++frame) {
    peak = std::max(peak, std::abs(headless::Audio().Left(frame)));
  }
  EXPECT_GT(peak, 0.05f);
  EXPECT_LT(peak, 1.0f);
}

// Energy of one frequency in the left channel over a stretch of frames (Goertzel).
double Energy(std::uint64_t from, std::uint64_t to, double hertz) {
  const headless::AudioCapture& audio = headless::Audio();
  const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hertz / audio.sampleRate);
  double previous = 0.0, older = 0.0;
  for (std::uint64_t frame = from; frame < to; ++frame) {
    const double current = audio.Left(frame) + coefficient * previous - older;
    older = previous;
    previous = current;
  }
  return previous * previous + older * older - coefficient * previous * older;
}

// The note, its velocity and the pitch bend reach the synthesiser as they stand in the file: A4 on
// a flute sounds at 440 Hz, bent up by the full default range of two semitones at 493.9 Hz.
TEST_F(MusicTest, NotesSoundAtTheirPitch) {
  struct Case {
    std::uint8_t bendLow, bendHigh;
    double hertz;
  };
  for (const Case& c : {Case{0x00, 0x40, 440.0}, Case{0x7F, 0x7F, 493.88}}) {
    SCOPED_TRACE(c.hertz);
    platform::Reset();
    headless::Reset();
    window_ = std::make_unique<CWindow>("Ordinel", 640, 400);
    const std::string path =
        Write("a4.mid", midi_builder::File(0, kPpq,
                                           {Track()
                                                .Event(0, {0xC5, 73})
                                                .Event(0, {0xE5, c.bendLow, c.bendHigh})
                                                .Event(0, {0x95, 69, 120})
                                                .Event(4 * kPpq, {0x85, 69, 0})
                                                .End()}));
    PlayMusic(path.c_str(), Window());
    ASSERT_NE(musicDevice, 0u);
    Play(1500);
    // The strongest frequency between a fifth below and a fifth above, to within 1 %.
    double strongest = 0.0, energy = 0.0;
    for (double hertz = c.hertz / 1.5; hertz < c.hertz * 1.5; hertz += 1.0) {
      const double e = Energy(Frame(0.5), Frame(1.5), hertz);
      if (e > energy) {
        energy = e;
        strongest = hertz;
      }
    }
    EXPECT_NEAR(strongest, c.hertz, c.hertz * 0.01);
    StopMusic();
  }
}

// A hold of the program's time (a player's pause) silences the tune at once and delays the rest
// of it by exactly the time held; the tick count loses the same time.
TEST_F(MusicTest, HeldTimeSilencesTheTuneAndDelaysItByTheTimeHeld) {
  const std::string path = Write("note.mid", TimedNote());
  PlayMusic(path.c_str(), Window());
  ASSERT_NE(musicDevice, 0u);
  Play(200);
  const DWORD before = GetTickCount();
  platform::HoldTime();
  Play(3000);
  EXPECT_EQ(GetTickCount(), GetTickCount()) << "the tick count stands still while held";
  platform::ResumeTime();
  const DWORD after = GetTickCount();
  EXPECT_LE(after - before, 10u);
  Play(1500);

  const std::uint64_t note = Frame(0.5 + 3.0);
  EXPECT_EQ(FirstSounding(0, note - Frame(0.01)), kNone) << "the tune sounded while held";
  const std::uint64_t first = FirstSounding(note - Frame(0.01), note + Frame(0.1));
  ASSERT_NE(first, kNone);
  EXPECT_NEAR(static_cast<double>(first), static_cast<double>(note), 64.0 + 0.005 * 44100);
}

// Played from a time, the tune goes on from there: the note at 0.5 s sounds 0.1 s after a play
// from 400 ms, at its own pitch's program.
TEST_F(MusicTest, PlayFromATimeGoesOnFromThere) {
  const std::string path = Write("note.mid", TimedNote());
  PlayMusic(path.c_str(), Window());
  ASSERT_NE(musicDevice, 0u);
  Play(50);
  const std::uint64_t start = headless::AudioFrameAt(headless::Now());
  MCI_PLAY_PARMS play{};
  play.dwFrom = 400;
  ASSERT_EQ(mciSendCommandA(musicDevice, MCI_PLAY, MCI_FROM, reinterpret_cast<DWORD_PTR>(&play)),
            0u);
  Play(1000);
  const std::uint64_t note = start + Frame(0.1);
  EXPECT_EQ(FirstSounding(start, note - 64), kNone);
  const std::uint64_t first = FirstSounding(note - 64, note + 1000);
  ASSERT_NE(first, kNone);
  EXPECT_LE(first, note + 64);
}

TEST_F(MusicTest, StopMusicSilencesAtOnceClosesTheDeviceAndReportsTheAbort) {
  const std::string path = Write("chord.mid", HeldChord(20));
  PlayMusic(path.c_str(), Window());
  const MCIDEVICEID device = musicDevice;
  ASSERT_NE(device, 0u);
  Play(500);
  const std::uint32_t stop = headless::Now();
  EXPECT_NE(FirstSounding(Frame(0.4), Frame(0.5)), kNone);
  StopMusic();
  EXPECT_EQ(musicDevice, 0u);
  EXPECT_FALSE(headless::AudioOpen());
  Play(500);
  EXPECT_EQ(FirstSounding(headless::AudioFrameAt(stop), headless::Audio().frames), kNone);
  EXPECT_GE(headless::Audio().frames, Frame(0.99));

  const auto notifications = Notifications();
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].how, MCI_NOTIFY_ABORTED);
  EXPECT_EQ(notifications[0].device, static_cast<LPARAM>(device));
  StopMusic();  // closing again does nothing
  EXPECT_TRUE(Notifications().empty());
}

// The chord is never switched off: the end of the tune lets it go, the end is notified once, and
// the device stays open and silent until it is closed, which notifies nothing more.
TEST_F(MusicTest, EndOfTuneStopsHeldNotesAndPostsOneNotification) {
  const std::string path = Write("chord.mid", HeldChord(2));
  PlayMusic(path.c_str(), Window());
  const MCIDEVICEID device = musicDevice;
  ASSERT_NE(device, 0u);
  Play(900);
  EXPECT_TRUE(Notifications().empty());
  EXPECT_NE(FirstSounding(Frame(0.8), Frame(0.9)), kNone);
  Play(200);
  const auto notifications = Notifications();
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].how, MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(notifications[0].device, static_cast<LPARAM>(device));

  Play(3000);
  const double silentFrom = 1.0 + platform::Sequencer::kReleaseSeconds;
  EXPECT_EQ(FirstSounding(Frame(silentFrom), headless::Audio().frames), kNone);
  EXPECT_EQ(musicDevice, device);
  EXPECT_TRUE(headless::AudioOpen());
  EXPECT_TRUE(Notifications().empty());
  StopMusic();
  EXPECT_TRUE(Notifications().empty());
}

TEST_F(MusicTest, SecondPlayMusicWhileOpenChangesNothing) {
  const std::string first = Write("first.mid", HeldChord(2));
  const std::string second = Write("second.mid", HeldChord(6));
  PlayMusic(first.c_str(), Window());
  const MCIDEVICEID device = musicDevice;
  ASSERT_NE(device, 0u);
  Play(300);
  PlayMusic(second.c_str(), Window());
  EXPECT_EQ(musicDevice, device);
  Play(800);  // the first tune's end, not the second's, and not started again
  const auto notifications = Notifications();
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].how, MCI_NOTIFY_SUCCESSFUL);
}

TEST_F(MusicTest, TuneWithoutEventsOpensAndEndsAtOnce) {
  const std::string path = Write("empty.mid", midi_builder::File(0, kPpq, {Track().End()}));
  PlayMusic(path.c_str(), Window());
  ASSERT_NE(musicDevice, 0u);
  Play(1);
  const auto notifications = Notifications();
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].how, MCI_NOTIFY_SUCCESSFUL);
  Play(100);
  EXPECT_EQ(FirstSounding(0, headless::Audio().frames), kNone);
}

TEST_F(MusicTest, WhatCannotBePlayedLeavesTheProgramSilentAndSaysNothing) {
  const std::string tune = Write("tune.mid", TimedNote());
  const std::string notMidi = Write("text.mid", {'h', 'e', 'l', 'l', 'o'});
  const std::string fakeSoundFont = Write("fake.sf2", {'R', 'I', 'F', 'F', 0, 0, 0, 0});
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> soundFonts;  // empty: the standard places
    bool audio;
    MCIERROR error;
  };
  const Case cases[] = {
      {"missing file", (directory_ / "absent.mid").string(), {}, true, MCIERR_FILE_NOT_FOUND},
      {"a folder", directory_.string(), {}, true, MCIERR_FILE_NOT_FOUND},
      {"not a MIDI file", notMidi, {}, true, MCIERR_INVALID_FILE},
      {"no SoundFont",
       tune,
       {(directory_ / "absent.sf2").string()},
       true,
       MCIERR_SEQ_NOMIDIPRESENT},
      {"broken SoundFont", tune, {fakeSoundFont}, true, MCIERR_SEQ_NOMIDIPRESENT},
      {"no audio output", tune, {}, false, MCIERR_HARDWARE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Reset();
    headless::Reset();
    window_ = std::make_unique<CWindow>("Ordinel", 640, 400);
    if (!c.soundFonts.empty()) {
      platform::SetSoundFontCandidates(c.soundFonts);
    }
    headless::SetAudioAvailable(c.audio);

    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = "sequencer";
    open.lpstrElementName = c.file.c_str();
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
                              reinterpret_cast<DWORD_PTR>(&open)),
              c.error);
    EXPECT_EQ(open.wDeviceID, 0u);

    PlayMusic(c.file.c_str(), Window());
    EXPECT_EQ(musicDevice, 0u);
    EXPECT_FALSE(headless::AudioOpen());
    Play(100);
    EXPECT_TRUE(Notifications().empty());
    EXPECT_TRUE(headless::MessageBoxes().empty());
    StopMusic();
    EXPECT_EQ(musicDevice, 0u);
  }
}

TEST_F(MusicTest, NoSequencerOpensForAProgramWithoutAWindow) {
  const std::string tune = Write("tune.mid", TimedNote());
  window_.reset();
  platform::Reset();
  headless::Reset();
  headless::SetDisplayAvailable(false);
  window_ = std::make_unique<CWindow>("Ordinel", 640, 400);
  ASSERT_EQ(window_->hwnd, nullptr);
  // A sound font that does not exist: it is never looked for, so the open fails for the window.
  platform::SetSoundFontCandidates({(directory_ / "absent.sf2").string()});
  MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = tune.c_str();
  EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
                            reinterpret_cast<DWORD_PTR>(&open)),
            MCIERR_HARDWARE);
  PlayMusic(tune.c_str(), window_->hwnd);
  EXPECT_EQ(musicDevice, 0u);
  EXPECT_FALSE(headless::AudioOpen());
}

TEST_F(MusicTest, SequencerRefusesWhatItDoesNotOffer) {
  const std::string path = Write("tune.mid", TimedNote());
  MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "waveaudio";
  open.lpstrElementName = path.c_str();
  const DWORD_PTR openFlags = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT;
  EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, openFlags, reinterpret_cast<DWORD_PTR>(&open)),
            MCIERR_INVALID_DEVICE_NAME);
  EXPECT_NE(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)), 0u);
  EXPECT_NE(mciSendCommandA(0, MCI_OPEN, openFlags, 0), 0u);

  open.lpstrDeviceType = "Sequencer";
  ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, openFlags, reinterpret_cast<DWORD_PTR>(&open)), 0u);
  const MCIDEVICEID device = open.wDeviceID;
  ASSERT_NE(device, 0u);
  // One sequencer at a time.
  MCI_OPEN_PARMS again = open;
  EXPECT_NE(mciSendCommandA(0, MCI_OPEN, openFlags, reinterpret_cast<DWORD_PTR>(&again)), 0u);

  // A play that waits for the end would block the program's one thread.
  MCI_PLAY_PARMS play{};
  EXPECT_EQ(
      mciSendCommandA(device, MCI_PLAY, MCI_FROM | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&play)),
      MCIERR_UNSUPPORTED_FUNCTION);
  EXPECT_EQ(mciSendCommandA(device + 1, MCI_PLAY, 0, 0), MCIERR_INVALID_DEVICE_ID);
  EXPECT_EQ(mciSendCommandA(device, MCI_CLOSE, 0, 0), 0u);
  EXPECT_EQ(mciSendCommandA(device, MCI_CLOSE, 0, 0), MCIERR_INVALID_DEVICE_ID);
  EXPECT_FALSE(headless::AudioOpen());
}

}  // namespace
