/*
 * Builds a synthesiser on a worker thread and gives it up only to a caller whose tune, rate and
 * SoundFont match. The fields have no lock: Start, Take and Drop all join the thread through
 * Finish before touching them. A making that fails leaves the synthesiser empty, and Take then
 * returns null.
 */
#include "platform/audio/synthesiser_ahead.h"

#include <utility>

#include "platform/audio/soundfont_search.h"

namespace platform {

SynthesiserAhead::~SynthesiserAhead() {
  Finish();
}

void SynthesiserAhead::Start(std::filesystem::path tune, int sampleRate) {
  Drop();
  tune_ = std::move(tune);
  sampleRate_ = sampleRate;
  thread_ = std::thread(&SynthesiserAhead::Make, this);
}

void SynthesiserAhead::Make() {
  file_ = ReadMidiFile(tune_.c_str());
  if (!file_) {
    return;
  }
  soundFont_ = FindSoundFont(tune_.c_str());
  if (!soundFont_.empty()) {
    synthesiser_ = FluidSynthesiser::Create(soundFont_.c_str(), sampleRate_, &*file_);
  }
}

void SynthesiserAhead::Finish() {
  if (thread_.joinable()) {
    thread_.join();
  }
}

std::unique_ptr<FluidSynthesiser> SynthesiserAhead::Take(const std::filesystem::path& tune,
                                                         const MidiFile& file,
                                                         const std::string& soundFont,
                                                         int sampleRate) {
  Finish();
  std::unique_ptr<FluidSynthesiser> made = std::move(synthesiser_);
  const bool same = made && tune == tune_ && sampleRate == sampleRate_ && soundFont == soundFont_ &&
                    file_ && *file_ == file;
  // Runs after the comparison because it clears the fields compared. The synthesiser has already
  // been moved into made, so it survives this.
  Drop();
  return same ? std::move(made) : nullptr;
}

void SynthesiserAhead::Drop() {
  Finish();
  synthesiser_.reset();
  file_.reset();
  soundFont_.clear();
  tune_.clear();
  sampleRate_ = 0;
}

}  // namespace platform
