// The window systems under SDL, reached where SDL leaves a wait unbounded or a failure unsaid:
// Xlib and the Wayland client library, loaded from the process's own copies, never linked.
#pragma once

#include <SDL.h>

#include <string>

namespace sdl_host {

// The video driver SDL runs on is one of these.
bool OnX11();
bool OnWayland();

// Maps the window on X and waits until the server says it is mapped, asking again every half
// second: a window manager that is still starting can lose the first request, and SDL's own show
// would then wait for ever. False when a quit signal came first or no answer came in time; the
// window is then left asked for, and SDL learns of its mapping from the events when it comes.
bool MapOnX11(SDL_Window* window);

// True once the Wayland connection has failed (the compositor ended or cut it off).
bool WaylandConnectionLost();

// While SDL opens the display: a compositor that goes away in the middle of it can make the
// Wayland decoration library crash in SDL's cleanup of the failed start. A crash there ends the
// process with the one line of a lost display instead.
class DisplayOpeningGuard {
 public:
  DisplayOpeningGuard();
  ~DisplayOpeningGuard();
  DisplayOpeningGuard(const DisplayOpeningGuard&) = delete;
  DisplayOpeningGuard& operator=(const DisplayOpeningGuard&) = delete;
};

// The name of the display the program draws to, for messages.
const char* DisplayName();

// The one line that says the display was lost, and why when it is known.
std::string DisplayLossLine(const char* why);

// True for the first caller only: the one that reports the display's loss. The process is then
// ending.
bool ClaimDisplayLoss();

// Ends the process with one line saying the display was lost; through exit, so that the audio
// stream stops before what it reads is released. A second loss while exiting ends it at once.
[[noreturn]] void EndOnDisplayLoss(const char* why);

}  // namespace sdl_host
