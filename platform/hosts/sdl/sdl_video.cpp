// The SDL host's window: SDL2 video brought up once, the one window, the presentation of 8-bit
// frames into its surface, and message boxes.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_host.h"
#include "platform/hosts/sdl/sdl_native.h"
#include "platform/hosts/sdl/sdl_wayland_watch.h"

namespace {

// SDL falls back to drivers that show nothing when no display answers; only a driver asked for by
// name counts as a display then.
bool IsInvisibleDriver(const char* driver) {
  return driver != nullptr &&
         (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Indices 0 to kStep − 1 of a block, written out one after another by the fold.
template <typename Pixel, std::size_t... k>
void ExpandBlock(const std::uint8_t* source, Pixel* destination, const Uint32* colours,
                 std::index_sequence<k...> /*step*/) {
  ((destination[k] = static_cast<Pixel>(colours[source[k]])), ...);
}

// A whole block a step keeps the loop's own instructions to a few per block.
constexpr int kStep = 64;

template <typename Pixel>
void ExpandRow(const std::uint8_t* source, Pixel* destination, int count, const Uint32* colours) {
  int i = 0;
  for (; i + kStep <= count; i += kStep) {
    ExpandBlock(source + i, destination + i, colours, std::make_index_sequence<kStep>{});
  }
  for (; i < count; ++i) {
    destination[i] = static_cast<Pixel>(colours[source[i]]);
  }
}

// Copies the rows of the source that fall inside the target, each index expanded to its colour.
template <typename Pixel>
void ExpandRect(const std::uint8_t* pixels, int pitch, int x, int y, SDL_Surface* target, int left,
                int top, int right, int bottom, const Uint32* colours) {
  auto* targetPixels = static_cast<std::uint8_t*>(target->pixels);
  const auto targetRow = [&](int row) {
    return reinterpret_cast<Pixel*>(targetPixels +
                                    static_cast<std::ptrdiff_t>(row) * target->pitch);
  };
  const auto sourceRow = [&](int row) {
    return pixels + static_cast<std::ptrdiff_t>(row - y) * pitch + (left - x);
  };
  // Rows that follow one another in both images, as a whole-window copy's do, go as one run.
  if (left == 0 && right == target->w && pitch == right &&
      target->pitch == static_cast<int>(sizeof(Pixel)) * right) {
    ExpandRow(sourceRow(top), targetRow(top), (bottom - top) * right, colours);
  } else {
    for (int row = top; row < bottom; ++row) {
      ExpandRow(sourceRow(row), targetRow(row) + left, right - left, colours);
    }
  }
}

// Three-byte pixels keep the colour's bytes in the order they have in memory.
void ExpandRect3(const std::uint8_t* pixels, int pitch, int x, int y, SDL_Surface* target, int left,
                 int top, int right, int bottom, const Uint32* colours) {
  auto* targetPixels = static_cast<std::uint8_t*>(target->pixels);
  for (int row = top; row < bottom; ++row) {
    const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(row - y) * pitch + (left - x);
    std::uint8_t* destination =
        targetPixels + static_cast<std::ptrdiff_t>(row) * target->pitch + 3 * left;
    for (int i = 0; i < right - left; ++i) {
      const Uint32 colour = colours[source[i]];
      std::uint8_t bytes[4];
      std::memcpy(bytes, &colour, 4);
      std::memcpy(destination + 3 * i, SDL_BYTEORDER == SDL_BIG_ENDIAN ? bytes + 1 : bytes, 3);
    }
  }
}

// The names the desktop shows: the window's class and application id match the desktop entry
// "ordinel.desktop" whatever the executable is called, and the mixer shows the stream as the
// program's music. The environment still decides where it names them.
void NameTheProgram() {
  setenv("SDL_VIDEO_X11_WMCLASS", "ordinel", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "ordinel", 0);
  SDL_SetHintWithPriority(SDL_HINT_APP_NAME, "Ordinel", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game", SDL_HINT_DEFAULT);
  // SDL gives the role to PipeWire only; PulseAudio takes it from the client's properties.
  setenv("PULSE_PROP", "media.role=game", 0);
}

// The input method SDL opens on X reads the locale's whole table of compose sequences, some 7 ms
// of the start; the program types no text, and Escape needs none. A table the user names stays.
// Only where SDL goes to X: the keyboard library of Wayland cannot read an empty table, and says
// so.
void SkipComposeTable() {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool x11 = asked != nullptr ? SDL_strcasecmp(asked, "x11") == 0
                                    : std::getenv("WAYLAND_DISPLAY") == nullptr;
  if (x11) {
    setenv("XCOMPOSEFILE", "/dev/null", 0);
  }
}

// A window that could not be made because the compositor has gone is the display's loss, not a
// fault of the window's own.
void EndIfWaylandLost() {
  if (sdl_host::OnWayland() && sdl_host::WaylandConnectionLost()) {
    sdl_host::EndOnDisplayLoss("");
  }
}

}  // namespace

namespace sdl_host {

bool VideoReady() {
  State& state = GetState();
  if (!state.triedVideo) {
    state.triedVideo = true;
    // Before the display is opened: a display that never answers is then left by a second signal.
    CatchQuitSignals();
    CatchDisplayLoss();
    NameTheProgram();
    SkipComposeTable();
    NoteWaylandSocket();
    int opened = -1;
    {
      const DisplayOpeningGuard guard;
      opened = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    if (opened == 0) {
      const char* driver = SDL_GetCurrentVideoDriver();
      const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
      if (IsInvisibleDriver(driver) && (asked == nullptr || std::strcmp(asked, driver) != 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      } else {
        state.videoReady = true;
        state.wakeEvent = SDL_RegisterEvents(1);
        // On X the window's surface is copied to the display as it is (X shared memory where there
        // is one); by default SDL would route it through a GL renderer, in software where there is
        // no GPU. Wayland has no such copy: there the renderer is the only way. The environment
        // variable still decides where it is set.
        if (OnX11()) {
          SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        }
        if (OnWayland()) {
          WatchWaylandConnection();
        }
      }
    }
  }
  return state.videoReady;
}

}  // namespace sdl_host

namespace host {

ScreenSize Screen() {
  SDL_DisplayMode mode;
  if (!sdl_host::VideoReady() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    return ScreenSize{0, 0};
  }
  return ScreenSize{mode.w, mode.h};
}

bool OpenWindow(const char* title, int clientX, int clientY, int clientWidth, int clientHeight) {
  sdl_host::State& state = sdl_host::GetState();
  if (!sdl_host::VideoReady() || state.window != nullptr) {
    return false;
  }
  const sdl_host::CompositorWait waiting;
  // On a scaled Wayland output the compositor then takes the surface at the output's scale and SDL
  // enlarges it without filtering, where the compositor would blur it.
  state.window = SDL_CreateWindow(title, clientX, clientY, clientWidth, clientHeight,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (state.window == nullptr) {
    EndIfWaylandLost();
    return false;
  }
  sdl_host::SetWindowIcon(state.window);
  // SDL copies the window's surface itself only to displays whose pixel layout it knows; for
  // others, such as 30-bit ones, its renderer converts the picture on the way.
  const bool paletted = SDL_BYTESPERPIXEL(SDL_GetWindowPixelFormat(state.window)) < 2;
  if (paletted) {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1", SDL_HINT_OVERRIDE);
  }
  // Made now, so that a display the copy cannot draw to is known before the window is shown.
  const SDL_Surface* surface = SDL_GetWindowSurface(state.window);
  if (surface == nullptr || surface->format->BytesPerPixel < 2) {
    EndIfWaylandLost();
    if (paletted || surface != nullptr) {
      std::fprintf(
          stderr, "%s: cannot draw to this display (%s); it needs 16, 24 or 30 bits a pixel\n",
          program_invocation_short_name, surface == nullptr ? SDL_GetError() : "256 colours");
    } else {
      std::fprintf(stderr, "%s: cannot draw to the window: %s\n", program_invocation_short_name,
                   SDL_GetError());
    }
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
    return false;
  }
  return true;
}

void ShowWindow() {
  sdl_host::State& state = sdl_host::GetState();
  if (state.window == nullptr) {
    return;
  }
  if (sdl_host::OnX11() && !sdl_host::MapOnX11(state.window)) {
    return;
  }
  const sdl_host::CompositorWait waiting;
  SDL_ShowWindow(state.window);
}

void FocusWindow() {
  sdl_host::State& state = sdl_host::GetState();
  if (state.window != nullptr) {
    SDL_RaiseWindow(state.window);
  }
}

void CloseWindow() {
  sdl_host::State& state = sdl_host::GetState();
  if (state.window != nullptr) {
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
  }
}

void Present(const std::uint8_t* pixels, int pitch, const std::uint32_t* palette, int x, int y,
             int width, int height) {
  sdl_host::State& state = sdl_host::GetState();
  if (state.window == nullptr) {
    return;
  }
  SDL_Surface* target = SDL_GetWindowSurface(state.window);
  if (target == nullptr || target->format->BytesPerPixel < 2) {
    return;
  }
  sdl_host::MappedPalette& mapped = state.mapped;
  if (mapped.format != target->format->format ||
      std::memcmp(mapped.palette.data(), palette, sizeof mapped.palette) != 0) {
    mapped.format = target->format->format;
    std::memcpy(mapped.palette.data(), palette, sizeof mapped.palette);
    for (std::size_t i = 0; i < mapped.colours.size(); ++i) {
      mapped.colours[i] =
          SDL_MapRGB(target->format, static_cast<Uint8>(palette[i] >> 16),
                     static_cast<Uint8>(palette[i] >> 8), static_cast<Uint8>(palette[i]));
    }
  }
  const std::array<Uint32, 256>& colours = mapped.colours;
  // Only what falls inside the window's surface is drawn.
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + width, target->w);
  const int bottom = std::min(y + height, target->h);
  if (left >= right || top >= bottom) {
    return;
  }
  if (SDL_MUSTLOCK(target)) {
    SDL_LockSurface(target);
  }
  switch (target->format->BytesPerPixel) {
    case 4:
      ExpandRect<Uint32>(pixels, pitch, x, y, target, left, top, right, bottom, colours.data());
      break;
    case 3:
      ExpandRect3(pixels, pitch, x, y, target, left, top, right, bottom, colours.data());
      break;
    default:
      ExpandRect<Uint16>(pixels, pitch, x, y, target, left, top, right, bottom, colours.data());
      break;
  }
  if (SDL_MUSTLOCK(target)) {
    SDL_UnlockSurface(target);
  }
  SDL_UpdateWindowSurface(state.window);
}

bool ShowMessageBox(const char* caption, const char* text) {
  if (!sdl_host::VideoReady()) {
    return false;
  }
  return SDL_ShowSimpleMessageBox(0, caption, text, sdl_host::GetState().window) == 0;
}

}  // namespace host
