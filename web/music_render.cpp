/*
 * Renders the start of the tune offline: it loads the MIDI file and a SoundFont, runs a sequencer
 * over a synthesiser and passes the sound on in chunks as fast as it is made.
 */
#include "web/music_render.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/audio/fluid_synthesiser.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/soundfont_search.h"
#include "platform/formats/midi_file.h"
#include "platform/hosts/web/web_host.h"

namespace {

// The rate the music device asks the output for.
constexpr int kSampleRate = 44100;
// Frames per chunk; the buffer holds two floats for each. One second is ten full chunks and a last
// one of 3140 frames.
constexpr int kChunkFrames = 4096;

}  // namespace

bool RenderMusic(int seconds) {
  const auto file = platform::ReadMidiFile("music.mid");
  const std::string soundFont = platform::FindSoundFont();
  if (!file || soundFont.empty()) {
    return false;
  }
  auto synthesiser = platform::FluidSynthesiser::Create(soundFont.c_str(), kSampleRate);
  if (!synthesiser) {
    return false;
  }
  platform::Sequencer sequencer(*file, *synthesiser, kSampleRate);
  sequencer.Play();
  std::vector<float> samples(2 * kChunkFrames);
  // Counted in 64 bits, as the product would overflow 32 bits from 48696 seconds on. With zero or
  // fewer seconds nothing is delivered and the result is still true.
  for (std::int64_t left = static_cast<std::int64_t>(seconds) * kSampleRate; left > 0;
       left -= kChunkFrames) {
    const int frames = static_cast<int>(std::min<std::int64_t>(left, kChunkFrames));
    sequencer.Render(samples.data(), frames);
    web::DeliverOfflineAudio(samples.data(), frames);
  }
  return true;
}
