// The SDL host's audio: one stream on SDL's audio thread, kept alive across the sound server's
// absences. A device that goes away (the server restarting) or was never there (a server that
// starts after the program) is looked for again every 2 s, and meanwhile the stream is rendered at
// its own pace into nothing, so that it comes back where it would have been. Closing a sounding
// stream fades it out and lets the server play the fade before the device goes.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBufferFrames = 1024;
// The fade's curve falls as the square of a line, so that its last frames are far below hearing
// (the last 32 of 1024 at -60 dB under the music).
constexpr int kFadeFrames = 1024;
// Buffers the server is given after the fade before the device is closed: closing drops what the
// server still holds, and it holds about a buffer or two.
constexpr int kDrainBuffers = 4;
constexpr auto kRetry = std::chrono::seconds(2);
constexpr auto kKeeperTick = std::chrono::milliseconds(200);

struct Audio {
  // Between the program's calls and the keeper thread; never taken by the audio callback.
  std::mutex mutex;
  SDL_AudioDeviceID device = 0;
  host::AudioRender render = nullptr;
  void* context = nullptr;
  int sampleRate = 0;
  bool started = false;
  bool allowRateChange = true;  // until the stream's rate is fixed by a first device

  // The keeper: looks for a device while there is none, and renders in its place.
  std::thread keeper;
  std::condition_variable wake;
  bool stopping = false;
  Clock::time_point lastTry;
  Clock::time_point unheardSince;
  std::uint64_t unheardFrames = 0;

  std::atomic<std::uint64_t> renderedFrames = 0;
  std::atomic<bool> closing = false;
  std::atomic<int> fadePosition = 0;
  std::atomic<int> drainedBuffers = 0;
};

Audio& GetAudio() {
  static Audio audio;
  return audio;
}

// ALSA's library writes its complaints (no sound card, no such device) to standard error while
// SDL looks for an output; an output that is not there is no news to the user.
void IgnoreAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                     const char* /*format*/, ...) {}

void SilenceAlsa() {
  static const bool silenced = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);  // kept, so the handler stays in place
    if (alsa == nullptr) {
      return false;
    }
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto* set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    return set != nullptr && set(IgnoreAlsaError) == 0;
  }();
  static_cast<void>(silenced);
}

void AudioCallback(void* /*user*/, Uint8* stream, int bytes) {
  Audio& audio = GetAudio();
  auto* samples = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  const int faded = audio.fadePosition.load();
  if (audio.closing.load() && faded >= kFadeFrames) {
    std::fill(samples, samples + 2 * frames, 0.0f);
    audio.drainedBuffers.fetch_add(1);
    return;
  }
  audio.render(audio.context, samples, frames);
  audio.renderedFrames.fetch_add(static_cast<std::uint64_t>(frames));
  sdl_host::NoteAudioPull(frames, audio.sampleRate);
  if (audio.closing.load()) {
    for (int i = 0; i < frames; ++i) {
      const int position = faded + i;
      const float line =
          position < kFadeFrames ? 1.0f - static_cast<float>(position) / kFadeFrames : 0.0f;
      samples[2 * i] *= line * line;
      samples[2 * i + 1] *= line * line;
    }
    audio.fadePosition.store(std::min(faded + frames, kFadeFrames));
  }
}

bool IsSilentDriver(const char* driver) {
  return driver != nullptr &&
         (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
}

// A driver asked for by a name SDL does not know: there is no output to wait for.
bool UnknownDriverAsked() {
  const char* asked = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  if (asked == nullptr || asked[0] == '\0') {
    return false;
  }
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    if (SDL_strcasecmp(SDL_GetAudioDriver(i), asked) == 0) {
      return false;
    }
  }
  return true;
}

// Opens a device paused, SDL's audio brought up afresh so that a server that has appeared since the
// last try is found. Called with the mutex held.
bool OpenDevice(Audio& audio) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return false;
  }
  // As with video, a driver that plays nothing counts only when asked for by name.
  const char* driver = SDL_GetCurrentAudioDriver();
  const char* asked = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  if (driver == nullptr ||
      (IsSilentDriver(driver) && (asked == nullptr || std::strcmp(asked, driver) != 0))) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = audio.sampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = kBufferFrames;
  wanted.callback = AudioCallback;
  SDL_AudioSpec obtained{};
  audio.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                     audio.allowRateChange ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE : 0);
  if (audio.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  audio.sampleRate = obtained.freq;
  audio.allowRateChange = false;
  if (audio.started) {
    SDL_PauseAudioDevice(audio.device, 0);
  }
  return true;
}

void CloseDevice(Audio& audio) {
  SDL_CloseAudioDevice(audio.device);
  audio.device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Renders, into nothing, what the stream would have played since it was last heard.
void RenderUnheard(Audio& audio, Clock::time_point now) {
  if (now <= audio.unheardSince) {
    return;
  }
  const auto since =
      std::chrono::duration_cast<std::chrono::microseconds>(now - audio.unheardSince);
  const auto due = static_cast<std::uint64_t>(since.count()) *
                   static_cast<std::uint64_t>(audio.sampleRate) / 1'000'000;
  std::array<float, 2 * kBufferFrames> discard{};
  while (audio.unheardFrames < due) {
    const int frames = static_cast<int>(std::min<std::uint64_t>(
        due - audio.unheardFrames, static_cast<std::uint64_t>(kBufferFrames)));
    audio.render(audio.context, discard.data(), frames);
    audio.unheardFrames += static_cast<std::uint64_t>(frames);
    audio.renderedFrames.fetch_add(static_cast<std::uint64_t>(frames));
  }
}

void ReportLoss(const Audio& audio) {
  const std::uint64_t seconds =
      audio.renderedFrames.load() / static_cast<std::uint64_t>(audio.sampleRate);
  std::fprintf(
      stderr,
      "%s: the sound output went away %llu:%02llu into the music; it plays on, heard again "
      "when the output is back\n",
      program_invocation_short_name, static_cast<unsigned long long>(seconds / 60),
      static_cast<unsigned long long>(seconds % 60));
}

void Keep(Audio& audio) {
  std::unique_lock lock(audio.mutex);
  while (!audio.stopping) {
    const Clock::time_point now = Clock::now();
    if (audio.device != 0 && SDL_GetAudioDeviceStatus(audio.device) == SDL_AUDIO_STOPPED) {
      if (audio.started) {
        ReportLoss(audio);
      }
      CloseDevice(audio);
      audio.unheardSince = Clock::now();
      audio.unheardFrames = 0;
      audio.lastTry = audio.unheardSince;
    }
    if (audio.device == 0) {
      if (audio.started) {
        RenderUnheard(audio, Clock::now());
      }
      if (now - audio.lastTry >= kRetry) {
        audio.lastTry = now;
        if (audio.started) {
          RenderUnheard(audio, Clock::now());  // up to the moment the device takes over
        }
        OpenDevice(audio);
      }
    }
    audio.wake.wait_for(lock, kKeeperTick);
  }
  lock.unlock();
  // SDL keeps per-thread state (its error text) for a thread it did not start until told.
  SDL_TLSCleanup();
}

void StopKeeper(Audio& audio) {
  {
    const std::lock_guard lock(audio.mutex);
    audio.stopping = true;
  }
  audio.wake.notify_one();
  if (audio.keeper.joinable()) {
    audio.keeper.join();
  }
}

}  // namespace

namespace host {

int OpenAudio(int wantedSampleRate, AudioRender render, void* context) {
  Audio& audio = GetAudio();
  sdl_host::CatchQuitSignals();
  SilenceAlsa();
  if (audio.render != nullptr || render == nullptr || wantedSampleRate <= 0 ||
      UnknownDriverAsked()) {
    return 0;
  }
  {
    const std::lock_guard lock(audio.mutex);
    audio.render = render;
    audio.context = context;
    audio.sampleRate = wantedSampleRate;
    audio.allowRateChange = true;
    audio.started = false;
    audio.stopping = false;
    audio.closing = false;
    audio.fadePosition = 0;
    audio.drainedBuffers = 0;
    audio.renderedFrames = 0;
    audio.lastTry = Clock::now();
    OpenDevice(audio);
  }
  audio.keeper = std::thread(Keep, std::ref(audio));
  // Whatever ends the process through exit, the stream stops before the exit handlers release
  // what it reads.
  static const bool closedAtExit = std::atexit(CloseAudio) == 0;
  static_cast<void>(closedAtExit);
  return audio.sampleRate;
}

void StartAudio() {
  Audio& audio = GetAudio();
  const std::lock_guard lock(audio.mutex);
  if (audio.render == nullptr || audio.started) {
    return;
  }
  audio.started = true;
  audio.unheardSince = Clock::now();
  audio.unheardFrames = 0;
  if (audio.device != 0) {
    SDL_PauseAudioDevice(audio.device, 0);
  }
}

void CloseAudio() {
  Audio& audio = GetAudio();
  if (audio.render == nullptr) {
    return;
  }
  StopKeeper(audio);
  if (audio.device != 0) {
    if (audio.started && SDL_GetAudioDeviceStatus(audio.device) == SDL_AUDIO_PLAYING) {
      audio.closing = true;
      // A callback comes round every buffer; a device that stopped calling is not waited for
      // long.
      const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(250);
      while (audio.drainedBuffers.load() < kDrainBuffers && Clock::now() < deadline) {
        SDL_Delay(1);
      }
    }
    CloseDevice(audio);
  }
  const std::lock_guard lock(audio.mutex);
  audio.render = nullptr;
  audio.context = nullptr;
  audio.started = false;
}

}  // namespace host
