// The watch over SDL's Wayland connection: its socket found among the process's descriptors, a
// thread that sleeps until the socket's other end is gone, and the end of a process stuck there.
#include "platform/hosts/sdl/sdl_wayland_watch.h"

#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/hosts/sdl/sdl_native.h"

namespace {

// How long a program whose compositor has gone may take to see it and end by itself, as it does
// from its next look at its events; past it, it is stuck inside SDL.
constexpr int kGraceMilliseconds = 1000;
// How often the thread looks whether the main thread has gone into one of SDL's waits meanwhile.
constexpr int kLookMilliseconds = 50;

struct Watch {
  int handedOver = -1;  // the socket named in WAYLAND_SOCKET, if any
  int connection = -1;
  int stop = -1;  // an eventfd that stops the thread
  std::string line;
  std::thread thread;
  std::atomic<int> waits = 0;  // CompositorWaits the main thread is inside
};

Watch& GetWatch() {
  // Never destroyed: the thread may still run while the process exits.
  static Watch& watch = *new Watch;
  return watch;
}

// The path the client library connects to when no socket is handed over.
std::string CompositorSocketPath() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr) {
    name = "wayland-0";
  }
  if (name[0] == '/') {
    return name;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime == nullptr ? std::string() : std::string(runtime) + "/" + name;
}

// The descriptor whose other end is the compositor's socket; -1 if none is.
int FindConnection(const std::string& path) {
  if (path.empty() || path.size() >= sizeof(sockaddr_un::sun_path)) {
    return -1;
  }
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) {
    return -1;
  }
  int found = -1;
  while (const dirent* entry = readdir(folder)) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || number == dirfd(folder)) {
      continue;
    }
    const int descriptor = static_cast<int>(number);
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
        peer.sun_family == AF_UNIX && length > offsetof(sockaddr_un, sun_path) &&
        std::strncmp(peer.sun_path, path.c_str(), sizeof peer.sun_path) == 0) {
      found = descriptor;
      break;
    }
  }
  closedir(folder);
  return found;
}

// Waits for the connection to hang up; false when the watch is stopped first.
bool HungUp(const Watch& watch) {
  // No events asked for on the connection: only its hang-up wakes the thread, never the data SDL
  // reads from it.
  pollfd watched[2] = {{watch.connection, 0, 0}, {watch.stop, POLLIN, 0}};
  int ready = 0;
  do {
    ready = poll(watched, 2, -1);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && watched[1].revents == 0 && (watched[0].revents & POLLNVAL) == 0;
}

// Sleeps until the watch stops or the given milliseconds have passed; true when stopped.
bool Stopped(const Watch& watch, int milliseconds) {
  pollfd stop{watch.stop, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&stop, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// After the hang-up: true once the main thread has had its time to see it, or at once while it
// is inside one of SDL's waits on the compositor; false when the watch is stopped first.
bool LeftStuck(const Watch& watch) {
  for (int waited = 0; waited < kGraceMilliseconds; waited += kLookMilliseconds) {
    if (watch.waits.load() > 0) {
      return true;
    }
    if (Stopped(watch, kLookMilliseconds)) {
      return false;
    }
  }
  return true;
}

void Run(const Watch& watch) {
  if (!HungUp(watch) || !LeftStuck(watch)) {
    return;
  }
  // Stuck inside SDL, which cannot be unwound: the process ends from here, without the exit
  // handlers that would want the display. A main thread that has begun its own end of the loss
  // has said so already and gets the time to finish it.
  if (sdl_host::ClaimDisplayLoss()) {
    const ssize_t written = write(STDERR_FILENO, watch.line.data(), watch.line.size());
    static_cast<void>(written);
  } else if (Stopped(watch, kGraceMilliseconds)) {
    return;
  }
  _exit(1);
}

}  // namespace

namespace sdl_host {

void NoteWaylandSocket() {
  const char* handedOver = std::getenv("WAYLAND_SOCKET");
  if (handedOver == nullptr) {
    return;
  }
  char* end = nullptr;
  const long number = std::strtol(handedOver, &end, 10);
  if (end != handedOver && *end == '\0' && number >= 0 && number <= 65535) {
    GetWatch().handedOver = static_cast<int>(number);
  }
}

void WatchWaylandConnection() {
  Watch& watch = GetWatch();
  if (watch.thread.joinable()) {
    return;
  }
  watch.connection =
      watch.handedOver >= 0 ? watch.handedOver : FindConnection(CompositorSocketPath());
  if (watch.connection < 0) {
    return;
  }
  watch.stop = eventfd(0, EFD_CLOEXEC);
  if (watch.stop < 0) {
    watch.connection = -1;
    return;
  }
  watch.line = DisplayLossLine("");
  // The quit signals stay with the main thread, whose waits they are meant to end.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  watch.thread = std::thread([&watch] { Run(watch); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void StopWatchingWaylandConnection() {
  Watch& watch = GetWatch();
  if (!watch.thread.joinable()) {
    return;
  }
  const eventfd_t one = 1;
  eventfd_write(watch.stop, one);
  watch.thread.join();
  close(watch.stop);
  watch.stop = -1;
  watch.connection = -1;
}

CompositorWait::CompositorWait() {
  GetWatch().waits.fetch_add(1);
}

CompositorWait::~CompositorWait() {
  GetWatch().waits.fetch_sub(1);
}

bool WaylandSocketClosed() {
  const Watch& watch = GetWatch();
  if (watch.connection < 0) {
    return false;
  }
  pollfd watched{watch.connection, 0, 0};
  return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace sdl_host
