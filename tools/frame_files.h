// Writing frames as files: the logical frame as PPM, the surface as PGM of palette indices, and
// the surface as the window shows it, as PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace tools {

// One frame as the renderer writes it.
struct FrameImages {
  // The true-colour frame as stored by the display: rows of 4-byte pixels blue, green, red, unused.
  const unsigned char* bgrx;
  int frameWidth;
  int frameHeight;
  // The surface: one palette index a pixel, and the palette's entries as 0x00RRGGBB.
  std::span<const std::uint8_t> indices;
  int width;
  int height;
  std::span<const std::uint32_t, 256> palette;
};

// Writes frame k's files in folder: frame-k.ppm, screen-k.pgm and screen-k.png, k in four digits.
// Each is written under a hidden name beside its own and the three are given their names only
// once all three are whole, so a frame's files appear together or not at all. A failed write
// leaves nothing of the frame behind and errno says why it failed.
bool WriteFrameFiles(const std::filesystem::path& folder, std::uint32_t k,
                     const FrameImages& frame);

// Removes the hidden unfinished frame files that a killed run left in folder, and nothing else.
void RemoveUnfinishedFrames(const std::filesystem::path& folder);

}  // namespace tools
