#include "platform/internal.h"
#include "platform/testing.h"

namespace platform {

void Reset() {
  ResetGdi();
  ResetUser();
}

}  // namespace platform
