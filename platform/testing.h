// For tests and tools that run the program more than once in one process.
#pragma once

#include <cstddef>

namespace platform {

// Forget every window, class, queued message, graphics object and open device, as at process start.
void Reset();

// The graphics objects made and not yet deleted: memory and window device contexts, and bitmaps
// (sections made by CreateDIBSection or LoadImageA). Stock objects are not counted.
struct GdiObjects {
  std::size_t deviceContexts = 0;
  std::size_t bitmaps = 0;
};
GdiObjects LiveGdiObjects();

}  // namespace platform
