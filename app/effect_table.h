// The demo's effects in the order they run. WinMain, the frame renderer, the capture tool, the
// frame checks, the fault tests and the benchmarks all read this table: adding an effect is its
// own file pair and one line in effect_table.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "display/display.h"
#include "shell/window.h"

// How an effect's Run reads the tick counter, for the tools that draw a chosen moment.
struct EffectClock {
  // Readings Run takes before the one that animates frame 0 (its start reading included, where
  // that comes first).
  int readingsBeforeFirst;
  // Readings of a later frame before the one that animates it, after the loop's budget reading;
  // negative for an effect whose animation does not follow the clock.
  int readingsBeforeEach;
};

struct EffectEntry {
  std::string_view name;
  int seconds;
  EffectClock clock;
  // Creates the effect object; it is never destroyed, so it and the images it loads live until
  // the process ends. Made again, it replaces the object made before.
  void (*make)();
  void (*init)(CDisplay* display);
  bool (*run)(CWindow* window, CDisplay* display, int seconds);
  // Draws frame `frame` of a run that started at tick count `startTick`, one frame every
  // kFrameInterval ms, with the effect's own drawing and without the loop around it.
  void (*drawFrame)(CDisplay* display, std::uint32_t startTick, int frame);
};

// Every effect, in the order of the sequence.
std::span<const EffectEntry> Effects();

// The whole sequence's length in seconds, the sum of the effects' budgets.
int DemoSeconds();

// Each effect is prepared by its Init immediately before its Run, in order, and the first Run
// that returns false ends the sequence.
bool RunSequence(CWindow* window, CDisplay* display, std::span<const EffectEntry> effects);
