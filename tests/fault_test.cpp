// The whole program on the headless host under what a user can do to it: quit at any moment, run
// it on a tick counter about to wrap, switch away from it, and give it missing or damaged data
// files. Each run is WinMain itself, from a folder of the test's own pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/effect_table.h"
#include "platform/program_time.h"
#include "tests/support/demo_files.h"
#include "tests/support/demo_run.h"
#include "tests/support/empty_directory.h"

namespace {

using demo_files::Form;
using demo_run::Present;
using demo_run::Result;

const int kEffects = static_cast<int>(Effects().size());

// "Bump" for the effect named "bump": test names are capitalised.
std::string EffectTitle(int effect) {
  std::string title(Effects()[effect].name);
  title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

// A slow machine: each read of the clock moves it 100 ms, so an effect shows 50 to 90 frames and a
// whole run takes a second or two even under the sanitizers.
constexpr std::uint32_t kSlowStep = 100;

const host::Event kEscape{host::EventKind::KeyDown, VK_ESCAPE};
const host::Event kClose{host::EventKind::Close};

// Follows a run present by present, for runs whose effects draw no black frame of their own: the
// black ones are the closing frames.
struct Tracker {
  int effect = 0;  // the effect whose frames come now, 0 for the first
  std::size_t frames = 0;
  std::uint32_t firstTick = 0;

  // True when the present was the closing frame of an effect.
  bool Add(const Present& present) {
    if (present.black) {
      ++effect;
      frames = 0;
      return true;
    }
    if (frames++ == 0) {
      firstTick = present.tick;
    }
    return false;
  }
};

// The images held once the effects up to this one (0 for the first) have been initialised.
std::size_t ImagesUpTo(int effect) {
  return 3 + (effect >= 1 ? 1 : 0) + (effect >= 4 ? 1 : 0);
}

// Shutdown happened, in full: 0 returned, the music closed with its audio stream and threads,
// window and class gone, the display's contexts and surface deleted, only the effects' images left.
void ExpectShutDown(const Result& result, std::size_t images) {
  EXPECT_EQ(result.returned, 0);
  EXPECT_FALSE(result.musicOpen);
  EXPECT_FALSE(result.audioOpen);
  EXPECT_EQ(result.threadsAfter, result.threadsBefore) << "threads left running";
  EXPECT_FALSE(result.windowOpen);
  EXPECT_FALSE(result.classRegistered);
  EXPECT_EQ(result.gdi.deviceContexts, 0u);
  EXPECT_EQ(result.gdi.bitmaps, result.imagesLoaded) << "graphics objects left besides the images";
  EXPECT_EQ(result.imagesLoaded, images);
}

std::size_t BlackFrames(const Result& result) {
  std::size_t count = 0;
  for (const Present& present : result.presents) {
    count += present.black ? 1 : 0;
  }
  return count;
}

// Every present of the run at least 10 ms after the one before, by the wrapping tick counter.
void ExpectPaced(const std::vector<Present>& presents) {
  for (std::size_t i = 1; i < presents.size(); ++i) {
    ASSERT_GE(static_cast<std::int32_t>(presents[i].tick - presents[i - 1].tick), 10)
        << "present " << i;
  }
}

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_files::WritePictures();
    demo_files::WriteMusic();
  }

  EmptyDirectory folder;
};

TEST_F(FaultTest, TheWholeSequenceRunsToItsEndAndShutsDown) {
  demo_run::Options options;  // a fast machine: a frame every 10 ms
  const Result result = demo_run::Run(options);
  const std::vector<demo_run::Segment> segments = demo_run::Segments(result.presents);
  ASSERT_EQ(segments.size(), Effects().size());
  for (int e = 0; e < kEffects; ++e) {
    const demo_run::Segment& segment = segments[e];
    SCOPED_TRACE(EffectTitle(e));
    EXPECT_TRUE(segment.closed);
    // Its budget is used up to within a frame.
    const std::uint32_t first = result.presents[segment.first].tick;
    const std::uint32_t closing = result.presents[segment.first + segment.frames].tick;
    const auto budget = static_cast<std::uint32_t>(Effects()[e].seconds * 1000);
    EXPECT_GE(closing - first, budget - 20u);
    EXPECT_LE(closing - first, budget + 20u);
  }
  ExpectPaced(result.presents);
  EXPECT_TRUE(result.musicPlayed);
  ExpectShutDown(result, ImagesUpTo(kEffects));
}

// Escape or the close box at a moment of one effect.
enum class Moment { Init, FirstFrame, Middle, NearEnd };

const char* MomentName(Moment moment) {
  switch (moment) {
    case Moment::Init:
      return "DuringInit";
    case Moment::FirstFrame:
      return "AfterFirstFrame";
    case Moment::Middle:
      return "InTheMiddle";
    case Moment::NearEnd:
      return "NearTheEnd";
  }
  return "?";
}

void PrintTo(Moment moment, std::ostream* os) {
  *os << MomentName(moment);
}

using QuitCase = std::tuple<int, Moment, bool>;  // effect, moment, close box (else Escape)

class QuitTest : public FaultTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, EndsTheSequenceThereAndShutsDownInOrder) {
  // Not a structured binding: the lambdas below capture them, which clang 14 refuses for those.
  const int effect = std::get<0>(GetParam());
  const Moment moment = std::get<1>(GetParam());
  const bool close = std::get<2>(GetParam());
  const host::Event quit = close ? kClose : kEscape;
  Tracker tracker;
  bool quitGiven = false;
  std::size_t presentsWhenGiven = 0;
  const auto give = [&](std::size_t presents) {
    headless::PushEvent(quit);
    quitGiven = true;
    presentsWhenGiven = presents;
  };

  demo_run::Options options;
  options.tickStep = kSlowStep;
  options.beforeStart = [&] {
    // Pending from the start, it waits in the queue while the first effect's Init runs.
    if (effect == 0 && moment == Moment::Init) {
      give(0);
    }
  };
  options.onPresent = [&](const std::vector<Present>& presents) {
    const bool closing = tracker.Add(presents.back());
    if (quitGiven || tracker.effect != effect) {
      return;
    }
    const std::uint32_t elapsed = presents.back().tick - tracker.firstTick;
    bool now = false;
    switch (moment) {
      case Moment::Init:
        // The previous effect's closing frame: the next thing to run is this effect's Init.
        now = closing;
        break;
      case Moment::FirstFrame:
        now = tracker.frames == 1;
        break;
      case Moment::Middle:
        now = !closing && elapsed >= 8500;
        break;
      case Moment::NearEnd:
        // Early enough that the frame after it, drawn before the close is seen, is not the last.
        now = !closing && elapsed >= 15500;
        break;
    }
    if (now) {
      give(presents.size());
    }
  };
  const Result result = demo_run::Run(options);

  ASSERT_TRUE(quitGiven);
  if (!result.presents.empty()) {
    EXPECT_TRUE(result.musicPlayed);
  }
  EXPECT_EQ(result.presents.size(), presentsWhenGiven) << "a frame was shown after the quit";
  EXPECT_EQ(BlackFrames(result), static_cast<std::size_t>(effect))
      << "only the effects before it closed with a black frame";
  ExpectShutDown(result, ImagesUpTo(effect));
}

std::string QuitCaseName(const ::testing::TestParamInfo<QuitCase>& param) {
  const auto [effect, moment, close] = param.param;
  return std::string(close ? "CloseBox" : "Escape") + MomentName(moment) + "Of" +
         EffectTitle(effect);
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, QuitTest,
                         ::testing::Combine(::testing::Range(0, kEffects),
                                            ::testing::Values(Moment::Init, Moment::FirstFrame,
                                                              Moment::Middle, Moment::NearEnd),
                                            ::testing::Bool()),
                         QuitCaseName);

std::string EffectName(const ::testing::TestParamInfo<int>& param) {
  return EffectTitle(param.param);
}

// Runs slowly up to the given effect, then fast (a frame every 10 ms) for that effect, and
// presses Escape once it has closed. ticksAtStart receives the clock's value when the effect's Run
// is about to read it for the first time.
Result RunFastEffect(int effect, std::uint32_t startTicks, std::uint32_t& ticksAtStart) {
  Tracker tracker;
  demo_run::Options options;
  options.startTicks = startTicks;
  options.tickStep = effect == 0 ? 1 : kSlowStep;
  // The display's Create reads the clock once before the first effect starts.
  ticksAtStart = startTicks + 1;
  options.onPresent = [&](const std::vector<Present>& presents) {
    if (!tracker.Add(presents.back())) {
      return;
    }
    if (tracker.effect == effect) {
      ticksAtStart = headless::Now();
      headless::SetTickStep(1);
    } else if (tracker.effect == effect + 1) {
      headless::PushEvent(kEscape);
    }
  };
  return demo_run::Run(options);
}

class TickWrapTest : public FaultTest, public ::testing::WithParamInterface<int> {};

TEST_P(TickWrapTest, AnEffectStartingJustBeforeTheWrapKeepsItsBudgetAndPace) {
  const int effect = GetParam();
  std::uint32_t plainStart = 0;
  const Result plain = RunFastEffect(effect, 0, plainStart);
  // Started again so that the effect starts 5 ms before the counter wraps.
  const std::uint32_t wrapStart = 0u - 5u;
  std::uint32_t start = 0;
  const Result wrapped = RunFastEffect(effect, wrapStart - plainStart, start);
  ASSERT_EQ(start, wrapStart);

  const std::vector<demo_run::Segment> plainSegments = demo_run::Segments(plain.presents);
  const std::vector<demo_run::Segment> segments = demo_run::Segments(wrapped.presents);
  ASSERT_EQ(segments.size(), static_cast<std::size_t>(effect + 1));
  const demo_run::Segment& segment = segments[effect];
  ASSERT_TRUE(segment.closed);
  EXPECT_EQ(segment.frames, plainSegments[effect].frames) << "the budget did not hold";
  // The same pace, frame by frame, counted from the effect's start.
  for (std::size_t i = 0; i <= segment.frames; ++i) {
    const std::size_t at = segment.first + i;
    ASSERT_EQ(wrapped.presents[at].tick - start, plain.presents[at].tick - plainStart)
        << "frame " << i;
  }
  EXPECT_LT(wrapped.presents[segment.first + segment.frames].tick, 0x80000000u)
      << "the closing frame comes after the wrap";
  ExpectPaced(wrapped.presents);
  ExpectShutDown(wrapped, ImagesUpTo(effect + 1 < kEffects ? effect + 1 : effect));
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, TickWrapTest, ::testing::Range(0, kEffects), EffectName);

class SwitchAwayTest : public FaultTest, public ::testing::WithParamInterface<int> {};

// The left channel of everything the run's audio stream played, from its opening on.
struct Recording {
  std::vector<float> left;
  std::uint32_t startTick = 0;
  int sampleRate = 0;

  void Start() {
    left.clear();
    headless::OnAudio([this](const float* samples, std::size_t frames, std::uint64_t /*first*/) {
      for (std::size_t i = 0; i < frames; ++i) {
        left.push_back(samples[2 * i]);
      }
    });
  }
  void Stop() {
    startTick = headless::Audio().startTick;
    sampleRate = headless::Audio().sampleRate;
  }
  std::int64_t FrameAt(std::uint32_t tick) const {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(tick - startTick)) * sampleRate /
           1000;
  }
};

// The shift, in frames, that best lines up a second of one recording from a frame with the other
// from its frame, searched over 30 ms either way. (A shorter stretch may hold no note's start, and
// a held note alone lines up at every period of its pitch.)
std::int64_t Misalignment(const Recording& a, std::int64_t fromA, const Recording& b,
                          std::int64_t fromB) {
  const std::int64_t window = a.sampleRate;
  const std::int64_t reach = a.sampleRate * 30 / 1000;
  const auto size = [](const Recording& r) { return static_cast<std::int64_t>(r.left.size()); };
  if (fromA < 0 || fromA + window > size(a) || fromB - reach < 0 ||
      fromB + reach + window > size(b)) {
    ADD_FAILURE() << "no sound recorded there";
    return reach;
  }
  std::int64_t best = 0;
  double bestSum = -1.0;
  for (std::int64_t shift = -reach; shift <= reach; ++shift) {
    double sum = 0.0;
    for (std::int64_t i = 0; i < window; i += 2) {
      sum += double{a.left[static_cast<std::size_t>(fromA + i)]} *
             b.left[static_cast<std::size_t>(fromB + shift + i)];
    }
    if (sum > bestSum) {
      bestSum = sum;
      best = shift;
    }
  }
  return best;
}

// Switched away for 30 s in the middle of an effect: the picture and the tune wait together, and
// the rest of the demo plays as it would have, every later scene starting where the tune is at the
// same moment of the run.
TEST_P(SwitchAwayTest, PictureAndTuneWaitTogetherAndPlayOnInStep) {
  const int effect = GetParam();
  demo_run::Options options;
  options.tickStep = kSlowStep;
  Recording plainSound;
  options.beforeStart = [&] { plainSound.Start(); };
  const Result plain = demo_run::Run(options);
  plainSound.Stop();
  ASSERT_TRUE(plain.musicPlayed);

  constexpr std::uint32_t kAway = 30 * 1000;
  Tracker tracker;
  std::size_t presentsWhenAway = 0;
  std::uint32_t back = 0;
  options.onPresent = [&](const std::vector<Present>& presents) {
    const bool closing = tracker.Add(presents.back());
    if (presentsWhenAway == 0 && tracker.effect == effect && !closing &&
        presents.back().tick - tracker.firstTick >= 8000) {
      presentsWhenAway = presents.size();
      headless::PushEvent(host::Event{host::EventKind::FocusLost});
      back = headless::Now() + kAway;
      headless::ScheduleEvent(back, host::Event{host::EventKind::FocusGained});
    }
  };
  Recording awaySound;
  options.beforeStart = [&] { awaySound.Start(); };
  const Result away = demo_run::Run(options);
  awaySound.Stop();
  const std::uint64_t held = platform::CurrentHold().heldMilliseconds;
  ASSERT_NE(presentsWhenAway, 0u);

  // The wait is no part of the effect: it goes on after the return.
  ASSERT_GE(away.presents.size(), presentsWhenAway + 3);
  EXPECT_GE(away.presents[presentsWhenAway + 1].tick, back);
  EXPECT_FALSE(away.presents[presentsWhenAway + 2].black);
  EXPECT_GT(held, kAway - 1000u);
  EXPECT_LE(held, kAway);

  const std::vector<demo_run::Segment> plainSegments = demo_run::Segments(plain.presents);
  const std::vector<demo_run::Segment> segments = demo_run::Segments(away.presents);
  ASSERT_EQ(segments.size(), Effects().size());
  EXPECT_NEAR(static_cast<double>(segments[effect].frames),
              static_cast<double>(plainSegments[effect].frames), 3.0);
  for (int e = effect + 1; e < kEffects; ++e) {
    SCOPED_TRACE(EffectTitle(e));
    EXPECT_EQ(segments[e].frames, plainSegments[e].frames);
    // At the scene's first frame the tune is where it was at the same moment of the plain run,
    // the time held taken out.
    const std::uint32_t cut = away.presents[segments[e].first].tick;
    const std::int64_t shift =
        Misalignment(awaySound, awaySound.FrameAt(cut), plainSound,
                     plainSound.FrameAt(cut - static_cast<std::uint32_t>(held)));
    EXPECT_LE(std::abs(shift), awaySound.sampleRate * 2 / 1000) << shift << " frames";
  }
  EXPECT_TRUE(segments.back().closed);
  ExpectShutDown(away, 5);
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, SwitchAwayTest, ::testing::Range(0, kEffects), EffectName);

// What an effect shows when one of its files is faulty.
enum class Shows {
  Good,       // as with the good file
  Black,      // black frames for its whole time
  Reference,  // as with the reference picture of the case
  Drawn,      // a picture (no black frame), whatever part of it the file still gives
};

struct FileCase {
  std::string name;
  std::map<std::string, Form> forms;
  std::vector<Shows> shows;  // one an effect, in the order of the sequence
  std::map<std::string, Form> reference;
  demo_files::MusicForm music = demo_files::MusicForm::Good;
  bool musicPlays = true;
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

// The effect that reads a picture, by its place in the table.
int EffectOf(const std::string& file) {
  const std::string_view name = file == "games.bmp"      ? "wave"
                                : file == "contents.bmp" ? "tunnel"
                                                         : "bump";
  const EffectEntry* entry = FindEffect(name);
  return entry == nullptr ? 0 : static_cast<int>(entry - Effects().data());
}

// One file in a faulty form; the effect that reads it shows what is said, the others are as with
// good files.
FileCase OneFile(const std::string& file, Form form, Shows shows, Form reference = Form::Good) {
  FileCase c;
  std::string base = file.substr(0, file.find('.'));
  base[0] = static_cast<char>(std::toupper(base[0]));
  c.name = base + demo_files::FormName(form);
  c.forms = {{file, form}};
  c.shows.assign(Effects().size(), Shows::Good);
  c.shows[EffectOf(file)] = shows;
  c.reference = {{file, reference}};
  return c;
}

std::vector<FileCase> FileCases() {
  std::vector<FileCase> cases;
  // A relief that cannot be read is flat; a light that cannot be read gives none; a colour image
  // that cannot be read gives black; a stencil that cannot be read lets nothing through; a picture
  // that cannot be read is not drawn, as if every pixel were transparent.
  // A picture of another depth than 24 bits is loaded at its own depth, which the image does not
  // take: it counts as one that cannot be read.
  for (const Form unreadable : {Form::Missing, Form::Truncated, Form::Hostile, Form::WrongDepth}) {
    cases.push_back(OneFile("bump.bmp", unreadable, Shows::Reference, Form::Flat));
    cases.push_back(OneFile("light.bmp", unreadable, Shows::Black));
    cases.push_back(OneFile("map.bmp", unreadable, Shows::Black));
    cases.push_back(OneFile("games.bmp", unreadable, Shows::Black));
    cases.push_back(OneFile("contents.bmp", unreadable, Shows::Reference, Form::White));
  }
  // A single white pixel: pixels an image does not have read as 0. The bump effect never reads
  // the relief or colour at (0, 0), and reads the light there only where it is out of range.
  cases.push_back(OneFile("bump.bmp", Form::OneByOne, Shows::Reference, Form::Flat));
  cases.push_back(OneFile("light.bmp", Form::OneByOne, Shows::Reference, Form::WhiteCorner));
  cases.push_back(OneFile("map.bmp", Form::OneByOne, Shows::Black));
  cases.push_back(OneFile("games.bmp", Form::OneByOne, Shows::Black));
  cases.push_back(OneFile("contents.bmp", Form::OneByOne, Shows::Reference, Form::White));
  // Not a file at all: never opened, so nothing waits on the pipe.
  cases.push_back(OneFile("games.bmp", Form::Folder, Shows::Black));
  cases.push_back(OneFile("contents.bmp", Form::Pipe, Shows::Reference, Form::White));
  for (const std::string& file : demo_files::PictureNames()) {
    // Smaller than the effect reads, to the pixel: what is there is drawn, nothing outside read.
    cases.push_back(OneFile(file, Form::Narrow, Shows::Drawn));
  }
  // A tune that cannot be read leaves the program silent; one cut short plays up to the cut. The
  // pictures never depend on it.
  for (const auto& [form, plays] : {std::pair{demo_files::MusicForm::Missing, false},
                                    std::pair{demo_files::MusicForm::Truncated, true},
                                    std::pair{demo_files::MusicForm::Hostile, false},
                                    std::pair{demo_files::MusicForm::Picture, false},
                                    std::pair{demo_files::MusicForm::Pipe, false}}) {
    FileCase c;
    c.name = std::string("Music") + demo_files::MusicFormName(form);
    c.shows.assign(Effects().size(), Shows::Good);
    c.music = form;
    c.musicPlays = plays;
    cases.push_back(c);
  }
  FileCase all;
  all.name = "AllMissing";
  for (const std::string& file : demo_files::PictureNames()) {
    all.forms[file] = Form::Missing;
  }
  // Without pictures the bump and wave scenes are black and the tunnel has no credits; the
  // effects that read none are as with good files.
  all.shows.assign(Effects().size(), Shows::Good);
  all.shows[EffectOf("bump.bmp")] = Shows::Black;
  all.shows[EffectOf("games.bmp")] = Shows::Black;
  all.shows[EffectOf("contents.bmp")] = Shows::Reference;
  all.reference = {{"contents.bmp", Form::White}};
  all.music = demo_files::MusicForm::Missing;
  all.musicPlays = false;
  cases.push_back(all);
  return cases;
}

class DataFileTest : public FaultTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  static Result RunWith(const std::map<std::string, Form>& forms,
                        demo_files::MusicForm music = demo_files::MusicForm::Good) {
    demo_files::WritePictures(forms);
    demo_files::WriteMusic(music);
    demo_run::Options options;
    options.tickStep = kSlowStep;
    return demo_run::Run(options);
  }
};

TEST_P(DataFileTest, TheSequenceRunsToItsEndAndTheEffectCopes) {
  const FileCase& c = GetParam();
  const Result good = RunWith({});
  const std::vector<demo_run::Segment> segments = demo_run::Segments(good.presents);
  ASSERT_EQ(segments.size(), Effects().size());
  Result reference;
  if (std::find(c.shows.begin(), c.shows.end(), Shows::Reference) != c.shows.end()) {
    reference = RunWith(c.reference);
    ASSERT_EQ(reference.presents.size(), good.presents.size());
  }
  const Result faulty = RunWith(c.forms, c.music);
  EXPECT_TRUE(good.musicPlayed);
  EXPECT_EQ(faulty.musicPlayed, c.musicPlays);

  // The clock does not depend on the pictures, so frame i of every run is the same moment.
  ASSERT_EQ(faulty.presents.size(), good.presents.size()) << "the sequence did not run to its end";
  for (int e = 0; e < kEffects; ++e) {
    SCOPED_TRACE(EffectTitle(e));
    const demo_run::Segment& segment = segments[e];
    for (std::size_t i = segment.first; i < segment.first + segment.frames; ++i) {
      const Present& frame = faulty.presents[i];
      switch (c.shows[e]) {
        case Shows::Good:
          ASSERT_EQ(frame.hash, good.presents[i].hash) << "frame " << i;
          break;
        case Shows::Black:
          ASSERT_TRUE(frame.black) << "frame " << i;
          break;
        case Shows::Reference:
          ASSERT_EQ(frame.hash, reference.presents[i].hash) << "frame " << i;
          break;
        case Shows::Drawn:
          ASSERT_FALSE(frame.black) << "frame " << i;
          break;
      }
    }
    EXPECT_TRUE(faulty.presents[segment.first + segment.frames].black) << "closing frame";
  }
  std::size_t readable = 0;
  for (const std::string& file : demo_files::PictureNames()) {
    const auto found = c.forms.find(file);
    const Form form = found == c.forms.end() ? Form::Good : found->second;
    readable += form == Form::Missing || form == Form::Truncated || form == Form::Hostile ||
                        form == Form::WrongDepth || form == Form::Folder || form == Form::Pipe
                    ? 0
                    : 1;
  }
  ExpectShutDown(faulty, readable);
}

INSTANTIATE_TEST_SUITE_P(EachFile, DataFileTest, ::testing::ValuesIn(FileCases()),
                         [](const ::testing::TestParamInfo<FileCase>& param) {
                           return param.param.name;
                         });

}  // namespace
