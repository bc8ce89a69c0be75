// The page's entry into the program. The page checks its address with ordinel_page_query and then
// starts the program with its arguments:
//   (none)                          the demo, on the page's clock
//   --virtual SEED                  the demo on a virtual clock, 1 ms a reading, as the headless
//                                   host runs it, with the tunnel's texture from SEED
//   --still EFFECT TICK FRAME SEED  one frame of one effect, as the frame renderer draws it
//   --music SECONDS                 the tune's first seconds rendered without the audio output
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "app/effect_table.h"
#include "platform/api/win32.h"
#include "platform/hosts/host.h"
#include "platform/hosts/web/web_host.h"
#include "shell/random.h"
#include "web/music_render.h"
#include "web/page_query.h"
#include "web/still.h"

namespace {

// The status of a run started with arguments it cannot take; the page checks them first.
constexpr int kBadArguments = 2;

std::optional<std::uint32_t> Number(const char* text) {
  return ParseWholeNumber(text, 0, std::numeric_limits<std::uint32_t>::max());
}

}  // namespace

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
  } else if (argc == 1 || (argc == 3 && mode == "--virtual" && Number(argv[2]))) {
    if (argc == 3) {
      web::SetVirtualTicks(0);
      ResetRandom();
      OverrideRandomSeed(*Number(argv[2]));
    }
    char emptyCommandLine[] = "";
    status = WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOW);
  }
  host::Shutdown();
  web::ReportExit(status);
  return status;
}
