// The real host's clock leaves out the time the process was stopped, once for every stop. The
// clock is read in a child process, which this test stops and continues as a shell's job control
// or a debugger would.
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/hosts/host.h"

namespace {

constexpr int kStopMilliseconds = 500;

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

void Block(std::initializer_list<int> signals, int how) {
  sigset_t set{};
  sigemptyset(&set);
  for (const int number : signals) {
    sigaddset(&set, number);
  }
  pthread_sigmask(how, &set, nullptr);
}

bool ReadByte(int descriptor) {
  char byte = 0;
  return read(descriptor, &byte, 1) == 1;
}

void WriteByte(int descriptor) {
  const char byte = 1;
  static_cast<void>(write(descriptor, &byte, 1));
}

// Reads the clock before and after one stop and writes how much of the wall clock's time it left
// out, in milliseconds. With `apart`, the stop's own handler and the continue's run on two threads,
// the continue's only after the other has finished, before the clock is read again: the order in
// which a loaded machine may run them.
[[noreturn]] void Child(bool apart, int ready, int report) {
  // A process group of its own, whose parent is in the session: a Ctrl+Z stop is not discarded.
  setpgid(0, 0);
  const std::uint32_t ticksBefore = host::Ticks();
  const std::int64_t wallBefore = MonotonicMilliseconds();
  if (apart) {
    Block({SIGTSTP, SIGCONT}, SIG_BLOCK);
    int resumed[2];
    if (pipe(resumed) != 0) {
      _exit(3);
    }
    std::thread handler([&] {
      Block({SIGTSTP}, SIG_UNBLOCK);
      std::int64_t last = MonotonicMilliseconds();
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::int64_t now = MonotonicMilliseconds();
        if (now - last > kStopMilliseconds / 2) {
          break;
        }
        last = now;
      }
      WriteByte(resumed[1]);
    });
    WriteByte(ready);
    ReadByte(resumed[0]);
    handler.join();
    Block({SIGCONT}, SIG_UNBLOCK);
  } else {
    WriteByte(ready);
    // The clock read all the while, as the program reads it every frame.
    std::int64_t last = MonotonicMilliseconds();
    for (;;) {
      static_cast<void>(host::Ticks());
      const std::int64_t now = MonotonicMilliseconds();
      if (now - last > kStopMilliseconds / 2) {
        break;
      }
      last = now;
    }
  }
  const std::uint32_t ticks = host::Ticks() - ticksBefore;
  const std::int64_t wall = MonotonicMilliseconds() - wallBefore;
  const auto leftOut = static_cast<std::int32_t>(wall - ticks);
  static_cast<void>(write(report, &leftOut, sizeof leftOut));
  _exit(0);
}

struct StopCase {
  const char* name;
  int stop;    // the signal that stops the child
  bool apart;  // the handlers on two threads, the continue's last
};

std::string CaseName(const ::testing::TestParamInfo<StopCase>& param) {
  return param.param.name;
}

class SdlClockTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(SdlClockTest, TimeStoppedIsLeftOutOnce) {
  const StopCase& c = GetParam();
  int ready[2];
  int report[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Child(c.apart, ready[1], report[1]);
  }
  close(ready[1]);
  close(report[1]);
  ASSERT_TRUE(ReadByte(ready[0]));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(kill(child, c.stop), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "not stopped";
  std::this_thread::sleep_for(std::chrono::milliseconds(kStopMilliseconds));
  ASSERT_EQ(kill(child, SIGCONT), 0);
  std::int32_t leftOut = 0;
  const bool reported = read(report[0], &leftOut, sizeof leftOut) == sizeof leftOut;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(reported);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The stop lasted at least as long as this process slept, and at most as long again as the
  // scheduling around it took; counted twice it would be twice as long.
  EXPECT_GE(leftOut, kStopMilliseconds - 5);
  EXPECT_LE(leftOut, kStopMilliseconds + 300);
  close(ready[0]);
  close(report[0]);
}

INSTANTIATE_TEST_SUITE_P(EveryStop, SdlClockTest,
                         ::testing::Values(StopCase{"CtrlZ", SIGTSTP, false},
                                           StopCase{"CtrlZHandledApart", SIGTSTP, true},
                                           StopCase{"Sigstop", SIGSTOP, false}),
                         CaseName);

}  // namespace
