// Any bytes as every picture the effects load, in a folder of their own: each effect of the
// table made and prepared by its own Init from them (through the renderer's driver of a chosen
// moment), and one frame of it drawn into the program's display and converted. A picture that fails
// to load leaves its effect drawing without it; none may read outside what it loaded.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/effect_table.h"
#include "app/moment.h"
#include "display/display_two.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"

namespace {

constexpr const char* kPictures[] = {"bump.bmp", "light.bmp", "map.bmp", "games.bmp",
                                     "contents.bmp"};

// The effects open their pictures by relative name: each input is run in a folder of its own,
// and the fuzzer's own folder is gone back to afterwards, where it writes its corpus.
class PictureFolder {
 public:
  PictureFolder() : home_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    static const std::string folder = [] {
      char name[] = "/tmp/ordinel-picture-fuzz-XXXXXX";
      if (::mkdtemp(name) == nullptr) {
        std::abort();
      }
      return std::string(name);
    }();
    if (home_ < 0 || ::chdir(folder.c_str()) != 0) {
      std::abort();
    }
  }
  ~PictureFolder() {
    if (::fchdir(home_) != 0) {
      std::abort();
    }
    ::close(home_);
  }
  PictureFolder(const PictureFolder&) = delete;
  PictureFolder& operator=(const PictureFolder&) = delete;

 private:
  int home_;
};

void WritePictures(const std::uint8_t* data, std::size_t size) {
  for (const char* name : kPictures) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const PictureFolder folder;
  WritePictures(data, size);
  platform::Reset();
  headless::Reset();
  // The reset frees what the stand-in holds, the display's section among it: a display of its own
  // each time.
  const auto display = std::make_unique<CDisplayTwo>();
  display->Create();
  for (const EffectEntry& effect : Effects()) {
    // Made and prepared by its Init, as the renderer prepares it.
    CMoment moment(effect, display.get(), 1000, 1);
    moment.Draw(7);
    display->Update(nullptr);
  }
  return 0;
}
