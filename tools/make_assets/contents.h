// The closing credits that rise over the tunnel; pure white is where the tunnel shows through.
#pragma once

#include "tools/make_assets/font.h"
#include "tools/make_assets/raster.h"

namespace assets {

Picture MakeContents(const Font& font);

}  // namespace assets
