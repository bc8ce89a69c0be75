// The effect sequence: each effect is prepared by its Init immediately before its Run, in order,
// and the first Run that returns false ends the sequence.
#pragma once

#include "shell/window.h"
#include "display/display.h"

template <typename... Effects>
bool RunSequence(CWindow* window, CDisplay* display, int seconds, Effects*... effects) {
  return ((effects->Init(display), effects->Run(window, display, seconds)) && ...);
}
