/*
 * Keeps a MIDI file and a synthesiser in step by cutting each Render into stretches that end at
 * the next event, the tune's end or the final cut. Play and PlayFrom set the event cursor and the
 * frame position, and Render advances both. At the end, notes are released and ring on, the tail
 * fades, and the voices are cut; from then on Render gives zeros until the next start. Events are
 * taken in file order, and each search stops at the first one not yet due.
 */
#include "platform/audio/sequencer.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kKeyPressure = 0xA0;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kSustainPedal = 64;
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kResetAllControllers = 121;
constexpr std::uint8_t kAllNotesOff = 123;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr int kChannels = 16;

// Beyond any tune that could be played to its end; keeps the conversion defined for absurd times.
constexpr double kLastFrame = 4.0e18;

}  // namespace

Sequencer::Sequencer(const MidiFile& file, Synthesiser& synthesiser, int sampleRate)
    : file_(file), synthesiser_(synthesiser), sampleRate_(sampleRate) {
  endFrame_ = FrameAt(file.length);
  // At least 1, because FadeOut divides by it.
  fadeFrames_ = std::max<std::uint64_t>(1, FrameAt(kFadeSeconds));
  silentFrame_ = endFrame_ + FrameAt(kReleaseSeconds);
}

std::uint64_t Sequencer::FrameAt(double seconds) const {
  const double frame = std::floor(seconds * sampleRate_ + 0.5);
  // Written as a negation so that NaN, which fails every comparison, also gives frame 0.
  if (!(frame > 0.0)) {
    return 0;
  }
  return static_cast<std::uint64_t>(std::min(frame, kLastFrame));
}

void Sequencer::Play() {
  if (started_) {
    ResetChannels();
  }
  started_ = true;
  playing_ = true;
  ended_ = false;
  next_ = 0;
  position_ = 0;
}

void Sequencer::PlayFrom(double seconds) {
  ResetChannels();
  started_ = true;
  playing_ = true;
  ended_ = false;
  next_ = 0;
  const std::uint64_t target = FrameAt(seconds);
  while (next_ < file_.events.size() && FrameAt(file_.events[next_].seconds) < target) {
    const MidiEvent& event = file_.events[next_++];
    const auto kind = static_cast<std::uint8_t>(event.status & 0xF0);
    // System-exclusive status 0xF0 is unchanged by the mask and passes. Notes are left out, since
    // all those before the target would otherwise start together. Events exactly at the target
    // stay for Render, notes included.
    if (kind != kNoteOff && kind != kNoteOn && kind != kKeyPressure) {
      Deliver(event);
    }
  }
  position_ = target;
}

void Sequencer::ResetChannels() {
  SilenceAll();
  for (int channel = 0; channel < kChannels; ++channel) {
    const auto status = static_cast<std::uint8_t>(channel);
    synthesiser_.Message(kControlChange | status, kResetAllControllers, 0);
    // Resetting the controllers does not change a channel's program, so program 0 is sent as well.
    synthesiser_.Message(kProgramChange | status, 0, 0);
  }
}

void Sequencer::Stop() {
  if (playing_) {
    SilenceAll();
  }
  playing_ = false;
}

void Sequencer::Deliver(const MidiEvent& event) {
  if (event.status == 0xF0) {
    synthesiser_.SystemExclusive(
        std::span(file_.sysex).subspan(event.sysexOffset, event.sysexLength));
  } else {
    synthesiser_.Message(event.status, event.data1, event.data2);
  }
}

// Lets every sounding note go into its release, whether or not the file ever switched it off.
void Sequencer::ReleaseAll() {
  for (int channel = 0; channel < kChannels; ++channel) {
    const auto status = static_cast<std::uint8_t>(kControlChange | channel);
    // The pedal goes up first: while it is down, notes that are switched off keep sounding.
    synthesiser_.Message(status, kSustainPedal, 0);
    synthesiser_.Message(status, kAllNotesOff, 0);
  }
}

void Sequencer::SilenceAll() {
  ReleaseAll();
  CutAll();
}

void Sequencer::CutAll() {
  for (int channel = 0; channel < kChannels; ++channel) {
    synthesiser_.Message(static_cast<std::uint8_t>(kControlChange | channel), kAllSoundOff, 0);
  }
}

void Sequencer::FadeOut(float* samples, int frames) const {
  // The fade never starts before the tune's end. At 44100 Hz it covers the last 11025 of 44100
  // release frames, with the gain falling from 1 to 1/11025.
  const std::uint64_t fadeStart = silentFrame_ - std::min(fadeFrames_, silentFrame_ - endFrame_);
  for (int i = 0; i < frames; ++i) {
    const std::uint64_t frame = position_ + static_cast<std::uint64_t>(i);
    if (frame < fadeStart) {
      continue;
    }
    const float gain = static_cast<float>(silentFrame_ - frame) / static_cast<float>(fadeFrames_);
    samples[2 * i] *= gain;
    samples[2 * i + 1] *= gain;
  }
}

bool Sequencer::Render(float* samples, int frames) {
  bool reachedEnd = false;
  int done = 0;
  int handed = 0;
  while (done < frames) {
    if (!playing_) {
      std::fill(samples + 2 * done, samples + 2 * frames, 0.0f);
      break;
    }
    while (next_ < file_.events.size() && handed < kEventsPerRender &&
           FrameAt(file_.events[next_].seconds) <= position_) {
      Deliver(file_.events[next_++]);
      ++handed;
    }
    // Comes after the events due at this frame are handed over, so the release also catches notes
    // begun on the last frame. ended_ keeps it to once per start.
    if (!ended_ && position_ >= endFrame_) {
      ended_ = true;
      reachedEnd = true;
      ReleaseAll();
    }
    if (ended_ && position_ >= silentFrame_) {
      CutAll();
      playing_ = false;
      // Goes round again so that the rest of the buffer is filled with zeros.
      continue;
    }

    std::uint64_t boundary = ended_ ? silentFrame_ : endFrame_;
    // Events held back by the limit are late: the stretch runs on past them.
    if (next_ < file_.events.size() && handed < kEventsPerRender) {
      // The loop above stopped at an event later than position_, so the stretch is at least one
      // frame long and the loop always moves on.
      boundary = std::min(boundary, FrameAt(file_.events[next_].seconds));
    }
    const int count = static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(frames - done), boundary - position_));
    float* out = samples + 2 * done;
    synthesiser_.Render(out, count);
    if (ended_) {
      FadeOut(out, count);
    }
    done += count;
    position_ += static_cast<std::uint64_t>(count);
  }
  return reachedEnd;
}

}  // namespace platform
