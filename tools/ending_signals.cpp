/*
 * Records the first ending signal in a flag that the tool polls, and sends SIGTERM to the
 * registered child. CatchEndingSignals goes first, and EndBySignal last, after the clean-up.
 */
#include "tools/ending_signals.h"

#include <csignal>

namespace tools {

namespace {

volatile std::sig_atomic_t caught = 0;
volatile std::sig_atomic_t child = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnEndingSignal(int signal) {
  // SIGINT followed by SIGTERM still ends the tool by SIGINT.
  if (caught == 0) {
    caught = signal;
  }
  const pid_t pid = child;
  if (pid > 0) {
    ::kill(pid, SIGTERM);
  }
}

}  // namespace

void CatchEndingSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kEndingSignals) {
    sigaction(signal, &action, nullptr);
  }
}

int EndingSignal() {
  return caught;
}

void PassSignalTo(pid_t pid) {
  child = pid;
}

void EndBySignal() {
  const int signal = caught;
  if (signal == 0) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  // A blocked signal would stay pending, and raise would return with the process still alive.
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  std::raise(signal);
}

}  // namespace tools
