// The SDL host's clock: the system's monotonic clock in milliseconds, less the time the process
// was stopped (Ctrl+Z, SIGSTOP) until it was continued, and a rest until the next millisecond
// begins.
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_host.h"

namespace {

constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

std::int64_t Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Written by the signal handlers and the audio thread, read by the clock: lock-free atomics only.
struct Stops {
  std::atomic<std::int64_t> stopped = 0;     // nanoseconds stopped in all
  std::atomic<std::int64_t> lastRead = 0;    // the monotonic time of the clock's last reading
  std::atomic<bool> terminalStop = false;    // a Ctrl+Z stop whose own handler counts it
  std::atomic<std::int64_t> lastPull = -1;   // the audio stream's last pull
  std::atomic<std::int64_t> pullPeriod = 0;  // the sound one pull gives
};

Stops& GetStops() {
  static Stops stops;
  return stops;
}

// How long a stop from `from` that ended now held the program up. While the sound runs, it is the
// time by which its pulls came late, counted from `pull`, the last one before the stop: that is how
// far the stop set the tune back, whenever in a pull's period it came, so the picture is set back
// as far. A pull far from the stop's start came after the continue and says nothing of it.
// Without sound, it is the time since the stop began.
std::int64_t StopLength(std::int64_t now, std::int64_t from, std::int64_t pull) {
  const std::int64_t period = GetStops().pullPeriod.load();
  if (pull >= 0 && from - pull < 2 * period && pull - from < 2 * period) {
    return now - pull - period > 0 ? now - pull - period : 0;
  }
  return now - from > 0 ? now - from : 0;
}

// A SIGSTOP cannot be seen coming: it is taken to have begun at the clock's last reading. A stop by
// Ctrl+Z is counted where it ends, in its own handler; that may run on another thread, before this
// one or after it, so the flag, not the order, says whose stop this was.
void OnContinue(int /*number*/) {
  const int saved = errno;
  Stops& stops = GetStops();
  if (!stops.terminalStop.exchange(false)) {
    stops.stopped += StopLength(Monotonic(), stops.lastRead.load(), stops.lastPull.load());
  }
  errno = saved;
}

void OnTerminalStop(int number) {
  const int saved = errno;
  Stops& stops = GetStops();
  const std::int64_t stopAt = Monotonic();
  const std::int64_t pull = stops.lastPull.load();
  stops.terminalStop = true;
  // Stops the process as the default action would, so that the shell sees it stopped by this
  // signal; the process goes on here when it is continued.
  std::signal(number, SIG_DFL);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  stops.stopped += StopLength(Monotonic(), stopAt, pull);
  struct sigaction action {};
  action.sa_handler = OnTerminalStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
  errno = saved;
}

// Once, with the clock's first reading. A terminal stop that was ignored when the program started
// (no job control) stays ignored.
void CatchStops() {
  static const bool caught = [] {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = OnContinue;
    sigaction(SIGCONT, &action, nullptr);
    struct sigaction old {};
    if (sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
      action.sa_handler = OnTerminalStop;
      sigaction(SIGTSTP, &action, nullptr);
    }
    return true;
  }();
  static_cast<void>(caught);
}

// The program's nanoseconds: the monotonic clock less the time stopped.
std::int64_t Running(std::int64_t monotonic) {
  return monotonic - GetStops().stopped.load();
}

// The scheduler's attributes as sched_setattr takes them (linux/sched/types.h, whose other
// declarations clash with the C library's).
struct SchedulerAttributes {
  std::uint32_t size;
  std::uint32_t policy;
  std::uint64_t flags;
  std::int32_t nice;
  std::uint32_t priority;
  std::uint64_t runtime;
  std::uint64_t deadline;
  std::uint64_t period;
};

// A thread that rests until its copy is due asks for a short time slice, once: on a busy core the
// scheduler then runs it as it wakes, where it would otherwise wait for the running task's slice
// to end and miss the copy's millisecond (up to 5 frames in 100 lost beside busy loops). Its
// share of the processor is the same. Kernels before 6.12 take no slice for ordinary threads and
// ignore it.
void AskForShortSlices() {
#ifdef SYS_sched_setattr
  static thread_local const bool asked = [] {
    SchedulerAttributes attributes{};
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    attributes.nice = static_cast<std::int32_t>(getpriority(PRIO_PROCESS, 0));
    attributes.runtime = 300'000;  // nanoseconds
    return syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
  }();
  static_cast<void>(asked);
#endif
}

}  // namespace

namespace sdl_host {

void NoteAudioPull(int frames, int sampleRate) {
  if (sampleRate <= 0) {
    return;
  }
  Stops& stops = GetStops();
  stops.pullPeriod = std::int64_t{frames} * 1'000'000'000 / sampleRate;
  stops.lastPull = Monotonic();
}

}  // namespace sdl_host

namespace host {

std::uint32_t Ticks() {
  CatchStops();
  const std::int64_t now = Monotonic();
  GetStops().lastRead = now;
  // Only the low 32 bits of the milliseconds are kept, so the count wraps like the system's.
  return static_cast<std::uint32_t>(Running(now) / kNanosecondsPerMillisecond);
}

std::uint32_t StampTicks() {
  return Ticks();
}

void RestBeforeTick(std::uint32_t reading, std::uint32_t tick) {
  // A wake from sleep comes about 0.1 ms late; the caller polls the rest of the way.
  constexpr std::int64_t kEarly = 50'000;
  const std::int64_t monotonic = Monotonic();
  const std::int64_t running = Running(monotonic);
  const std::int64_t milliseconds = running / kNanosecondsPerMillisecond;
  const auto ahead = static_cast<std::int32_t>(tick - reading);
  if (static_cast<std::uint32_t>(milliseconds) != reading || ahead <= 0) {
    return;
  }
  const std::int64_t wake =
      monotonic + (milliseconds + ahead) * kNanosecondsPerMillisecond - kEarly - running;
  if (wake <= monotonic) {
    return;
  }
  AskForShortSlices();
  const timespec until{static_cast<time_t>(wake / 1'000'000'000),
                       static_cast<long>(wake % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace host
