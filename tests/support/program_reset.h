// Every piece of the program's global state back as at process start, for tests that run it more
// than once in one process: the effect objects, the stand-in's windows, classes, messages,
// graphics objects, devices and time, the headless host, and the shell's keys, activation, music
// device and random generator.
#pragma once

#include "app/effect_objects.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/shell_state.h"

namespace test_support {

// The objects of a previous run in this process are deleted; the last run's stay for the leak
// checker to find reachable at exit.
inline void ResetProgram() {
  delete bumpEffect;
  delete waveEffect;
  delete blobEffect;
  delete torusEffect;
  delete tunnelEffect;
  bumpEffect = nullptr;
  waveEffect = nullptr;
  blobEffect = nullptr;
  torusEffect = nullptr;
  tunnelEffect = nullptr;
  platform::Reset();
  headless::Reset();
  ResetShellState();
}

}  // namespace test_support
