// The real host: an SDL2 window, its keyboard, focus and close box, message boxes and a monotonic
// clock. It also decides how the process ends when the desktop ends it: a quit signal asks the
// program to quit as its close box does, and a lost display ends it with a message, the audio
// stream stopped first.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/hosts/host.h"
#include "platform/win32.h"

namespace {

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

// Quit signals received so far. The first is handed out as a close request by the next PollEvent;
// a second ends the process at once, since the program may be stuck on a display that no longer
// answers.
std::atomic<int> quitSignals = 0;

void OnQuitSignal(int number) {
  if (quitSignals.fetch_add(1) > 0) {
    std::signal(number, SIG_DFL);
    std::raise(number);
  }
}

// Ctrl+C, SIGTERM, and SIGHUP when the terminal closes. A signal that was ignored when the program
// started (a background job, nohup) stays ignored.
void CatchQuitSignals() {
  static bool caught = false;
  if (caught) {
    return;
  }
  caught = true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  const std::array<int, 3> numbers = {SIGINT, SIGTERM, SIGHUP};
  for (const int number : numbers) {
    sigaddset(&action.sa_mask, number);
  }
  for (const int number : numbers) {
    struct sigaction old {};
    if (sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
      sigaction(number, &action, nullptr);
    }
  }
}

// A quit signal not yet handed out, while there is a window to close.
bool QuitSignalPending() {
  const State& state = GetState();
  return quitSignals.load() > 0 && !state.quitSignalTaken && state.window != nullptr;
}

// Xlib calls this when the connection to the X server is lost (the server ended, the window was
// killed) and ends the process if it returns. The program ends here instead, with one line, and
// through exit, so that the audio stream is stopped before anything it reads is released.
int OnDisplayLost(void* /*display*/) {
  static std::atomic<bool> lost = false;
  if (lost.exchange(true)) {
    std::_Exit(1);  // an exit handler that still wanted the display
  }
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "%s: lost the connection to the display %s\n", program_invocation_short_name,
               display == nullptr ? "" : display);
  std::exit(1);
}

// SDL loads Xlib itself when it opens an X display. The library is loaded here first, and kept, so
// that the handler is in place before SDL's first request; without Xlib there is nothing to do.
void CatchDisplayLoss() {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY);
  if (xlib == nullptr) {
    return;
  }
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  auto* set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  if (set != nullptr) {
    set(OnDisplayLost);
  }
}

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
    // Before the display is opened: a display that never answers is then left by a second signal.
    CatchQuitSignals();
    CatchDisplayLoss();
    // The window's surface is copied to the display as it is (X shared memory where there is
    // one); by default SDL would route it through a GL renderer, in software where there is no
    // GPU. The environment variable still decides where it is set.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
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
  if (state.window == nullptr) {
    return false;
  }
  // SDL copies the window's surface itself only to displays whose pixel layout it knows; for
  // others, such as 30-bit ones, its renderer converts the picture on the way.
  if (SDL_BYTESPERPIXEL(SDL_GetWindowPixelFormat(state.window)) < 2) {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1", SDL_HINT_OVERRIDE);
  }
  // Made now, so that a display the copy cannot draw to is known before the window is shown.
  const SDL_Surface* surface = SDL_GetWindowSurface(state.window);
  if (surface == nullptr || surface->format->BytesPerPixel < 2) {
    std::fprintf(stderr,
                 "ordinel: cannot draw to this display (%s); it needs 16, 24 or 30 bits a pixel\n",
                 surface == nullptr ? SDL_GetError() : "256 colours");
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
    return false;
  }
  return true;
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
  if (QuitSignalPending()) {
    GetState().quitSignalTaken = true;
    event = Event{EventKind::Close};
    return true;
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
  if (!VideoReady()) {
    return;
  }
  // In slices, so that a quit signal is seen while no event comes.
  constexpr int sliceMilliseconds = 50;
  while (!QuitSignalPending() && SDL_WaitEventTimeout(nullptr, sliceMilliseconds) == 0) {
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
  if (target == nullptr || target->format->BytesPerPixel < 2) {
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

void RestBeforeNextTick(std::uint32_t reading) {
  // A wake from sleep comes about 0.1 ms late; the caller polls the rest of the way.
  constexpr std::int64_t kEarly = 50'000;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t nanoseconds = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  const std::int64_t milliseconds = nanoseconds / 1'000'000;
  if (static_cast<std::uint32_t>(milliseconds) != reading) {
    return;
  }
  const std::int64_t wake = (milliseconds + 1) * 1'000'000 - kEarly;
  if (wake <= nanoseconds) {
    return;
  }
  const timespec until{static_cast<time_t>(wake / 1'000'000'000),
                       static_cast<long>(wake % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

int OpenAudio(int wantedSampleRate, AudioRender render, void* context) {
  Audio& audio = GetAudio();
  CatchQuitSignals();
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
  // Whatever ends the process through exit, the stream stops before the exit handlers release
  // what it reads.
  static const bool closedAtExit = std::atexit(CloseAudio) == 0;
  static_cast<void>(closedAtExit);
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
