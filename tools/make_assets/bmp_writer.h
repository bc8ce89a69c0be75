// Writes a picture as a 24-bit bottom-up bitmap file with the 40-byte information header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/make_assets/raster.h"

namespace assets {

std::vector<std::uint8_t> EncodeBmp(const Picture& picture);

}  // namespace assets
