// Synthesis and sequencing cost: seconds of audio rendered per second of CPU, for the project's
// "assets/music.mid" where it exists and for a built tune of the same kind in any case.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/fluid_synthesiser.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/soundfont_search.h"
#include "platform/formats/midi_file.h"
#include "tests/support/midi_builder.h"

namespace {

using midi_builder::Track;

constexpr int kRate = 44100;
constexpr std::uint16_t kPpq = 96;

// 32 bars at 120 per minute, a minute long: drums, bass, a string pad and an arpeggiated lead,
// about as busy as a demo tune.
midi_builder::Bytes BuiltTune() {
  const std::uint8_t roots[] = {45, 41, 48, 43};  // A minor, F, C, G
  Track drums, bass, pad, lead;
  bass.Event(0, {0xC1, 33});
  pad.Event(0, {0xC2, 48});
  lead.Event(0, {0xC3, 81});
  std::uint32_t drumsWait = 0;
  for (int bar = 0; bar < 32; ++bar) {
    const std::uint8_t root = roots[bar % 4];
    for (int eighth = 0; eighth < 8; ++eighth) {
      const std::uint8_t hit = eighth % 4 == 0 ? 36 : eighth % 4 == 2 ? 38 : 42;
      drums.Event(drumsWait, {0x99, hit, 100}).Event(0, {0x99, 42, 70});
      drums.Event(kPpq / 2, {0x89, hit, 0}).Event(0, {0x89, 42, 0});
      drumsWait = 0;
      const std::uint8_t bassNote = static_cast<std::uint8_t>(root - 12 + (eighth % 2) * 12);
      bass.Event(0, {0x91, bassNote, 100}).Event(kPpq / 2, {0x81, bassNote, 0});
    }
    pad.Event(0, {0x92, root, 70})
        .Event(0, {0x92, static_cast<std::uint8_t>(root + 3 + (bar % 4 == 1 || bar % 4 == 2)), 70})
        .Event(0, {0x92, static_cast<std::uint8_t>(root + 7), 70})
        .Event(4 * kPpq, {0x82, root, 0})
        .Event(0, {0x82, static_cast<std::uint8_t>(root + 3 + (bar % 4 == 1 || bar % 4 == 2)), 0})
        .Event(0, {0x82, static_cast<std::uint8_t>(root + 7), 0});
    for (int sixteenth = 0; sixteenth < 16; ++sixteenth) {
      const std::uint8_t steps[] = {0, 7, 12, 15, 19, 15, 12, 7};
      const auto note = static_cast<std::uint8_t>(root + 24 + steps[sixteenth % 8]);
      lead.Event(0, {0x93, note, 80}).Event(kPpq / 4, {0x83, note, 0});
    }
  }
  return midi_builder::File(
      1, kPpq, {Track().Tempo(0, 500000).End(), drums.End(), bass.End(), pad.End(), lead.End()});
}

void RenderTune(benchmark::State& state, const platform::MidiFile& file) {
  const std::string soundFont = platform::FindSoundFont();
  auto synthesiser = platform::FluidSynthesiser::Create(soundFont.c_str(), kRate);
  if (!synthesiser) {
    state.SkipWithError("no General MIDI SoundFont installed");
    return;
  }
  std::vector<float> buffer(2 * 1024);
  double seconds = 0.0;
  for (auto _ : state) {
    platform::Sequencer sequencer(file, *synthesiser, kRate);
    sequencer.Play();
    while (sequencer.Playing()) {
      sequencer.Render(buffer.data(), 1024);
      seconds += 1024.0 / kRate;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["audio_s_per_cpu_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.counters["tune_s"] = file.length;
}

// Opening the synthesiser for the tune as the program does (its presets read and pinned), from the
// whole system SoundFont and from the tune's own, cut at build time beside the program.
void OpenSynthesiser(benchmark::State& state, const platform::MidiFile& tune, bool own) {
  const std::string soundFont = own ? std::string(ORDINEL_BINARY_DIR) + "/tune-soundfont/tune.sf2"
                                    : platform::FindSoundFont();
  if (!std::filesystem::is_regular_file(soundFont)) {
    state.SkipWithError("no such SoundFont");
    return;
  }
  for (auto _ : state) {
    auto synthesiser = platform::FluidSynthesiser::Create(soundFont.c_str(), kRate, &tune);
    benchmark::DoNotOptimize(synthesiser.get());
  }
}

const bool kRegistered = [] {
  static const platform::MidiFile built = *platform::ReadMidi(BuiltTune());
  benchmark::RegisterBenchmark("RenderMusic/built_tune", [](benchmark::State& state) {
    RenderTune(state, built);
  })->Unit(benchmark::kMillisecond);
  const std::filesystem::path music =
      std::filesystem::path(ORDINEL_SOURCE_DIR) / "assets/music.mid";
  static const auto project = platform::ReadMidiFile(music.c_str());
  if (project) {
    benchmark::RegisterBenchmark("RenderMusic/assets_music_mid", [](benchmark::State& state) {
      RenderTune(state, *project);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenSynthesiser/system_soundfont", [](benchmark::State& state) {
      OpenSynthesiser(state, *project, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenSynthesiser/tune_soundfont", [](benchmark::State& state) {
      OpenSynthesiser(state, *project, true);
    })->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
