// What the SDL host's services share: the window, SDL's video and events, and the quit signals
// that the input hands out as a close request. Only the host's own files include this.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

namespace sdl_host {

// The last palette given to Present and its colours in the surface's pixel format. A format of two
// bytes a pixel or more maps by its masks alone, so the two together decide the colours.
struct MappedPalette {
  Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
  std::array<std::uint32_t, 256> palette{};
  std::array<Uint32, 256> colours{};
};

struct State {
  bool triedVideo = false;
  bool videoReady = false;
  SDL_Window* window = nullptr;
  Uint32 wakeEvent = 0;
  MappedPalette mapped;
  bool quitSignalTaken = false;  // the first quit signal has been handed out as a close request
};

State& GetState();

// SDL's video and events, brought up on first use; false where no display answers.
bool VideoReady();

// Ctrl+C, SIGTERM, and SIGHUP when the terminal closes, caught once. A signal that was ignored when
// the program started (a background job, nohup) stays ignored.
void CatchQuitSignals();
// A quit signal not yet handed out, while there is a window to close.
bool QuitSignalPending();
// Ends the process with one line when the connection to the X display is lost.
void CatchDisplayLoss();

// The audio stream was pulled for frames at the sample rate: the clock measures by these how far
// a stop of the process set the sound back.
void NoteAudioPull(int frames, int sampleRate);
// Puts the program's own icon on the window.
void SetWindowIcon(SDL_Window* window);

}  // namespace sdl_host
