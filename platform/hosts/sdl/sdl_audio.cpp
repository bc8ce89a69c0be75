// The SDL host's audio: one stream on SDL's audio thread. Closing a sounding stream first lets
// one more buffer fade out, so the music stops without a click.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_host.h"

namespace {

struct Audio {
  SDL_AudioDeviceID device = 0;
  host::AudioRender render = nullptr;
  void* context = nullptr;
  bool started = false;
  int sampleRate = 0;
  std::atomic<bool> closing = false;
  std::atomic<bool> faded = false;
};

Audio& GetAudio() {
  static Audio audio;
  return audio;
}

constexpr int kFadeFrames = 256;

void AudioCallback(void* /*user*/, Uint8* stream, int bytes) {
  Audio& audio = GetAudio();
  auto* samples = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  if (audio.faded.load()) {
    std::fill(samples, samples + 2 * frames, 0.0f);
    return;
  }
  audio.render(audio.context, samples, frames);
  sdl_host::NoteAudioPull(frames, audio.sampleRate);
  if (audio.closing.load()) {
    for (int i = 0; i < frames; ++i) {
      const float gain = i < kFadeFrames ? 1.0f - static_cast<float>(i) / kFadeFrames : 0.0f;
      samples[2 * i] *= gain;
      samples[2 * i + 1] *= gain;
    }
    audio.faded.store(true);
  }
}

}  // namespace

namespace host {

int OpenAudio(int wantedSampleRate, AudioRender render, void* context) {
  Audio& audio = GetAudio();
  sdl_host::CatchQuitSignals();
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
  audio.sampleRate = obtained.freq;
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

}  // namespace host
