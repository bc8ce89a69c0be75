// The signals that end a tool from outside (Ctrl+C, kill, a closed terminal), caught so that the
// tool can stop at a clean point, remove what it had not finished, and then end by the signal.
#pragma once

#include <sys/types.h>

namespace tools {

// Catches SIGINT, SIGTERM and SIGHUP from now on. System calls they interrupt are restarted, so a
// half-written file is not lost to them; the tool looks at EndingSignal() where it can stop.
void CatchEndingSignals();

// The signal that asked the tool to end, or 0.
int EndingSignal();

// A child process that the signal is passed on to (as SIGTERM), so that a wait on it or a write to
// it ends too; 0 for none.
void PassSignalTo(pid_t pid);

// Ends the process by the caught signal, as if it had never been caught. Returns only when no
// signal was caught.
void EndBySignal();

}  // namespace tools
