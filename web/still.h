// One frame of one effect on the canvas, as the frame renderer draws it: the same effect code on
// the same virtual clock, with the clock set as the renderer sets it for every frame.
#pragma once

#include <cstdint>
#include <string_view>

// Draws frames 0 to frame of the effect and leaves the last one on the canvas. False for an
// effect name that is not known.
bool RunStill(std::string_view name, std::uint32_t tick, std::uint32_t frame, std::uint32_t seed);
