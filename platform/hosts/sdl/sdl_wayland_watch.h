// The compositor's end seen from outside SDL. Once a Wayland connection has failed, SDL's every
// pump of events can spin for ever inside the decoration library (its dispatch retries as long
// as events are queued, and a failed connection never hands them out), and SDL's waits for the
// compositor's answers do the same. A thread of the host's own watches the connection's socket
// from the display's opening to its closing: when the compositor has gone and the program has not
// ended by itself soon after, or at once while it is inside one of those waits, the thread ends
// it with the one line of a lost display.
#pragma once

namespace sdl_host {

// Before SDL opens the display: notes the socket a launching compositor hands over in the
// environment, which the Wayland client library takes from there as it connects.
void NoteWaylandSocket();

// After SDL opened its Wayland display: finds the connection's socket and watches it.
void WatchWaylandConnection();

// Before SDL closes the display: the socket is then no longer SDL's.
void StopWatchingWaylandConnection();

// Marks a stretch in which the main thread is inside SDL's waits on the compositor (the window's
// making and showing), which never see its end: a hang-up then ends the process at once.
class CompositorWait {
 public:
  CompositorWait();
  ~CompositorWait();
  CompositorWait(const CompositorWait&) = delete;
  CompositorWait& operator=(const CompositorWait&) = delete;
};

// True when the watched connection's other end is gone.
bool WaylandSocketClosed();

}  // namespace sdl_host
