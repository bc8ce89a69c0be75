// The program's icon: a faceted gold ring, the demo's torus seen face on, on a dark plasma tile.
// Drawn as shapes at every size rather than scaled from one picture, so the small sizes stay
// sharp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace assets {

// The sizes written as PNG files, the desktop's icon-theme sizes; all of them go into the .ico too.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Straight (not premultiplied) RGBA, rows top-down.
std::vector<std::uint8_t> MakeIcon(int size);
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int size);
// A Windows icon of every size: the small ones as 32-bit bitmaps, which every Windows reads,
// 128 and 256 as PNG, which Windows reads from Vista on.
std::vector<std::uint8_t> EncodeIco();

// Writes ordinel-SIZE.png for every size and ordinel.ico into folder.
void WriteIcons(const std::filesystem::path& folder);

}  // namespace assets
