// The effects the frame renderer knows, and how each one's animation is tied to the clock.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "shell/window.h"
#include "display/display.h"

namespace tools {

struct RenderEffect {
  std::string_view name;
  // Clock readings that Run takes before the one that animates frame 0 (the start reading
  // included, where it comes first).
  int readingsBeforeFirst;
  // Readings of a later frame before the one that animates it, after the loop's budget reading;
  // negative for an effect whose animation does not follow the clock.
  int readingsBeforeEach;
  std::function<void(CDisplay*)> init;
  std::function<bool(CWindow*, CDisplay*, int)> run;
};

// Every effect the renderer can draw, each created when first asked for.
const std::vector<RenderEffect>& RenderEffects();

}  // namespace tools
