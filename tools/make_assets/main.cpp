// make-assets [folder]: writes the demo's pictures and tune into folder (the project's assets/
// when none is given). The same program always writes the same bytes.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/make_assets/bmp_writer.h"
#include "tools/make_assets/contents.h"
#include "tools/make_assets/font.h"
#include "tools/make_assets/games.h"
#include "tools/make_assets/icon.h"
#include "tools/make_assets/light.h"
#include "tools/make_assets/music.h"
#include "tools/make_assets/relief.h"

namespace {

// Replaces whatever the file held before. A failed open also leaves the stream in a failed state,
// so the single test after the write catches both.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Exit codes: 2 for wrong usage, 1 for a failure while making or writing the assets, 0 on
  // success.
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [folder]\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path folder = argc == 2 ? argv[1] : ORDINEL_ASSETS_DIR;
    // Has to come before the first WriteFile, since opening a stream does not create missing
    // folders; a folder that already exists is no error.
    std::filesystem::create_directories(folder);
    const assets::Font font(ORDINEL_FONT);

    // Built once and passed to both MakeBump and MakeMap, so the two pictures come from the same
    // relief.
    const assets::Relief relief = assets::BuildRelief(font);
    WriteFile(folder / "bump.bmp", assets::EncodeBmp(assets::MakeBump(relief)));
    WriteFile(folder / "light.bmp", assets::EncodeBmp(assets::MakeLight()));
    WriteFile(folder / "map.bmp", assets::EncodeBmp(assets::MakeMap(relief)));
    WriteFile(folder / "games.bmp", assets::EncodeBmp(assets::MakeGames(font)));
    WriteFile(folder / "contents.bmp", assets::EncodeBmp(assets::MakeContents(font)));
    WriteFile(folder / "music.mid", assets::MakeMusic());
    assets::WriteIcons(folder / "icons");
  } catch (const std::exception& error) {
    // Files written before the exception stay in the folder, so a failed run can leave a mix of
    // new and old assets.
    std::fprintf(stderr, "make-assets: %s\n", error.what());
    return 1;
  }
  return 0;
}
