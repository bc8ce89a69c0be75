#include "tools/make_assets/music.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/make_assets/midi_writer.h"

namespace assets {
namespace {

constexpr int kTicksPerQuarter = 480;
constexpr std::uint32_t kEighth = kTicksPerQuarter / 2;
constexpr std::uint32_t kSixteenth = kTicksPerQuarter / 4;
constexpr std::uint32_t kQuarter = kTicksPerQuarter;
constexpr std::uint32_t kBar = 4 * kTicksPerQuarter;
// A scene lasts its 17 s and then shows one black frame of 10 ms, so the scenes change every
// 17.01 s. At 531,563 microseconds a quarter a 4/4 bar lasts 2.12625 s and eight bars 17.010 s:
// each section, and the crash that opens it, starts within a millisecond of its scene.
constexpr std::uint32_t kTempo = 531563;
constexpr int kSectionBars = 8;
// The last bar before the closing chord slows over its second half, so that the chord lands at
// about 83.3 s, just before THE END rises into the frame. It rings at full strength to 84.6 s and
// fades out by 84.9 s, where the tune ends, before the demo cuts at 85.05 s.
constexpr int kClosingBar = 39;
constexpr std::uint32_t kSlowerTempo = 650000;
constexpr std::uint32_t kSlowestTempo = 800000;
// At the slowest tempo a quarter lasts 0.8 s: the chord is held 1.29 s, then faded over 0.3 s.
constexpr std::uint32_t kClosingHold = 774;
constexpr std::uint32_t kClosingFade = 180;
constexpr std::uint32_t kClosingLength = kClosingHold + kClosingFade;

constexpr std::uint32_t BarTick(int bar) {
  return static_cast<std::uint32_t>(bar) * kBar;
}

// Channels, counted from 0: 9 is the General MIDI drum channel (channel 10).
constexpr int kLead = 0;
constexpr int kChords = 1;
constexpr int kBass = 2;
constexpr int kArp = 3;
constexpr int kDouble = 4;
constexpr int kDrums = 9;

// General MIDI programs, counted from 0.
constexpr int kElectricPiano = 4;
constexpr int kCelesta = 8;
constexpr int kVibraphone = 11;
constexpr int kFingerBass = 33;
constexpr int kSynthBass = 38;
constexpr int kHarp = 46;
constexpr int kStrings = 48;
constexpr int kChoir = 52;
constexpr int kBrass = 61;
constexpr int kSquareLead = 80;
constexpr int kCharang = 84;
constexpr int kBrightPiano = 5;  // "Electric Piano 2"
constexpr int kHaloPad = 94;
constexpr int kChoirPad = 91;

// General MIDI drum keys.
constexpr int kKick = 36;
constexpr int kSideStick = 37;
constexpr int kSnare = 38;
constexpr int kClap = 39;
constexpr int kFloorTom = 41;
constexpr int kClosedHat = 42;
constexpr int kPedalHat = 44;
constexpr int kMidTom = 47;
constexpr int kOpenHat = 46;
constexpr int kCrash = 49;
constexpr int kHighTom = 50;
constexpr int kRide = 51;
constexpr int kSplash = 55;
constexpr int kCrash2 = 57;

struct Chord {
  std::string_view name;
  int bass;                    // the root, between D2 and C3
  std::array<int, 4> voicing;  // close position around middle C; 0 ends a triad
};

constexpr std::array<Chord, 17> kChordTable{{
    {"Am", 45, {57, 60, 64, 0}},
    {"F", 41, {57, 60, 65, 0}},
    {"Fmaj7", 41, {53, 57, 60, 64}},
    {"C", 48, {55, 60, 64, 0}},
    {"Cmaj7", 48, {55, 59, 60, 64}},
    {"G", 43, {55, 59, 62, 0}},
    {"E", 40, {56, 59, 64, 0}},
    {"Esus", 40, {57, 59, 64, 0}},
    {"Dm7", 38, {57, 60, 62, 65}},
    {"Em7", 40, {55, 59, 62, 64}},
    {"Bm", 47, {59, 62, 66, 0}},
    {"D", 38, {57, 62, 66, 0}},
    {"A", 45, {57, 61, 64, 0}},
    {"F#", 42, {58, 61, 66, 0}},
    {"B", 47, {59, 63, 66, 0}},
    {"Em", 40, {55, 59, 64, 0}},
    {"G7", 43, {53, 55, 59, 62}},
}};

const Chord& FindChord(std::string_view name) {
  for (const Chord& chord : kChordTable) {
    if (chord.name == name) {
      return chord;
    }
  }
  throw std::invalid_argument("unknown chord " + std::string(name));
}

std::vector<int> Tones(const Chord& chord) {
  std::vector<int> tones;
  for (const int key : chord.voicing) {
    if (key != 0) {
      tones.push_back(key);
    }
  }
  return tones;
}

// One chord a bar, per section.
struct Section {
  std::string_view marker;
  std::array<std::string_view, kSectionBars> chords;
};

// Each section walks its own way: the intro lingers between Am and Fmaj7, the theme turns
// i-VI-III-VII, the interlude leans to C major, the drive climbs the bass from A to G, and the
// finale takes the theme's turn a tone up before closing on B major.
constexpr std::array<Section, 5> kSections{{
    {"Intro: light on metal", {"Am", "Fmaj7", "Am", "Fmaj7", "Dm7", "Em7", "Fmaj7", "E"}},
    {"Theme: wave bars", {"Am", "F", "C", "G", "Am", "F", "Dm7", "E"}},
    {"Interlude: blob field", {"Fmaj7", "G", "Em7", "Am", "Dm7", "G", "Cmaj7", "E"}},
    {"Drive: torus", {"Am", "C", "Dm7", "Em7", "F", "G", "Esus", "E"}},
    {"Finale in B minor: tunnel", {"Bm", "G", "D", "A", "Em7", "G", "F#", "B"}},
}};

const Chord& ChordAt(int bar) {
  return FindChord(kSections[static_cast<std::size_t>(bar / kSectionBars)]
                       .chords[static_cast<std::size_t>(bar % kSectionBars)]);
}

// Melodies as "A4:2 C5:2 | ...": a note name or r for a rest, then a length in eighths; each
// bar between bars adds up to a whole bar.
struct MelodyNote {
  std::uint32_t start;  // ticks from the melody's start
  std::uint32_t length;
  int key;  // 0 for a rest
};

int ParseKey(std::string_view name) {
  static constexpr std::array<int, 7> kSteps{9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name == "r") {
    return 0;
  }
  if (name.empty() || name[0] < 'A' || name[0] > 'G') {
    throw std::invalid_argument("bad note " + std::string(name));
  }
  int key = kSteps[static_cast<std::size_t>(name[0] - 'A')];
  std::size_t i = 1;
  if (i < name.size() && name[i] == '#') {
    ++key;
    ++i;
  } else if (i < name.size() && name[i] == 'b') {
    --key;
    ++i;
  }
  const int octave = std::stoi(std::string(name.substr(i)));
  return key + 12 * (octave + 1);
}

std::vector<MelodyNote> ParseMelody(std::string_view text) {
  std::vector<MelodyNote> notes;
  std::uint32_t now = 0;
  std::uint32_t barStart = 0;
  std::size_t pos = 0;
  auto closeBar = [&] {
    if (now - barStart != kBar) {
      throw std::invalid_argument("a melody bar does not add up to four beats");
    }
    barStart = now;
  };
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    const std::string_view token = text.substr(pos, end - pos);
    pos = end + 1;
    if (token.empty()) {
      continue;
    }
    if (token == "|") {
      closeBar();
      continue;
    }
    const std::size_t colon = token.find(':');
    const int key = ParseKey(token.substr(0, colon));
    const auto eighths =
        static_cast<std::uint32_t>(std::stoi(std::string(token.substr(colon + 1))));
    notes.push_back({now, eighths * kEighth, key});
    now += eighths * kEighth;
  }
  closeBar();
  return notes;
}

// The hook is two bars over Am | F: a climb to E with a turn, then a held F falling onto C. It
// opens the intro on the celesta, carries the theme, comes back at half speed in the interlude,
// as a riff in the drive and a tone higher in the finale.
constexpr std::string_view kIntroTune =
    "A4:1 C5:1 E5:2 D5:1 E5:1 G5:1 E5:1 | F5:3 E5:1 C5:4 | "
    "A4:1 C5:1 E5:2 D5:1 E5:1 A5:1 G5:1 | E5:6 r:2 | "
    "F5:4 E5:2 D5:2 | G5:4 E5:2 B4:2 | A5:4 G5:2 E5:2 | G#5:6 r:2";
constexpr std::string_view kThemeTune =
    "A4:1 C5:1 E5:2 D5:1 E5:1 G5:1 E5:1 | F5:3 E5:1 C5:4 | "
    "G4:1 C5:1 E5:2 D5:1 E5:1 G5:1 E5:1 | D5:3 C5:1 B4:4 | "
    "A4:1 C5:1 E5:2 D5:1 E5:1 A5:1 G5:1 | A5:3 G5:1 F5:2 E5:1 C5:1 | "
    "D5:2 F5:2 A5:2 G5:1 F5:1 | E5:3 D5:1 B4:2 G#4:2";
constexpr std::string_view kInterludeTune =
    "A4:2 C5:2 E5:4 | D5:6 B4:2 | G4:2 B4:2 E5:4 | C5:6 A4:2 | "
    "A4:2 D5:2 F5:4 | G5:3 F5:1 D5:4 | E5:2 G5:2 B5:4 | G#5:4 B4:4";
constexpr std::string_view kDriveTune =
    "A4:1 C5:1 E5:2 D5:1 E5:1 G5:1 E5:1 | G5:3 E5:1 C5:2 E5:2 | "
    "D5:1 F5:1 A5:2 G5:1 A5:1 C6:1 A5:1 | B5:3 G5:1 E5:2 D5:2 | "
    "A5:1 C6:1 A5:1 F5:1 r:1 F5:1 G5:1 A5:1 | B5:1 D6:1 B5:1 G5:1 r:1 G5:1 A5:1 B5:1 | "
    "A5:2 B5:1 A5:1 E5:4 | G#5:3 F#5:1 E5:2 B4:2";
// Seven bars; the eighth is the closing chord.
constexpr std::string_view kFinaleTune =
    "B4:1 D5:1 F#5:2 E5:1 F#5:1 A5:1 F#5:1 | G5:3 F#5:1 D5:4 | "
    "A4:1 D5:1 F#5:2 E5:1 F#5:1 A5:1 F#5:1 | E5:3 D5:1 C#5:4 | "
    "E5:1 G5:1 B5:2 A5:1 B5:1 D6:1 B5:1 | D6:3 C#6:1 B5:2 G5:2 | C#6:3 B5:1 A#5:2 F#5:2";

// Small, fixed variations of loudness so repeated notes do not sound stamped.
int Humanise(int velocity, std::uint32_t tick) {
  const int wobble = static_cast<int>((tick / kSixteenth * 37u + tick / kBar * 11u) % 7u) - 3;
  return velocity + wobble;
}

// Strong beats a little louder than the offbeats.
int Accent(int velocity, std::uint32_t tick) {
  if (tick % kBar == 0) {
    return velocity + 8;
  }
  if (tick % kTicksPerQuarter == 0) {
    return velocity + 3;
  }
  return velocity - 4;
}

// A sung line's loudness: each pair of bars swells to its middle and falls back, and higher notes
// carry a little more.
int Phrase(int velocity, std::uint32_t tick, int key) {
  const int inPair = static_cast<int>(tick % (2 * kBar));
  const int arc = 10 - std::abs(inPair - static_cast<int>(kBar)) * 10 / static_cast<int>(kBar);
  return Humanise(Accent(velocity, tick), tick) + arc + (key - 72) / 3;
}

constexpr std::uint32_t kLongNote = 3 * kEighth;
constexpr int kRestingExpression = 104;
constexpr int kVibratoDepth = 60;

// A held note swells (expression, CC 11) and gathers vibrato (modulation, CC 1) from its first
// third on; both settle again where it ends.
void Express(MidiTrack& track, int channel, std::uint32_t at, std::uint32_t length) {
  constexpr std::uint32_t kSteps = 6;
  for (std::uint32_t i = 0; i < kSteps; ++i) {
    track.Control(at + length * i / kSteps, channel, 11,
                  kRestingExpression - 12 + static_cast<int>(i) * 28 / static_cast<int>(kSteps));
  }
  for (std::uint32_t i = 1; i <= 4; ++i) {
    track.Control(at + length / 3 + length / 2 * i / 4, channel, 1,
                  kVibratoDepth * static_cast<int>(i) / 4);
  }
  track.Control(at + length, channel, 1, 0);
  track.Control(at + length, channel, 11, kRestingExpression);
}

void PlayMelody(MidiTrack& track, int channel, std::uint32_t start, std::string_view text,
                int transpose, int velocity, double legato) {
  track.Control(start, channel, 11, kRestingExpression);
  for (const MelodyNote& note : ParseMelody(text)) {
    if (note.key == 0) {
      continue;
    }
    const std::uint32_t at = start + note.start;
    const auto length = static_cast<std::uint32_t>(note.length * legato);
    const int key = note.key + transpose;
    if (note.length >= kLongNote) {
      Express(track, channel, at, length);
    }
    track.Note(at, channel, key, Phrase(velocity, at, key), length);
  }
}

// Expression ramping from one value to another over bars [from, to), an eighth a step.
void Swell(MidiTrack& track, int channel, int from, int to, int start, int end) {
  const std::uint32_t steps = static_cast<std::uint32_t>(to - from) * 8;
  for (std::uint32_t i = 0; i <= steps; ++i) {
    track.Control(BarTick(from) + i * kEighth, channel, 11,
                  start + (end - start) * static_cast<int>(i) / static_cast<int>(steps));
  }
}

// A rhythm for chord or bass parts: eighth positions and lengths within one bar.
struct Hit {
  int position;
  int length;
  int interval = 0;  // above the bass root, for bass lines
};

void PlayBass(MidiTrack& track, int bar, const std::vector<Hit>& hits, int velocity,
              double legato) {
  const Chord& chord = ChordAt(bar);
  for (const Hit& hit : hits) {
    const std::uint32_t at = BarTick(bar) + static_cast<std::uint32_t>(hit.position) * kEighth;
    const auto length =
        static_cast<std::uint32_t>(static_cast<double>(hit.length * kEighth) * legato);
    track.Note(at, kBass, chord.bass + hit.interval, Humanise(Accent(velocity, at), at), length);
  }
}

void PlayChord(MidiTrack& track, int channel, int bar, const std::vector<Hit>& hits, int velocity,
               double legato) {
  for (const Hit& hit : hits) {
    const std::uint32_t at = BarTick(bar) + static_cast<std::uint32_t>(hit.position) * kEighth;
    const auto length =
        static_cast<std::uint32_t>(static_cast<double>(hit.length * kEighth) * legato);
    for (const int key : Tones(ChordAt(bar))) {
      track.Note(at, channel, key, Humanise(Accent(velocity, at), at), length);
    }
  }
}

// Broken chords: `steps` notes a bar walking the chord's tones by `pattern`.
void PlayArpeggio(MidiTrack& track, int bar, int steps, const std::vector<int>& pattern,
                  int transpose, int velocity) {
  std::vector<int> tones = Tones(ChordAt(bar));
  tones.push_back(tones.front() + 12);
  const std::uint32_t step = kBar / static_cast<std::uint32_t>(steps);
  for (int i = 0; i < steps; ++i) {
    const int index = pattern[static_cast<std::size_t>(i) % pattern.size()];
    const std::uint32_t at = BarTick(bar) + static_cast<std::uint32_t>(i) * step;
    track.Note(at, kArp, tones[static_cast<std::size_t>(index) % tones.size()] + transpose,
               Humanise(Accent(velocity, at), at), step * 9 / 10);
  }
}

// Drum patterns, one character a sixteenth: X accent, x normal, o soft, . rest.
struct DrumLine {
  int key;
  std::string_view steps;
};

void PlayDrums(MidiTrack& track, int bar, const std::vector<DrumLine>& lines, int level = 0) {
  for (const DrumLine& line : lines) {
    for (std::size_t i = 0; i < line.steps.size(); ++i) {
      int velocity = 0;
      switch (line.steps[i]) {
        case 'X':
          velocity = 118;
          break;
        case 'x':
          velocity = 92;
          break;
        case 'o':
          velocity = 62;
          break;
        default:
          continue;
      }
      const std::uint32_t at = BarTick(bar) + static_cast<std::uint32_t>(i) * kSixteenth;
      track.Note(at, kDrums, line.key, Humanise(velocity + level, at), kSixteenth);
    }
  }
}

void Settings(MidiTrack& track, std::uint32_t tick, int channel, int program, int volume, int pan,
              int reverb) {
  track.Program(tick, channel, program);
  track.Control(tick, channel, 7, volume);
  track.Control(tick, channel, 10, pan);
  track.Control(tick, channel, 91, reverb);
}

// The closing chord's fade on one channel: volume (CC 7) and expression (CC 11) fall together
// from their values, a step every ten ticks, evenly in decibels by 60 dB (each controller's level
// goes as about 33 log10 of its value); all sound off (CC 120) then ends what is left.
void FadeOut(MidiTrack& track, int channel, int volume, int expression) {
  constexpr std::uint32_t kStep = 10;
  constexpr double kDepth = 60;
  constexpr double kDecibelsPerDecade = 33;
  const std::uint32_t start = BarTick(kClosingBar) + kClosingHold;
  for (std::uint32_t t = kStep; t <= kClosingFade; t += kStep) {
    const double share = std::pow(10.0, -kDepth / 2 * t / kClosingFade / kDecibelsPerDecade);
    track.Control(start + t, channel, 7, static_cast<int>(std::lround(volume * share)));
    track.Control(start + t, channel, 11, static_cast<int>(std::lround(expression * share)));
  }
  track.Control(start + kClosingFade, channel, 120, 0);
}

// The closing chord is played dry: a reverb tail would ring on past the fade, and the
// SoundFont's instruments carry reverb of their own whatever CC 91 says. The SoundFont
// parameter NRPN (MSB 120) for the reverb send generator (16), at its lowest, takes it away.
void DryClose(MidiTrack& track, int channel) {
  constexpr int kSoundFontParameter = 120;
  constexpr int kReverbSend = 16;
  const std::uint32_t at = BarTick(kClosingBar);
  track.Control(at, channel, 99, kSoundFontParameter);
  track.Control(at, channel, 98, kReverbSend);
  track.Control(at, channel, 6, 0);
  track.Control(at, channel, 38, 0);
}

MidiTrack Conductor(std::uint32_t end) {
  MidiTrack track("Ordinel");
  track.Tempo(0, kTempo);
  track.TimeSignature(0, 4, 2);
  for (std::size_t i = 0; i < kSections.size(); ++i) {
    track.Marker(BarTick(static_cast<int>(i) * kSectionBars), std::string(kSections[i].marker));
  }
  track.Tempo(BarTick(kClosingBar - 1) + 2 * kQuarter, kSlowerTempo);
  track.Tempo(BarTick(kClosingBar - 1) + 3 * kQuarter, kSlowestTempo);
  track.Marker(BarTick(kClosingBar), "Closing chord");
  track.EndAt(end);
  return track;
}

MidiTrack Lead(std::uint32_t end) {
  MidiTrack track("Lead");
  // The intro is the quietest section, the drive louder than the theme, the finale the loudest.
  Settings(track, 0, kLead, kCelesta, 108, 58, 70);
  PlayMelody(track, kLead, 0, kIntroTune, 0, 100, 0.95);
  Settings(track, BarTick(8), kLead, kSquareLead, 96, 64, 50);
  PlayMelody(track, kLead, BarTick(8), kThemeTune, 0, 92, 0.9);
  Settings(track, BarTick(16), kLead, kVibraphone, 127, 64, 70);
  PlayMelody(track, kLead, BarTick(16), kInterludeTune, 0, 100, 1.0);
  Settings(track, BarTick(24), kLead, kCharang, 116, 64, 40);
  PlayMelody(track, kLead, BarTick(24), kDriveTune, -12, 96, 0.8);
  // The finale's brass carries the tune; a synth lead an octave below thickens it.
  Settings(track, BarTick(32), kLead, kBrass, 104, 60, 50);
  PlayMelody(track, kLead, BarTick(32), kFinaleTune, 0, 100, 0.92);
  track.Note(BarTick(kClosingBar), kLead, 71, 108, kClosingLength);
  DryClose(track, kLead);
  FadeOut(track, kLead, 104, kRestingExpression);
  track.EndAt(end);
  return track;
}

MidiTrack Double(std::uint32_t end) {
  MidiTrack track("Lead double");
  Settings(track, 0, kDouble, kCharang, 64, 84, 50);
  PlayMelody(track, kDouble, BarTick(32), kFinaleTune, -12, 84, 0.85);
  track.Note(BarTick(kClosingBar), kDouble, 59, 90, kClosingLength);
  DryClose(track, kDouble);
  FadeOut(track, kDouble, 64, kRestingExpression);
  track.EndAt(end);
  return track;
}

MidiTrack Chords(std::uint32_t end) {
  MidiTrack track("Chords");
  const std::vector<Hit> whole{{0, 8}};
  Settings(track, 0, kChords, kHaloPad, 72, 44, 80);
  Swell(track, kChords, 0, 2, 60, 120);
  for (int bar = 0; bar < 8; ++bar) {
    PlayChord(track, kChords, bar, whole, 80, 0.99);
  }
  Settings(track, BarTick(8), kChords, kElectricPiano, 80, 44, 50);
  track.Control(BarTick(8), kChords, 11, 112);
  const std::vector<Hit> comp{{0, 2}, {3, 1}, {4, 2}, {6, 1}, {7, 1}};
  for (int bar = 8; bar < 16; ++bar) {
    PlayChord(track, kChords, bar, comp, 74, 0.85);
  }
  Settings(track, BarTick(16), kChords, kChoirPad, 78, 44, 90);
  for (int pair = 16; pair < 24; pair += 2) {
    Swell(track, kChords, pair, pair + 1, 84, 120);
    Swell(track, kChords, pair + 1, pair + 2, 120, 96);
  }
  for (int bar = 16; bar < 24; ++bar) {
    PlayChord(track, kChords, bar, whole, 78, 0.99);
  }
  Settings(track, BarTick(24), kChords, kStrings, 82, 40, 70);
  track.Control(BarTick(24), kChords, 11, 112);
  const std::vector<Hit> halves{{0, 4}, {4, 4}};
  for (int bar = 24; bar < 32; ++bar) {
    PlayChord(track, kChords, bar, halves, 76, 0.97);
  }
  // A choir under the finale's brass; the strings' samples carry a little DC, which would add up
  // with the brass's.
  Settings(track, BarTick(32), kChords, kChoir, 100, 40, 70);
  for (int bar = 32; bar < kClosingBar; ++bar) {
    PlayChord(track, kChords, bar, whole, 84, 0.97);
  }
  // The closing chord, with the octave above, short enough to die away before the cut; the
  // strings let go sooner than the choir.
  track.Program(BarTick(kClosingBar), kChords, kStrings);
  DryClose(track, kChords);
  for (const int key : Tones(FindChord("B"))) {
    track.Note(BarTick(kClosingBar), kChords, key, 96, kClosingLength);
    track.Note(BarTick(kClosingBar), kChords, key + 12, 84, kClosingLength);
  }
  FadeOut(track, kChords, 100, 112);
  track.EndAt(end);
  return track;
}

MidiTrack Bass(std::uint32_t end) {
  MidiTrack track("Bass");
  Settings(track, 0, kBass, kSynthBass, 86, 64, 20);
  for (int bar = 2; bar < 8; ++bar) {
    PlayBass(track, bar, {{0, 6}, {6, 2, 12}}, bar < 4 ? 72 : 84, 0.95);
  }
  const std::vector<Hit> groove{{0, 2}, {2, 1}, {3, 1, 12}, {5, 1}, {6, 1, 7}, {7, 1}};
  track.Control(BarTick(8), kBass, 7, 100);
  for (int bar = 8; bar < 16; ++bar) {
    PlayBass(track, bar, groove, 96, 0.85);
  }
  Settings(track, BarTick(16), kBass, kFingerBass, 88, 64, 30);
  for (int bar = 16; bar < 24; ++bar) {
    PlayBass(track, bar, {{0, 3}, {3, 1}, {4, 3, 7}, {7, 1, 12}}, 92, 0.9);
  }
  Settings(track, BarTick(24), kBass, kSynthBass, 94, 64, 20);
  std::vector<Hit> pulse;
  pulse.reserve(8);
  for (int i = 0; i < 8; ++i) {
    pulse.push_back({i, 1, i % 4 == 2 ? 12 : 0});
  }
  for (int bar = 24; bar < 32; ++bar) {
    PlayBass(track, bar, pulse, 94, 0.7);
  }
  const std::vector<Hit> finale{{0, 1}, {1, 1},     {2, 1, 12}, {3, 1},
                                {4, 1}, {5, 1, 12}, {6, 1, 7},  {7, 1, 12}};
  for (int bar = 32; bar < kClosingBar; ++bar) {
    PlayBass(track, bar, finale, 100, 0.8);
  }
  track.Note(BarTick(kClosingBar), kBass, FindChord("B").bass - 12, 112, kClosingLength);
  DryClose(track, kBass);
  FadeOut(track, kBass, 94, 127);
  track.EndAt(end);
  return track;
}

MidiTrack Arpeggio(std::uint32_t end) {
  MidiTrack track("Arpeggio");
  Settings(track, 0, kArp, kHarp, 90, 88, 80);
  const std::vector<int> rising{0, 1, 2, 3, 1, 2, 3, 2};
  for (int bar = 0; bar < 8; ++bar) {
    PlayArpeggio(track, bar, 8, rising, 0, 70);
  }
  Settings(track, BarTick(16), kArp, kCelesta, 92, 88, 90);
  const std::vector<int> flowing{0, 1, 2, 3, 2, 1, 2, 3, 1, 2, 3, 2};
  for (int bar = 16; bar < 24; ++bar) {
    PlayArpeggio(track, bar, 12, flowing, 12, 66);
  }
  Settings(track, BarTick(24), kArp, kBrightPiano, 82, 96, 60);
  const std::vector<int> running{0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, 2};
  for (int bar = 24; bar < 32; ++bar) {
    PlayArpeggio(track, bar, 16, running, 12, 66);
  }
  Settings(track, BarTick(32), kArp, kCelesta, 84, 92, 80);
  for (int bar = 32; bar < kClosingBar; ++bar) {
    PlayArpeggio(track, bar, 16, running, 12, 72);
  }
  track.EndAt(end);
  return track;
}

// Every scene change is heard coming: a fill over the last two beats before it and a crash on
// its first beat.
MidiTrack Drums(std::uint32_t end) {
  MidiTrack track("Drums");
  track.Control(0, kDrums, 7, 78);
  track.Control(0, kDrums, 91, 40);
  // Intro: a heartbeat, then a side stick and soft hats, then a snare roll into the theme.
  for (int bar = 2; bar < 4; ++bar) {
    PlayDrums(track, bar, {{kKick, "x.......x......."}, {kPedalHat, "..o...o...o...o."}});
  }
  for (int bar = 4; bar < 7; ++bar) {
    PlayDrums(track, bar,
              {{kKick, "x.......x.....o."},
               {kSideStick, "....x.......x..."},
               {kClosedHat, "o.o.o.o.o.o.o.o."}});
  }
  PlayDrums(
      track, 7,
      {{kKick, "x.......x......."}, {kSnare, "........o.o.xxxX"}, {kFloorTom, "..............xX"}});

  // Theme: a backbeat with an open hat at the end of each bar.
  track.Control(BarTick(8), kDrums, 7, 92);
  for (int bar = 8; bar < 16; ++bar) {
    std::vector<DrumLine> lines{{kKick, "X.....x.x......."},
                                {kSnare, "....X.......X..."},
                                {kClosedHat, "x.x.x.x.x.x.x..."},
                                {kOpenHat, "..............x."}};
    if (bar % 4 == 0) {
      lines.push_back({kCrash, "X..............."});
    }
    if (bar == 15) {
      lines = {{kKick, "X.....x.x......."},
               {kSnare, "....X...x.xoxxxX"},
               {kHighTom, "..........x....."},
               {kFloorTom, "..............xX"}};
    }
    PlayDrums(track, bar, lines);
  }

  // Interlude: half time on the ride, a side stick on three.
  for (int bar = 16; bar < 24; ++bar) {
    std::vector<DrumLine> lines{
        {kKick, "X.........x....."}, {kSideStick, "........x......."}, {kRide, "x...x...x...x.o."}};
    if (bar == 16) {
      lines.push_back({kCrash, "X..............."});
    }
    if (bar == 20) {
      lines.push_back({kCrash2, "x..............."});
    }
    if (bar == 23) {
      lines = {{kKick, "X.........x....."},
               {kSideStick, "........x......."},
               {kHighTom, "........o.x....."},
               {kMidTom, "............x.x."},
               {kFloorTom, ".............x.X"}};
    }
    PlayDrums(track, bar, lines, -6);
  }

  // Drive: four on the floor with running hats.
  track.Control(BarTick(24), kDrums, 7, 92);
  for (int bar = 24; bar < 32; ++bar) {
    std::vector<DrumLine> lines{{kKick, "X...x...X...x..."},
                                {kClap, "....X.......X..."},
                                {kClosedHat, "xo.oxo.oxo.oxo.o"},
                                {kOpenHat, "..x...x...x...x."}};
    if (bar % 4 == 0) {
      lines.push_back({kCrash, "X..............."});
    }
    if (bar == 31) {
      lines = {{kKick, "X...x...X...X..."},   {kClap, "....X..........."},
               {kSnare, "........x.x.x.xX"},  {kHighTom, "........x.x....."},
               {kMidTom, "............x.x."}, {kFloorTom, ".............x.X"}};
    }
    PlayDrums(track, bar, lines);
  }

  // Finale: everything at once, a crash every other bar, and a fill over the slowing last bar.
  for (int bar = 32; bar < kClosingBar; ++bar) {
    std::vector<DrumLine> lines{{kKick, "X.....x.X.x....."},
                                {kSnare, "....X.......X..."},
                                {kClap, "....x.......x..."},
                                {kRide, "x.x.x.x.x.x.x.x."}};
    if (bar % 2 == 0) {
      lines.push_back({kCrash, "X..............."});
    }
    if (bar == kClosingBar - 1) {
      lines = {{kKick, "X.....x.X......."},
               {kSnare, "....X...x.x.xxxX"},
               {kHighTom, "........x.x....."},
               {kMidTom, "............x.x."},
               {kFloorTom, ".............xXX"}};
    }
    PlayDrums(track, bar, lines, 4);
  }
  PlayDrums(track, kClosingBar, {{kKick, "X..............."}, {kSplash, "X..............."}}, 6);
  DryClose(track, kDrums);
  FadeOut(track, kDrums, 100, 127);
  track.EndAt(end);
  return track;
}

}  // namespace

std::vector<std::uint8_t> MakeMusic() {
  const std::uint32_t end = BarTick(kClosingBar) + kClosingLength;
  std::vector<MidiTrack> tracks;
  tracks.push_back(Conductor(end));
  tracks.push_back(Lead(end));
  tracks.push_back(Double(end));
  tracks.push_back(Chords(end));
  tracks.push_back(Bass(end));
  tracks.push_back(Arpeggio(end));
  tracks.push_back(Drums(end));
  return EncodeMidiFile(tracks, kTicksPerQuarter);
}

}  // namespace assets
