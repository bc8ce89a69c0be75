/*
 * Resets in place the globals that other shell files define.
 */
#include "shell/shell_state.h"

#include <cstring>
#include <optional>

#include "shell/music.h"
#include "shell/random.h"
#include "shell/window.h"

void ResetShellState() {
  // The header declares the array's extent, so sizeof covers all 256 bytes.
  std::memset(keyState, 0, sizeof keyState);
  appActive = false;
  musicDevice = 0;
  ResetRandom();
  OverrideRandomSeed(std::nullopt);
}
