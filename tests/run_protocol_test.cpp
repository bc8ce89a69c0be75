// The frame loop shared by every effect, the effect sequence and the start-up failure path, run on
// the headless host with small effects of the test's own.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/effect_table.h"
#include "display/display_two.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/run_protocol.h"
#include "shell/window.h"
#include "tests/support/program_reset.h"

namespace {

host::Event Key(host::EventKind kind, int virtualKey) {
  return host::Event{kind, virtualKey};
}
const host::Event kEscapeDown = Key(host::EventKind::KeyDown, VK_ESCAPE);
const host::Event kEscapeUp = Key(host::EventKind::KeyUp, VK_ESCAPE);
const host::Event kClose{host::EventKind::Close};
const host::Event kMouse{host::EventKind::MouseMove};
const host::Event kFocusLost{host::EventKind::FocusLost};
const host::Event kFocusGained{host::EventKind::FocusGained};

// Counts what the loop asks of it; every frame is white, so the black closing frame stands out.
struct TestEffect {
  int inits = 0;
  int prepares = 0;
  int frames = 0;
  std::function<void()> onInit;

  void Init(CDisplay* /*display*/) {
    ++inits;
    if (onInit) {
      onInit();
    }
  }
  bool Run(CWindow* window, CDisplay* display, int seconds) {
    return RunFrames(
        window, display, seconds, [&] { ++prepares; },
        [&] {
          ++frames;
          display->Clear(255, 255, 255);
        });
  }
};

// The sequence takes effects from a table; these lines stand for the fixture's two test effects.
std::array<TestEffect*, 2> testEffects{};
template <int I>
EffectEntry TestEntry(int seconds) {
  return EffectEntry{"test",
                     seconds,
                     [] {},
                     [](CDisplay* display) { testEffects[I]->Init(display); },
                     [](CWindow* window, CDisplay* display, int budget) {
                       return testEffects[I]->Run(window, display, budget);
                     },
                     []() -> CAnimation* { return nullptr; }};
}

bool Black(const headless::Frame& frame) {
  for (std::uint8_t index : frame.indices) {
    if (index != 0) {
      return false;
    }
  }
  return true;
}

class RunProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(0); }

  // Starts afresh with the tick counter at the given value.
  void Start(std::uint32_t ticks) {
    display.reset();
    window.reset();
    test_support::ResetProgram();
    headless::SetTicks(ticks);
    window = std::make_unique<CWindow>("Ordinel", 640, 400);
    display = std::make_unique<CDisplayTwo>();
    display->Create();
  }

  // Runs two test effects in sequence with the given budget.
  bool RunTwo(int seconds) {
    testEffects = {&first, &second};
    const std::array entries = {TestEntry<0>(seconds), TestEntry<1>(seconds)};
    return RunSequence(window.get(), display.get(), entries);
  }

  std::unique_ptr<CWindow> window;
  std::unique_ptr<CDisplayTwo> display;
  TestEffect first;
  TestEffect second;
};

struct Case {
  std::string name;
  std::uint32_t startTicks;
  int seconds;
  std::function<void(TestEffect&)> script;  // arranges events before the run
  bool result;
  int frames;    // drawn by the first effect; -1 where only a range is known
  int presents;  // of the whole run
  bool blackLast;
  bool secondRuns;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ProtocolCases : public RunProtocolTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ProtocolCases, EndsAsThePumpAndBudgetSay) {
  const Case& c = GetParam();
  Start(c.startTicks);
  c.script(first);
  const bool result = RunTwo(c.seconds);
  EXPECT_EQ(result, c.result);
  if (c.frames >= 0) {
    EXPECT_EQ(first.frames, c.frames);
  }
  EXPECT_EQ(first.prepares, 1);
  EXPECT_EQ(headless::PresentCount(), static_cast<std::size_t>(c.presents));
  if (c.presents > 0) {
    EXPECT_EQ(Black(headless::Frames().back()), c.blackLast);
  }
  EXPECT_EQ(second.inits, c.secondRuns ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProtocolCases,
    ::testing::Values(
        // Escape pressed while the effect runs: false at once, no black frame, nothing after it.
        Case{"EscapeDuringRun", 0, 17,
             [](TestEffect&) { headless::ScheduleEvent(headless::Now() + 45, kEscapeDown); }, false,
             5, 5, false, false},
        // Pressed during Init: the first pump step of the following Run takes it, before drawing.
        Case{"EscapeDuringInit", 0, 17,
             [](TestEffect& effect) { effect.onInit = [] { headless::PushEvent(kEscapeDown); }; },
             false, 0, 0, false, false},
        // Down and up both queued between two steps: one message a step, so the down is seen.
        Case{"PressAndReleaseBetweenSteps", 0, 17,
             [](TestEffect&) {
               headless::PushEvent(kEscapeDown);
               headless::PushEvent(kEscapeUp);
             },
             false, 0, 0, false, false},
        // The close box: the pass that handles it still draws; presenting to the destroyed window
        // shows nothing; the next step takes the quit message.
        Case{"CloseBox", 0, 17, [](TestEffect&) { headless::PushEvent(kClose); }, false, 1, 0,
             false, false},
        // A budget of 0: exactly one frame, then the black one.
        Case{"ZeroBudget", 0, 0, [](TestEffect&) {}, true, 1, 4, true, true},
        // The whole budget: 100 paced frames a second, then black; the next effect follows.
        Case{"FullBudget", 0, 1, [](TestEffect&) {}, true, 100, 202, true, true},
        // The tick counter wraps during the run: the 32-bit difference keeps the budget right.
        Case{"TickWrap", 0xFFFFFFFFu - 300, 1, [](TestEffect&) {}, true, 100, 202, true, true},
        // Of fifty key messages (typed letters) ahead of Escape only the newest keystroke is left
        // to work off, one message a frame.
        Case{"Flood", 0, 17,
             [](TestEffect&) {
               for (int i = 0; i < 25; ++i) {
                 headless::PushEvent(Key(host::EventKind::KeyDown, 'A' + i));
                 headless::PushEvent(Key(host::EventKind::KeyUp, 'A' + i));
               }
               headless::PushEvent(kEscapeDown);
             },
             false, 2, 2, false, false}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

TEST_F(RunProtocolTest, InactiveApplicationAdvancesOnlyWhenMessagesArriveAndItsWaitsDoNotCount) {
  headless::PushEvent(kFocusLost);
  const std::uint32_t start = headless::Now();
  const DWORD programStart = GetTickCount();
  // Nothing arrives for long stretches; past a short grace the time waited is not the program's.
  for (std::uint32_t s = 1; s <= 6; ++s) {
    headless::ScheduleEvent(start + 1000u * s, kMouse);
  }
  headless::ScheduleEvent(start + 7000u, kFocusGained);
  testEffects = {&first, nullptr};
  const std::array entries = {TestEntry<0>(1)};
  EXPECT_TRUE(RunSequence(window.get(), display.get(), entries));
  EXPECT_TRUE(appActive);
  // The budget outlasted the seven seconds away and was used up once the application was back.
  EXPECT_GE(headless::Now() - start, 7000u);
  const DWORD programTime = GetTickCount() - programStart;
  EXPECT_GE(programTime, 1000u);
  EXPECT_LT(programTime, 1200u);
  // One frame for the focus change, then one on waking and one on dispatching each arrival, then
  // the return, then active frames 10 ms apart for what is left of the budget.
  EXPECT_GT(first.frames, 1 + 2 * 6 + 1 + 10);
}

TEST_F(RunProtocolTest, KeysAreRecordedAndSystemKeysAreNot) {
  const int letter = 'A';
  headless::PushEvent(Key(host::EventKind::KeyDown, letter));
  headless::PushEvent(host::Event{host::EventKind::KeyDown, letter, false, true});
  const int alted = 'B';
  headless::PushEvent(host::Event{host::EventKind::KeyDown, alted, true});
  EXPECT_TRUE(window->HandleMessages());
  EXPECT_TRUE(window->HandleMessages());
  EXPECT_EQ(keyState[letter], 1) << "auto-repeat leaves the key down";
  EXPECT_TRUE(window->HandleMessages());
  EXPECT_EQ(keyState[alted], 0) << "a key with Alt is a system key";
  headless::PushEvent(Key(host::EventKind::KeyUp, letter));
  EXPECT_TRUE(window->HandleMessages());
  EXPECT_EQ(keyState[letter], 0);
}

TEST_F(RunProtocolTest, AltF4ClosesTheWindowAndQuits) {
  headless::PushEvent(host::Event{host::EventKind::KeyDown, VK_F4, true});
  EXPECT_TRUE(window->HandleMessages());
  EXPECT_FALSE(headless::Window().open);
  EXPECT_FALSE(window->HandleMessages());
}

TEST_F(RunProtocolTest, QueuedInputIsCoalescedWhereTheSystemCoalescesIt) {
  // Many movements are one WM_MOUSEMOVE, made after the other input; a held key's repeats raise
  // the count of its waiting press.
  for (int i = 0; i < 10; ++i) {
    headless::PushEvent(kMouse);
  }
  headless::PushEvent(Key(host::EventKind::KeyDown, 'A'));
  for (int i = 0; i < 5; ++i) {
    headless::PushEvent(host::Event{host::EventKind::KeyDown, 'A', false, true});
  }
  headless::PushEvent(Key(host::EventKind::KeyUp, 'A'));
  headless::PushEvent(host::Event{host::EventKind::KeyDown, 'A', false, true});
  std::vector<MSG> taken;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    if (msg.message != WM_ACTIVATEAPP) {
      taken.push_back(msg);
    }
  }
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(taken[0].lParam & 0xFFFF, 6) << "the press and its five repeats";
  EXPECT_EQ(taken[1].message, static_cast<UINT>(WM_KEYUP));
  EXPECT_EQ(taken[2].message, static_cast<UINT>(WM_KEYDOWN)) << "a repeat after the release";
  EXPECT_EQ(taken[2].lParam & 0xFFFF, 1);
  EXPECT_EQ(taken[3].message, static_cast<UINT>(WM_MOUSEMOVE));
}

std::vector<MSG> TakeKeys() {
  std::vector<MSG> taken;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    if (msg.message != WM_ACTIVATEAPP) {
      taken.push_back(msg);
    }
  }
  return taken;
}

TEST_F(RunProtocolTest, UnreadTypingIsBoundedByDroppingTheOldestWholeKeystrokes) {
  headless::PushEvent(Key(host::EventKind::KeyDown, 'A'));
  headless::PushEvent(Key(host::EventKind::KeyDown, VK_SHIFT));
  MSG msg;
  ASSERT_NE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE), FALSE);
  ASSERT_EQ(msg.wParam, static_cast<WPARAM>('A'));
  // 'A' was read down and Shift is held; twenty keystrokes are typed behind them, then 'A' is let
  // go.
  for (int i = 0; i < 20; ++i) {
    headless::PushEvent(Key(host::EventKind::KeyDown, 'B' + i));
    headless::PushEvent(Key(host::EventKind::KeyUp, 'B' + i));
  }
  headless::PushEvent(Key(host::EventKind::KeyUp, 'A'));
  const std::vector<MSG> taken = TakeKeys();
  std::vector<std::pair<UINT, WPARAM>> keys;
  for (const MSG& m : taken) {
    keys.emplace_back(m.message, m.wParam);
  }
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'B' + 19}, {WM_KEYUP, 'B' + 19}, {WM_KEYUP, 'A'}};
  EXPECT_EQ(keys, expected) << "held keys and the release of a read press stay; of the typing "
                               "only the newest keystroke is left";
}

TEST_F(RunProtocolTest, TypingWithinTheBufferIsKeptWhole) {
  headless::PushEvent(Key(host::EventKind::KeyDown, 'A'));
  headless::PushEvent(Key(host::EventKind::KeyUp, 'A'));
  headless::PushEvent(Key(host::EventKind::KeyDown, 'B'));
  headless::PushEvent(Key(host::EventKind::KeyUp, 'B'));
  const std::vector<MSG> taken = TakeKeys();
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(taken[3].wParam, static_cast<WPARAM>('B'));
}

// However much input waits in the queue, what ends the program is seen within a few frames. The
// close request stands for the close box, a window manager's close and a quit signal, which the
// real host all turn into one.
struct FloodCase {
  std::string name;
  std::function<void()> flood;
  host::Event quit;
};

void PrintTo(const FloodCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr int kFlood = 2000;

void Moves() {
  for (int i = 0; i < kFlood; ++i) {
    headless::PushEvent(kMouse);
  }
}

void HeldKey() {
  headless::PushEvent(Key(host::EventKind::KeyDown, VK_SPACE));
  for (int i = 0; i < kFlood; ++i) {
    headless::PushEvent(host::Event{host::EventKind::KeyDown, VK_SPACE, false, true});
  }
}

void MovesWhileAKeyIsHeld() {
  headless::PushEvent(Key(host::EventKind::KeyDown, 'X'));
  for (int i = 0; i < kFlood; ++i) {
    headless::PushEvent(kMouse);
    headless::PushEvent(host::Event{host::EventKind::KeyDown, 'X', false, true});
  }
}

void TypedKeys() {
  for (int i = 0; i < kFlood; ++i) {
    headless::PushEvent(Key(host::EventKind::KeyDown, 'A' + i % 26));
    headless::PushEvent(Key(host::EventKind::KeyUp, 'A' + i % 26));
  }
}

// Keys pressed and not yet released stay down through the flood; their releases are never dropped.
void KeysHeldWhileTyping() {
  headless::PushEvent(Key(host::EventKind::KeyDown, VK_SHIFT));
  headless::PushEvent(Key(host::EventKind::KeyDown, VK_CONTROL));
  TypedKeys();
}

std::vector<FloodCase> FloodCases() {
  const host::Event altF4{host::EventKind::KeyDown, VK_F4, true};
  const std::vector<std::pair<std::string, std::function<void()>>> floods = {
      {"Moves", Moves},
      {"HeldKey", HeldKey},
      {"MovesWhileAKeyIsHeld", MovesWhileAKeyIsHeld},
      {"TypedKeys", TypedKeys},
      {"KeysHeldWhileTyping", KeysHeldWhileTyping}};
  std::vector<FloodCase> cases;
  for (const auto& [name, flood] : floods) {
    cases.push_back({name + "ThenEscape", flood, kEscapeDown});
    cases.push_back({name + "ThenAltF4", flood, altF4});
    cases.push_back({name + "ThenClose", flood, kClose});
  }
  return cases;
}

class InputFlood : public RunProtocolTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(InputFlood, QuittingEndsTheRunWithinThreeFrames) {
  const FloodCase& c = GetParam();
  c.flood();
  headless::PushEvent(c.quit);
  EXPECT_FALSE(RunTwo(17));
  EXPECT_LE(first.frames, 3);
  EXPECT_EQ(second.inits, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, InputFlood, ::testing::ValuesIn(FloodCases()),
                         [](const ::testing::TestParamInfo<FloodCase>& param) {
                           return param.param.name;
                         });

TEST_F(RunProtocolTest, EmptyQueueWhileActiveReturnsAtOnce) {
  ASSERT_TRUE(appActive) << "showing the window makes it active";
  const std::uint32_t before = headless::Now();
  EXPECT_TRUE(window->HandleMessages());
  EXPECT_EQ(headless::Now(), before);
}

TEST(WindowTest, OpensCentredWithTheAskedClientArea) {
  platform::Reset();
  headless::Reset();
  headless::SetScreen(1025, 769);
  CWindow window("Ordinel", 640, 400);
  const headless::WindowState state = headless::Window();
  EXPECT_TRUE(state.open && state.visible && state.focused);
  EXPECT_EQ(state.title, "Ordinel");
  EXPECT_EQ(state.width, 640);
  EXPECT_EQ(state.height, 400);
  // The outer rectangle is centred with rounding down; the client area lies inside its frame.
  const int outerWidth = 640 + 2 * GetSystemMetrics(SM_CXDLGFRAME);
  const int outerHeight =
      400 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(state.x, (1025 - outerWidth) / 2 + GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(state.y, (769 - outerHeight) / 2 + GetSystemMetrics(SM_CYDLGFRAME) +
                         GetSystemMetrics(SM_CYCAPTION));
}

TEST(WinMainTest, NoDisplayReportsTheWindowAndEndsAtTheFirstPumpStep) {
  test_support::ResetProgram();
  headless::SetDisplayAvailable(false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  const std::string written = testing::internal::GetCapturedStderr();
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].caption, "Error");
  EXPECT_EQ(headless::MessageBoxes()[0].text, "Couldn`t create window");
  EXPECT_NE(written.find("Couldn`t create window"), std::string::npos);
  EXPECT_EQ(headless::PresentCount(), 0u);
}

TEST(WinMainTest, EscapeEndsTheSequenceAndShutsDown) {
  test_support::ResetProgram();
  // The program opens its data files by relative name.
  std::filesystem::current_path(ORDINEL_ASSETS_DIR);
  headless::ScheduleEvent(500, kEscapeDown);
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  EXPECT_GT(headless::PresentCount(), 10u);
  EXPECT_FALSE(Black(headless::Frames().back()));
  EXPECT_FALSE(headless::Window().open);
  WNDCLASSA unused;
  EXPECT_EQ(GetClassInfoA(GetModuleHandleA(nullptr), "CWindow", &unused), FALSE)
      << "the class is unregistered";
}

// The Escape that ended a run is still down when it returns; the reset lets the next run in the
// same process start without it.
TEST(WinMainTest, ARunAfterAnEscapedOneStartsWithNoKeyDown) {
  std::filesystem::current_path(ORDINEL_ASSETS_DIR);
  for (int run = 0; run < 2; ++run) {
    test_support::ResetProgram();
    headless::ScheduleEvent(500, kEscapeDown);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_GT(headless::PresentCount(), 10u) << "run " << run;
    EXPECT_EQ(keyState[VK_ESCAPE], 1) << "run " << run;
  }
}

}  // namespace
