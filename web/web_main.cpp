// The page's entry into the program. The page starts it with its arguments:
//   (none)                          the demo, on the page's clock
//   --virtual SEED                  the demo on a virtual clock, 1 ms a reading, as the headless
//                                   host runs it, with the tunnel's texture from SEED
//   --still EFFECT TICK FRAME SEED  one frame of one effect, as the frame renderer draws it
//   --music SECONDS                 the tune's first seconds rendered without the audio output
#include <cstdlib>
#include <string_view>

#include "platform/api/win32.h"
#include "platform/hosts/host.h"
#include "platform/hosts/web/web_host.h"
#include "shell/random.h"
#include "web/music_render.h"
#include "web/still.h"

namespace {

std::uint32_t Number(const char* text) {
  return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  if (argc == 3 && std::string_view(argv[1]) == "--music") {
    status = RenderMusic(static_cast<int>(Number(argv[2]))) ? 0 : 1;
  } else if (argc == 6 && std::string_view(argv[1]) == "--still") {
    status = RunStill(argv[2], Number(argv[3]), Number(argv[4]), Number(argv[5])) ? 0 : 2;
  } else {
    if (argc == 3 && std::string_view(argv[1]) == "--virtual") {
      web::SetVirtualTicks(0);
      ResetRandom();
      OverrideRandomSeed(Number(argv[2]));
    }
    char emptyCommandLine[] = "";
    status = WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOW);
  }
  host::Shutdown();
  web::ReportExit(status);
  return status;
}
