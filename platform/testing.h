// For tests and tools that run the program more than once in one process.
#pragma once

namespace platform {

// Forget every window, class, queued message, graphics object and open device, as at process start.
void Reset();

}  // namespace platform
