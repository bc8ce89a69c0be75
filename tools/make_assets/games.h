// The stencil stretched over the turning bar: black (red 0) where the bar shows.
#pragma once

#include "tools/make_assets/font.h"
#include "tools/make_assets/raster.h"

namespace assets {

Picture MakeGames(const Font& font);

}  // namespace assets
