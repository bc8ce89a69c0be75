// Plays a read MIDI file on a synthesiser, sample by sample: every event is handed over at the
// sample frame its time gives, and the synthesiser renders the stretches in between.
#pragma once

#include <cstdint>

#include "platform/audio/synthesiser.h"
#include "platform/formats/midi_file.h"

namespace platform {

class Sequencer {
 public:
  // After the end of the tune, released notes ring on for this long; the output then fades out
  // over the last part of it and every voice is cut.
  static constexpr double kReleaseSeconds = 1.0;
  static constexpr double kFadeSeconds = 0.25;
  // At most this many events are handed over in one Render; the rest of the due ones wait for
  // the next, so that a tune with a flood of events at one moment cannot hold the stream up.
  static constexpr int kEventsPerRender = 4096;

  // The file and the synthesiser must outlive the sequencer.
  Sequencer(const MidiFile& file, Synthesiser& synthesiser, int sampleRate);

  // Starts the tune from its beginning with the next rendered frame; a tune already under way is
  // silenced first.
  void Play();
  // Starts the tune at a time as if it had played up to there: every channel is reset, then every
  // program, controller, pitch bend, pressure and system-exclusive message before that time is
  // handed over at once, and no note. Times past the end end the tune at once.
  void PlayFrom(double seconds);
  // Silences every channel at once; nothing sounds until the next Play.
  void Stop();

  // Renders the next frames into samples[0 .. 2 × frames). True when the tune reached its end
  // within them; that happens once per Play.
  bool Render(float* samples, int frames);

  // The sample frame at which an event time falls.
  std::uint64_t FrameAt(double seconds) const;
  // Frames rendered since Play.
  std::uint64_t Position() const { return position_; }
  bool Playing() const { return playing_; }
  bool Ended() const { return ended_; }

 private:
  void Deliver(const MidiEvent& event);
  void ResetChannels();
  void ReleaseAll();
  void SilenceAll();
  void CutAll();
  void FadeOut(float* samples, int frames) const;

  const MidiFile& file_;
  Synthesiser& synthesiser_;
  int sampleRate_;
  std::uint64_t endFrame_;
  std::uint64_t silentFrame_;  // where every voice is cut after the end
  std::uint64_t fadeFrames_;
  std::size_t next_ = 0;
  std::uint64_t position_ = 0;
  bool playing_ = false;
  bool ended_ = false;
  bool started_ = false;
};

}  // namespace platform
