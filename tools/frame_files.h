// Writing frames as files: the logical frame as PPM, the surface as PGM of palette indices, and
// the surface as the window shows it, as PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace tools {

// Each file appears under its name only once it is whole; a failed write leaves nothing behind and
// errno says why it failed.

// The true-colour frame as stored by the display: rows of 4-byte pixels blue, green, red, unused.
bool WriteFramePpm(const std::filesystem::path& path, const unsigned char* bgrx, int width,
                   int height);
bool WriteIndexPgm(const std::filesystem::path& path, std::span<const std::uint8_t> indices,
                   int width, int height);
// Palette entries are 0x00RRGGBB.
bool WriteIndexPng(const std::filesystem::path& path, std::span<const std::uint8_t> indices,
                   int width, int height, std::span<const std::uint32_t, 256> palette);

}  // namespace tools
