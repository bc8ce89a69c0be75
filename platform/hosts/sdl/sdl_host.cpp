// The real host: an SDL2 window, its keyboard, focus and close box, message boxes and a monotonic
// clock.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/hosts/host.h"
#include "platform/win32.h"

namespace {

// The last palette given to Present and its colours in the surface's pixel format. A four-byte
// format's mapping depends on nothing but the format, so the two together decide the colours.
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
};

State& GetState() {
  // Never destroyed, so that objects released during the program's own exit find it still there.
  static State& state = *new State;
  return state;
}

// The audio stream. Closing a sounding stream first lets one more buffer fade out, so the music
// stops without a click.
struct Audio {
  SDL_AudioDeviceID device = 0;
  host::AudioRender render = nullptr;
  void* context = nullptr;
  bool started = false;
  std::atomic<bool> closing = false;
  std::atomic<bool> faded = false;
};

Audio& GetAudio() {
  static Audio audio;
  return audio;
}

constexpr int fadeFrames = 256;

void AudioCallback(void* /*user*/, Uint8* stream, int bytes) {
  Audio& audio = GetAudio();
  auto* samples = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  if (audio.faded.load()) {
    std::fill(samples, samples + 2 * frames, 0.0f);
    return;
  }
  audio.render(audio.context, samples, frames);
  if (audio.closing.load()) {
    for (int i = 0; i < frames; ++i) {
      const float gain = i < fadeFrames ? 1.0f - static_cast<float>(i) / fadeFrames : 0.0f;
      samples[2 * i] *= gain;
      samples[2 * i + 1] *= gain;
    }
    audio.faded.store(true);
  }
}

// SDL falls back to drivers that show nothing when no display answers; only a driver asked for by
// name counts as a display then.
bool IsInvisibleDriver(const char* driver) {
  return driver != nullptr &&
         (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool VideoReady() {
  State& state = GetState();
  if (!state.triedVideo) {
    state.triedVideo = true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
      const char* driver = SDL_GetCurrentVideoDriver();
      const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
      if (IsInvisibleDriver(driver) && (asked == nullptr || std::strcmp(asked, driver) != 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      } else {
        state.videoReady = true;
        state.wakeEvent = SDL_RegisterEvents(1);
      }
    }
  }
  return state.videoReady;
}

int VirtualKey(const SDL_Keysym& key) {
  const SDL_Keycode code = key.sym;
  if (code >= SDLK_a && code <= SDLK_z) {
    return 'A' + (code - SDLK_a);
  }
  if (code >= SDLK_0 && code <= SDLK_9) {
    return '0' + (code - SDLK_0);
  }
  if (code >= SDLK_F1 && code <= SDLK_F12) {
    return VK_F1 + (code - SDLK_F1);
  }
  switch (code) {
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_PAUSE:
      return VK_PAUSE;
    case SDLK_CAPSLOCK:
      return VK_CAPITAL;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    default:
      return 0;
  }
}

// Translates one SDL event; false for those the program has no message for.
bool Translate(const SDL_Event& sdl, host::Event& event) {
  const State& state = GetState();
  switch (sdl.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      event.kind = sdl.type == SDL_KEYDOWN ? host::EventKind::KeyDown : host::EventKind::KeyUp;
      event.virtualKey = VirtualKey(sdl.key.keysym);
      event.alt = (sdl.key.keysym.mod & KMOD_ALT) != 0;
      event.repeat = sdl.key.repeat != 0;
      return event.virtualKey != 0;
    case SDL_MOUSEMOTION:
      event = host::Event{host::EventKind::MouseMove};
      return true;
    case SDL_QUIT:
      event = host::Event{host::EventKind::Close};
      return state.window != nullptr;
    case SDL_WINDOWEVENT:
      switch (sdl.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          event = host::Event{host::EventKind::Close};
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          event = host::Event{host::EventKind::FocusGained};
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          event = host::Event{host::EventKind::FocusLost};
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

// Indices 0 to kStep − 1 of a block, written out one after another by the fold.
template <std::size_t... k>
void ExpandBlock(const std::uint8_t* source, Uint32* destination, const Uint32* colours,
                 std::index_sequence<k...> /*step*/) {
  ((destination[k] = colours[source[k]]), ...);
}

// A whole block a step keeps the loop's own instructions to a few per block.
constexpr int kStep = 64;

void ExpandRow(const std::uint8_t* source, Uint32* destination, int count, const Uint32* colours) {
  int i = 0;
  for (; i + kStep <= count; i += kStep) {
    ExpandBlock(source + i, destination + i, colours, std::make_index_sequence<kStep>{});
  }
  for (; i < count; ++i) {
    destination[i] = colours[source[i]];
  }
}

}  // namespace

namespace host {

ScreenSize Screen() {
  SDL_DisplayMode mode;
  if (!VideoReady() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    return ScreenSize{0, 0};
  }
  return ScreenSize{mode.w, mode.h};
}

bool OpenWindow(const char* title, int clientX, int clientY, int clientWidth, int clientHeight) {
  State& state = GetState();
  if (!VideoReady() || state.window != nullptr) {
    return false;
  }
  state.window =
      SDL_CreateWindow(title, clientX, clientY, clientWidth, clientHeight, SDL_WINDOW_HIDDEN);
  return state.window != nullptr;
}

void ShowWindow() {
  State& state = GetState();
  if (state.window != nullptr) {
    SDL_ShowWindow(state.window);
  }
}

void FocusWindow() {
  State& state = GetState();
  if (state.window != nullptr) {
    SDL_RaiseWindow(state.window);
  }
}

void CloseWindow() {
  State& state = GetState();
  if (state.window != nullptr) {
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
  }
}

bool PollEvent(Event& event) {
  if (!VideoReady()) {
    return false;
  }
  SDL_Event sdl;
  while (SDL_PollEvent(&sdl) != 0) {
    if (Translate(sdl, event)) {
      return true;
    }
  }
  return false;
}

void WaitEvent() {
  if (VideoReady()) {
    SDL_WaitEvent(nullptr);
  }
}

void Wake() {
  State& state = GetState();
  if (state.videoReady) {
    SDL_Event wake{};
    wake.type = state.wakeEvent;
    SDL_PushEvent(&wake);
  }
}

void Present(const std::uint8_t* pixels, int pitch, const std::uint32_t* palette, int x, int y,
             int width, int height) {
  State& state = GetState();
  if (state.window == nullptr) {
    return;
  }
  SDL_Surface* target = SDL_GetWindowSurface(state.window);
  if (target == nullptr || target->format->BytesPerPixel != 4) {
    return;
  }
  MappedPalette& mapped = state.mapped;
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
  auto* targetPixels = static_cast<std::uint8_t*>(target->pixels);
  const auto targetRow = [&](int row) {
    return reinterpret_cast<Uint32*>(targetPixels +
                                     static_cast<std::ptrdiff_t>(row) * target->pitch);
  };
  const auto sourceRow = [&](int row) {
    return pixels + static_cast<std::ptrdiff_t>(row - y) * pitch + (left - x);
  };
  // Rows that follow one another in both images, as a whole-window copy's do, go as one run.
  if (left == 0 && right == target->w && pitch == right && target->pitch == 4 * right) {
    ExpandRow(sourceRow(top), targetRow(top), (bottom - top) * right, colours.data());
  } else {
    for (int row = top; row < bottom; ++row) {
      ExpandRow(sourceRow(row), targetRow(row) + left, right - left, colours.data());
    }
  }
  if (SDL_MUSTLOCK(target)) {
    SDL_UnlockSurface(target);
  }
  SDL_UpdateWindowSurface(state.window);
}

bool ShowMessageBox(const char* caption, const char* text) {
  if (!VideoReady()) {
    return false;
  }
  return SDL_ShowSimpleMessageBox(0, caption, text, GetState().window) == 0;
}

std::uint32_t Ticks() {
  // The monotonic clock counts from boot, like the system's tick counter; only its low 32 bits
  // are kept, so it wraps like one.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

int OpenAudio(int wantedSampleRate, AudioRender render, void* context) {
  Audio& audio = GetAudio();
  if (audio.device != 0 || render == nullptr || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return 0;
  }
  // As with video, a driver that plays nothing counts only when asked for by name.
  const char* driver = SDL_GetCurrentAudioDriver();
  const char* asked = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  const bool silent =
      driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
  if (driver == nullptr || (silent && (asked == nullptr || std::strcmp(asked, driver) != 0))) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = wantedSampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = AudioCallback;
  SDL_AudioSpec obtained{};
  audio.render = render;
  audio.context = context;
  audio.started = false;
  audio.closing = false;
  audio.faded = false;
  audio.device =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (audio.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  return obtained.freq;
}

void StartAudio() {
  Audio& audio = GetAudio();
  if (audio.device != 0 && !audio.started) {
    audio.started = true;
    SDL_PauseAudioDevice(audio.device, 0);
  }
}

void CloseAudio() {
  Audio& audio = GetAudio();
  if (audio.device == 0) {
    return;
  }
  if (audio.started) {
    audio.closing = true;
    // A callback comes round every buffer; a device that stopped calling is not waited for long.
    for (int waited = 0; waited < 200 && !audio.faded.load(); ++waited) {
      SDL_Delay(1);
    }
  }
  SDL_CloseAudioDevice(audio.device);
  audio.device = 0;
  audio.render = nullptr;
  audio.context = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Shutdown() {
  CloseAudio();
  CloseWindow();
  SDL_Quit();
}

}  // namespace host
