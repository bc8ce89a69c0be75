// The tune: five sections of eight bars, one for each scene, then a closing chord.
#pragma once

#include <cstdint>
#include <vector>

namespace assets {

std::vector<std::uint8_t> MakeMusic();

}  // namespace assets
