/*
 * Chains the modules' own resets; ResetPace reaches only the calling thread's pace.
 */
#include "platform/internal.h"
#include "platform/testing.h"

namespace platform {

void Reset() {
  ResetMci();
  ResetGdi();
  ResetUser();
  ResetTime();
  ResetPace();
}

}  // namespace platform
