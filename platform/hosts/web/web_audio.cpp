// The web host's audio: the program renders on the page's own thread, a little ahead of what the
// page's audio worklet plays, and hands the worklet each stretch as it is made.
#include <vector>

#include "platform/hosts/host.h"
#include "platform/hosts/web/web_host.h"

// In platform/hosts/web/web_library.js.
extern "C" {
// The output's sample rate, 0 where the page has no audio output (no click yet, no worklet).
int ordinel_web_audio_open(int wanted);
void ordinel_web_audio_start();
// How many frames the output needs now to stay its lead ahead of the speaker.
int ordinel_web_audio_wanted();
void ordinel_web_audio_play(const float* samples, int frames);
void ordinel_web_audio_close();
void ordinel_web_audio_offline(const float* samples, int frames);
// The frames played that have been heard by the page's time now, -1 where that is not known.
double ordinel_web_audio_heard(double now);
}

namespace {

struct Audio {
  bool open = false;
  bool started = false;
  int rate = 0;
  host::AudioRender render = nullptr;
  void* context = nullptr;
  std::vector<float> buffer;
};

Audio& GetAudio() {
  static Audio audio;
  return audio;
}

constexpr int kChunkFrames = 512;

}  // namespace

namespace web {

// Brings the worklet's queue up to its lead; called whenever the program gives the page a turn.
void PumpAudio() {
  Audio& audio = GetAudio();
  if (!audio.started) {
    return;
  }
  for (int wanted = ordinel_web_audio_wanted(); wanted > 0; wanted -= kChunkFrames) {
    audio.render(audio.context, audio.buffer.data(), kChunkFrames);
    ordinel_web_audio_play(audio.buffer.data(), kChunkFrames);
  }
}

double HeardAudio(double now) {
  const Audio& audio = GetAudio();
  if (!audio.started) {
    return -1.0;
  }
  const double frames = ordinel_web_audio_heard(now);
  return frames < 0.0 ? -1.0 : frames * 1000.0 / audio.rate;
}

void DeliverOfflineAudio(const float* samples, int frames) {
  ordinel_web_audio_offline(samples, frames);
}

}  // namespace web

namespace host {

int OpenAudio(int wantedSampleRate, AudioRender render, void* context) {
  Audio& audio = GetAudio();
  if (audio.open || render == nullptr) {
    return 0;
  }
  const int rate = ordinel_web_audio_open(wantedSampleRate);
  if (rate == 0) {
    return 0;
  }
  audio.open = true;
  audio.started = false;
  audio.rate = rate;
  audio.render = render;
  audio.context = context;
  audio.buffer.assign(2 * kChunkFrames, 0.0f);
  return rate;
}

void StartAudio() {
  Audio& audio = GetAudio();
  if (audio.open && !audio.started) {
    // The first stretch is rendered at the program's next yield, once the caller has set the
    // sequencer going.
    audio.started = true;
    ordinel_web_audio_start();
    // The tune's first frame is due now; the picture's clock keeps to what is heard of it.
    web::FollowAudio();
  }
}

void CloseAudio() {
  Audio& audio = GetAudio();
  if (!audio.open) {
    return;
  }
  audio.open = false;
  audio.started = false;
  audio.render = nullptr;
  audio.context = nullptr;
  web::StopFollowingAudio();
  ordinel_web_audio_close();
}

}  // namespace host
