// What a host provides to the stand-in for the Windows services: one window, its events, the
// presentation of 8-bit frames through a colour table, message boxes and a millisecond clock.
// Exactly one host is linked into a program: sdl/ for the real one, headless/ for tests and
// tools, web/ in the browser.
#pragma once

#include <cstdint>

namespace host {

enum class EventKind : std::uint8_t {
  KeyDown,
  KeyUp,
  Close,  // the window's close box, or the desktop asking the program to quit
  FocusGained,
  FocusLost,
  MouseMove,
};

struct Event {
  EventKind kind;
  int virtualKey = 0;   // Windows virtual-key code, for key events
  bool alt = false;     // Alt held, for key events
  bool repeat = false;  // auto-repeat of a held key
};

struct ScreenSize {
  int width;
  int height;
};

// The size of the screen the window would open on; 0 × 0 where there is no display.
ScreenSize Screen();

// Opens the one window with its client area at the given screen position and size, hidden.
// False where no window can be shown.
bool OpenWindow(const char* title, int clientX, int clientY, int clientWidth, int clientHeight);
void ShowWindow();
void FocusWindow();
void CloseWindow();

// Takes the next pending event without blocking; false when there is none.
bool PollEvent(Event& event);
// Blocks until an event is pending or Wake is called.
void WaitEvent();
// Ends a WaitEvent; safe from any thread.
void Wake();

// Shows width × height palette indices at the client position (x, y). pixels points at the top-left
// index, rows are pitch bytes apart (negative for bottom-up storage); palette holds 256 entries
// 0x00RRGGBB.
void Present(const std::uint8_t* pixels, int pitch, const std::uint32_t* palette, int x, int y,
             int width, int height);

// False where no message box can be shown.
bool ShowMessageBox(const char* caption, const char* text);

// Milliseconds of a monotonic clock, wrapping at 2^32. The real host's leaves out the time the
// process was stopped.
std::uint32_t Ticks();
// The clock for a message's time stamp: Ticks' reading, but where the clock moves only as it is
// read (a virtual clock), where it stands, since stamping a message is not the program's reading.
std::uint32_t StampTicks();
// Lets the processor rest until the millisecond tick is about to begin, the clock having read
// reading; returns at once when that is past, or where the clock does not run on its own.
void RestBeforeTick(std::uint32_t reading, std::uint32_t tick);

// Audio output: one stream of stereo frames, 32-bit float samples interleaved left, right.
// render fills frames × 2 samples; the real host calls it on its own audio thread, the headless
// host on whichever thread brings its audio up to the clock.
using AudioRender = void (*)(void* context, float* samples, int frames);

// Opens the stream, paused: render is not called before StartAudio. Returns the sample rate it
// runs at (the wanted one where the output allows), 0 where there is no audio output or a stream
// is open already.
int OpenAudio(int wantedSampleRate, AudioRender render, void* context);
// Lets the stream run. Where the host renders on demand, everything up to now is rendered first,
// as it stood before the call.
void StartAudio();
// Brings the stream to an end and closes it; render is not called again once this returns.
void CloseAudio();

// Releases whatever the host holds; called once when the program ends.
void Shutdown();

}  // namespace host
