// The metal plate the circling light shows: one layout shared by the height picture and the
// colour picture, so every bevel in one is a colour edge in the other.
#pragma once

#include "display/display.h"
#include "tools/make_assets/font.h"
#include "tools/make_assets/raster.h"

namespace assets {

constexpr int kReliefWidth = kFrameWidth;
constexpr int kReliefHeight = kFrameHeight;

struct Relief {
  Field height{kReliefWidth, kReliefHeight};  // 0 to 255
  // Signed distances (positive inside) to each part of the layout.
  Field plate{kReliefWidth, kReliefHeight};    // the central panel
  Field letters{kReliefWidth, kReliefHeight};  // the raised name on it
  Field strips{kReliefWidth, kReliefHeight};   // the bars above and below the panel
  Field carving{kReliefWidth, kReliefHeight};  // slots and small letters cut into the bars
  Field groove{kReliefWidth, kReliefHeight};   // the channel around the panel's face
  Field rivets{kReliefWidth, kReliefHeight};
  Field tread{kReliefWidth, kReliefHeight};  // 0 to 1: the raised lentils of the floor plate
};

Relief BuildRelief(const Font& font);
Picture MakeBump(const Relief& relief);
Picture MakeMap(const Relief& relief);

}  // namespace assets
