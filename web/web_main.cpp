// The page's entry into the program. The page checks its address with ordinel_page_query and then
// starts the program with its arguments:
//   (none)                          the demo, on the page's clock
//   --scene N                       the demo from its Nth scene, the music from that scene's start
//   --virtual SEED                  the demo on a virtual clock, 1 ms a reading, as the headless
//                                   host runs it, with the tunnel's texture from SEED
//   --still EFFECT TICK FRAME SEED  one frame of one effect, as the frame renderer draws it
//   --music SECONDS                 the tune's first seconds rendered without the audio output
// The first two tell the page when each scene began and how much of the music was heard by then.
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/effect_table.h"
#include "display/display_two.h"
#include "platform/api/win32.h"
#include "platform/hosts/host.h"
#include "platform/hosts/web/web_host.h"
#include "platform/program_time.h"
#include "platform/testing.h"
#include "shell/music.h"
#include "shell/random.h"
#include "shell/window.h"
#include "web/music_render.h"
#include "web/page_query.h"
#include "web/still.h"

namespace {

// The status of a run started with arguments it cannot take; the page checks them first.
constexpr int kBadArguments = 2;

std::optional<std::uint32_t> Number(const char* text) {
  return ParseWholeNumber(text, 0, std::numeric_limits<std::uint32_t>::max());
}

bool paused = false;
std::uint32_t runStart = 0;  // the program's tick count when the run began

// The effects of a run, each of whose Run tells the page first when its scene began, by the
// host's clock: the program's with the time it was held put back, which runs on through a pause
// as the music's output does.
struct Sequence {
  std::vector<EffectEntry> noted;
  std::size_t firstScene = 0;
  std::size_t next = 0;
  std::uint32_t musicStart = 0;  // when the music started
};

std::uint32_t ClockNow() {
  return platform::HostTicks(platform::ProgramTicks());
}

Sequence& GetSequence() {
  static Sequence sequence;
  return sequence;
}

bool RunNoted(CWindow* window, CDisplay* display, int seconds) {
  Sequence& sequence = GetSequence();
  const std::size_t index = sequence.next++;
  web::ReportSceneStart(static_cast<int>(sequence.firstScene + index + 1),
                        static_cast<std::uint32_t>(ClockNow() - sequence.musicStart));
  return Effects()[sequence.firstScene + index].run(window, display, seconds);
}

// The sequence as WinMain runs it, from the scene given (0 for the first), with the music from
// where that scene starts in the tune.
int RunFromScene(std::size_t scene) {
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();
  PlayMusic("music.mid", window->hwnd);
  Sequence& sequence = GetSequence();
  sequence.musicStart = ClockNow();
  const auto effects = Effects();
  std::uint32_t from = 0;
  for (std::size_t i = 0; i < scene; ++i) {
    from += static_cast<std::uint32_t>(effects[i].seconds) * 1000;
  }
  if (from > 0 && musicDevice != 0) {
    MCI_PLAY_PARMS play{};
    play.dwFrom = from;
    play.dwCallback = reinterpret_cast<DWORD_PTR>(window->hwnd);
    mciSendCommandA(musicDevice, MCI_PLAY, MCI_FROM | MCI_NOTIFY,
                    reinterpret_cast<DWORD_PTR>(&play));
  }
  for (const EffectEntry& effect : effects) {
    effect.make();
  }
  sequence.noted.assign(effects.begin() + static_cast<std::ptrdiff_t>(scene), effects.end());
  for (EffectEntry& effect : sequence.noted) {
    effect.run = RunNoted;
  }
  sequence.firstScene = scene;
  sequence.next = 0;
  RunSequence(window, display, sequence.noted);
  StopMusic();
  delete display;
  delete window;
  return 0;
}

// A run after another in the same page starts as the first did: nothing open, no key down.
void ResetForRun() {
  platform::Reset();
  std::memset(keyState, 0, sizeof keyState);
  appActive = false;
  paused = false;
  web::SetPaused(false);
  runStart = platform::ProgramTicks();
}

}  // namespace

// The player's pause: the picture and the music stand still together until resumed.
extern "C" void ordinel_page_pause(int pause) {
  if ((pause != 0) == paused) {
    return;
  }
  paused = pause != 0;
  if (paused) {
    platform::HoldTime();
  } else {
    platform::ResumeTime();
  }
  web::SetPaused(paused);
}

// The player's end control: Escape, pressed while the demo plays or is paused.
extern "C" void ordinel_page_end() {
  ordinel_page_pause(0);
  web::PushEvent(host::Event{host::EventKind::KeyDown, VK_ESCAPE});
  host::Wake();
}

// The seconds of program time the run has played, which the page counts its scenes by.
extern "C" double ordinel_page_seconds() {
  return static_cast<std::uint32_t>(platform::ProgramTicks() - runStart) / 1000.0;
}

// The page's address checked: its query as JSON, valid until the next call.
extern "C" const char* ordinel_page_query(const char* search) {
  static std::string json;
  json = PageQueryJson(ParsePageQuery(search));
  return json.c_str();
}

int main(int argc, char** argv) {
  int status = kBadArguments;
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (argc == 3 && mode == "--music") {
    const auto seconds =
        ParseWholeNumber(argv[2], 1, static_cast<std::uint32_t>(DemoSeconds()) + 1);
    if (seconds) {
      status = RenderMusic(static_cast<int>(*seconds)) ? 0 : 1;
    }
  } else if (argc == 6 && mode == "--still") {
    const auto tick = Number(argv[3]);
    const auto frame = ParseWholeNumber(argv[4], 0, kLastStillFrame);
    const auto seed = Number(argv[5]);
    if (tick && frame && seed && RunStill(argv[2], *tick, *frame, *seed)) {
      status = 0;
    }
  } else if (argc == 1 || (argc == 3 && mode == "--scene")) {
    const auto scene =
        argc == 1 ? std::optional<std::uint32_t>{1}
                  : ParseWholeNumber(argv[2], 1, static_cast<std::uint32_t>(Effects().size()));
    if (scene) {
      ResetForRun();
      status = RunFromScene(*scene - 1);
    }
  } else if (argc == 3 && mode == "--virtual" && Number(argv[2])) {
    ResetForRun();
    web::SetVirtualTicks(0);
    ResetRandom();
    OverrideRandomSeed(*Number(argv[2]));
    char emptyCommandLine[] = "";
    status = WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOW);
  }
  host::Shutdown();
  web::ReportExit(status);
  return status;
}
