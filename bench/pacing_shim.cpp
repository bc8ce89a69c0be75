// Preloaded into the real program by bench/pacing.sh: writes the monotonic time of every window
// update, in nanoseconds, one a line, to the file named by ORDINEL_PACING_LOG. For
// bench/startup.sh it writes the wall-clock time of the first update, in microseconds, to the
// file named by ORDINEL_STARTUP_LOG, to be set against the time the program was started.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Update = int (*)(void*);

int LogFile() {
  static const int file = [] {
    const char* name = std::getenv("ORDINEL_PACING_LOG");
    return name == nullptr ? -1 : open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }();
  return file;
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(void* window) {
  static const auto next = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
  const int result = next(window);
  static bool first = true;
  if (const char* name = std::getenv("ORDINEL_STARTUP_LOG"); first && name != nullptr) {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    if (std::FILE* file = std::fopen(name, "w")) {
      std::fprintf(file, "%lld\n",
                   static_cast<long long>(wall.tv_sec) * 1000000LL + wall.tv_nsec / 1000);
      std::fclose(file);
    }
  }
  first = false;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (LogFile() >= 0) {
    char line[32];
    const int length =
        std::snprintf(line, sizeof line, "%lld\n",
                      static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (write(LogFile(), line, static_cast<std::size_t>(length)) < 0) {
      return result;
    }
  }
  return result;
}
