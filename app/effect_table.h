// The demo's effects in the order they run: what each is called, how long it runs and how it is
// made, prepared and run. WinMain, the tools, the tests and the benchmarks all read this table:
// adding an effect is its own file pair, its CMake line, and its include and table line in
// effect_table.cpp (Entry<CNewEffect>("name")).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "display/display.h"
#include "shell/animation.h"
#include "shell/window.h"

struct EffectEntry {
  std::string_view name;
  int seconds;
  // Creates the effect object; it is never destroyed, so it and the images it loads live until
  // the process ends. Made again, it replaces the object made before.
  void (*make)();
  void (*init)(CDisplay* display);
  bool (*run)(CWindow* window, CDisplay* display, int seconds);
  // The animation that Run follows, for the tools that draw a chosen moment (app/moment.h).
  CAnimation* (*animation)();
};

// Every effect, in the order of the sequence.
std::span<const EffectEntry> Effects();

// The effects' names in order, with separator between them.
std::string EffectNames(std::string_view separator);

// The effect of that name, or null.
const EffectEntry* FindEffect(std::string_view name);

// The whole sequence's length in seconds, the sum of the effects' budgets.
int DemoSeconds();

// Each effect is prepared by its Init immediately before its Run, in order, and the first Run
// that returns false ends the sequence.
bool RunSequence(CWindow* window, CDisplay* display, std::span<const EffectEntry> effects);
