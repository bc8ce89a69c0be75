#include "tools/make_assets/music.h"

#include <array>
#include <cstdint>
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
constexpr std::uint32_t kBar = 4 * kTicksPerQuarter;
// 531,250 microseconds a quarter: a 4/4 bar lasts 2.125 s, so eight bars last 17 s, one scene.
constexpr std::uint32_t kTempo = 531250;
constexpr int kSectionBars = 8;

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
constexpr int kBrass = 61;
constexpr int kSquareLead = 80;
constexpr int kSawLead = 81;
constexpr int kWarmPad = 89;
constexpr int kBrightPiano = 5;  // "Electric Piano 2"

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

struct Chord {
  std::string_view name;
  int bass;                    // the root, between D2 and C3
  std::array<int, 4> voicing;  // close position around middle C; 0 ends a triad
};

constexpr std::array<Chord, 15> kChordTable{{
    {"Am", 45, {57, 60, 64, 0}},
    {"F", 41, {57, 60, 65, 0}},
    {"Fmaj7", 41, {53, 57, 60, 64}},
    {"C", 48, {55, 60, 64, 0}},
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

constexpr std::array<Section, 5> kSections{{
    {"Intro: light on metal", {"Am", "Fmaj7", "C", "G", "Am", "Fmaj7", "Dm7", "E"}},
    {"Theme: wave bars", {"Am", "F", "C", "G", "Am", "F", "G7", "E"}},
    {"Interlude: blob field", {"Fmaj7", "G", "Em7", "Am", "Fmaj7", "G", "Esus", "E"}},
    {"Drive: torus", {"Am", "G", "F", "E", "Am", "G", "F", "E"}},
    {"Finale in B minor: tunnel", {"Bm", "G", "D", "A", "Bm", "G", "F#", "B"}},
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

// The main theme, over Am F C G Am F G E.
constexpr std::string_view kThemeA =
    "A4:2 C5:2 E5:3 D5:1 | C5:2 A4:1 C5:1 F5:4 | E5:2 G5:2 E5:1 D5:1 C5:2 | D5:3 B4:1 G4:4 | "
    "A4:2 C5:2 E5:3 A5:1 | A5:2 G5:1 F5:1 E5:2 C5:2 | D5:2 G5:2 F5:1 E5:1 D5:2 | B4:3 G#4:1 E5:4";
// The interlude's slower tune, over Fmaj7 G Em7 Am Fmaj7 G Esus E.
constexpr std::string_view kThemeB =
    "E5:4 C5:2 A4:2 | D5:4 B4:2 G4:2 | G4:2 B4:2 D5:2 E5:2 | C5:4 E5:2 A5:2 | "
    "A5:4 G5:2 E5:2 | F5:2 D5:2 B4:2 D5:2 | E5:2 A5:2 E5:2 D5:2 | B4:4 G#4:4";
// The drive's riff, over Am G F E twice.
constexpr std::string_view kThemeC =
    "E4:1 A4:1 r:1 A4:1 G4:1 A4:1 C5:2 | B4:2 G4:1 D4:1 r:1 D4:1 G4:1 B4:1 | "
    "A4:2 F4:1 C4:1 r:1 C4:1 F4:1 A4:1 | G#4:3 E4:1 B3:2 E4:2 | "
    "E4:1 A4:1 r:1 A4:1 G4:1 A4:1 E5:2 | D5:2 B4:1 G4:1 r:1 G4:1 B4:1 D5:1 | "
    "C5:2 A4:1 F4:1 E4:1 F4:1 A4:1 C5:1 | B4:4 G#4:2 E4:2";
// The main theme once more, cut to seven bars so its cadence lands on the closing chord.
constexpr std::string_view kThemeFinale =
    "A4:2 C5:2 E5:3 D5:1 | C5:2 A4:1 C5:1 F5:4 | E5:2 G5:2 E5:1 D5:1 C5:2 | D5:3 B4:1 G4:4 | "
    "A4:2 C5:2 E5:3 A5:1 | A5:2 G5:1 F5:1 E5:2 C5:2 | B4:3 G#4:1 E5:4";

// Small, fixed variations of loudness so repeated notes do not sound stamped.
int Humanise(int velocity, std::uint32_t tick) {
  const int wobble = static_cast<int>((tick / kSixteenth * 37u + tick / kBar * 11u) % 7u) - 3;
  return velocity + wobble;
}

// Strong beats a little louder than the offbeats.
int Accent(int velocity, std::uint32_t tickInBar) {
  if (tickInBar % kBar == 0) {
    return velocity + 8;
  }
  if (tickInBar % kTicksPerQuarter == 0) {
    return velocity + 3;
  }
  return velocity - 4;
}

void PlayMelody(MidiTrack& track, int channel, std::uint32_t start, std::string_view text,
                int transpose, int velocity, double legato) {
  for (const MelodyNote& note : ParseMelody(text)) {
    if (note.key == 0) {
      continue;
    }
    const auto length = static_cast<std::uint32_t>(note.length * legato);
    track.Note(start + note.start, channel, note.key + transpose,
               Humanise(Accent(velocity, note.start), start + note.start), length);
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
    track.Note(at, kBass, chord.bass + hit.interval,
               Humanise(Accent(velocity, at - BarTick(bar)), at), length);
  }
}

void PlayChord(MidiTrack& track, int channel, int bar, const std::vector<Hit>& hits, int velocity,
               double legato, int transpose = 0) {
  for (const Hit& hit : hits) {
    const std::uint32_t at = BarTick(bar) + static_cast<std::uint32_t>(hit.position) * kEighth;
    const auto length =
        static_cast<std::uint32_t>(static_cast<double>(hit.length * kEighth) * legato);
    for (const int key : Tones(ChordAt(bar))) {
      track.Note(at, channel, key + transpose, Humanise(Accent(velocity, at - BarTick(bar)), at),
                 length);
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
               Humanise(Accent(velocity, at - BarTick(bar)), at), step * 9 / 10);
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

MidiTrack Conductor(std::uint32_t end) {
  MidiTrack track("Ordinel");
  track.Tempo(0, kTempo);
  track.TimeSignature(0, 4, 2);
  for (std::size_t i = 0; i < kSections.size(); ++i) {
    track.Marker(BarTick(static_cast<int>(i) * kSectionBars), std::string(kSections[i].marker));
  }
  track.Marker(BarTick(39), "Closing chord");
  track.EndAt(end);
  return track;
}

MidiTrack Lead(std::uint32_t end) {
  MidiTrack track("Lead");
  Settings(track, 0, kLead, kSquareLead, 92, 64, 50);
  // Silent through the intro; each later section brings its own voice.
  track.Program(BarTick(8), kLead, kSquareLead);
  PlayMelody(track, kLead, BarTick(8), kThemeA, 0, 92, 0.9);
  track.Program(BarTick(16), kLead, kVibraphone);
  track.Control(BarTick(16), kLead, 7, 110);
  PlayMelody(track, kLead, BarTick(16), kThemeB, 0, 88, 1.0);
  track.Program(BarTick(24), kLead, kSawLead);
  track.Control(BarTick(24), kLead, 7, 84);
  PlayMelody(track, kLead, BarTick(24), kThemeC, 12, 96, 0.8);
  // The finale's brass takes the theme a whole tone up; a saw an octave below thickens it.
  track.Program(BarTick(32), kLead, kBrass);
  track.Control(BarTick(32), kLead, 7, 104);
  PlayMelody(track, kLead, BarTick(32), kThemeFinale, 2, 100, 0.92);
  track.Note(BarTick(39), kLead, 71, 104, end - BarTick(39) - kSixteenth);
  track.EndAt(end);
  return track;
}

MidiTrack Double(std::uint32_t end) {
  MidiTrack track("Lead double");
  Settings(track, 0, kDouble, kSawLead, 64, 84, 60);
  PlayMelody(track, kDouble, BarTick(32), kThemeFinale, 2 - 12, 84, 0.85);
  track.Note(BarTick(39), kDouble, 59, 88, end - BarTick(39) - kSixteenth);
  track.EndAt(end);
  return track;
}

MidiTrack Chords(std::uint32_t end) {
  MidiTrack track("Chords");
  Settings(track, 0, kChords, kWarmPad, 96, 44, 80);
  // The pad swells in over the first two bars.
  for (int i = 0; i <= 16; ++i) {
    track.Control(static_cast<std::uint32_t>(i) * kBar / 8, kChords, 11, 40 + i * 87 / 16);
  }
  const std::vector<Hit> whole{{0, 8}};
  for (int bar = 0; bar < 8; ++bar) {
    PlayChord(track, kChords, bar, whole, 70, 0.99);
  }
  Settings(track, BarTick(8), kChords, kElectricPiano, 84, 44, 50);
  const std::vector<Hit> comp{{0, 2}, {3, 1}, {4, 2}, {6, 1}, {7, 1}};
  for (int bar = 8; bar < 16; ++bar) {
    PlayChord(track, kChords, bar, comp, 74, 0.85);
  }
  Settings(track, BarTick(16), kChords, kWarmPad, 92, 44, 90);
  for (int bar = 16; bar < 24; ++bar) {
    PlayChord(track, kChords, bar, whole, 72, 0.99);
  }
  Settings(track, BarTick(24), kChords, kStrings, 90, 40, 70);
  const std::vector<Hit> halves{{0, 4}, {4, 4}};
  for (int bar = 24; bar < 39; ++bar) {
    PlayChord(track, kChords, bar, bar < 32 ? halves : whole, bar < 32 ? 76 : 84, 0.97);
  }
  // The closing chord rings on past its bar, with the octave above.
  for (const int key : Tones(FindChord("B"))) {
    track.Note(BarTick(39), kChords, key, 90, end - BarTick(39) - kSixteenth);
    track.Note(BarTick(39), kChords, key + 12, 76, end - BarTick(39) - kSixteenth);
  }
  track.EndAt(end);
  return track;
}

MidiTrack Bass(std::uint32_t end) {
  MidiTrack track("Bass");
  Settings(track, 0, kBass, kSynthBass, 100, 64, 20);
  for (int bar = 4; bar < 8; ++bar) {
    PlayBass(track, bar, {{0, 6}, {6, 2, 12}}, 80, 0.95);
  }
  const std::vector<Hit> groove{{0, 2}, {2, 1}, {3, 1, 12}, {5, 1}, {6, 1, 7}, {7, 1}};
  for (int bar = 8; bar < 16; ++bar) {
    PlayBass(track, bar, groove, 96, 0.85);
  }
  Settings(track, BarTick(16), kBass, kFingerBass, 104, 64, 30);
  for (int bar = 16; bar < 24; ++bar) {
    PlayBass(track, bar, {{0, 3}, {3, 1}, {4, 3, 7}, {7, 1, 12}}, 90, 0.9);
  }
  Settings(track, BarTick(24), kBass, kSynthBass, 100, 64, 20);
  std::vector<Hit> pulse;
  pulse.reserve(8);
  for (int i = 0; i < 8; ++i) {
    pulse.push_back({i, 1, i % 4 == 2 ? 12 : 0});
  }
  for (int bar = 24; bar < 32; ++bar) {
    PlayBass(track, bar, pulse, 98, 0.7);
  }
  const std::vector<Hit> finale{{0, 1}, {1, 1},     {2, 1, 12}, {3, 1},
                                {4, 1}, {5, 1, 12}, {6, 1, 7},  {7, 1, 12}};
  for (int bar = 32; bar < 39; ++bar) {
    PlayBass(track, bar, finale, 102, 0.8);
  }
  track.Note(BarTick(39), kBass, FindChord("B").bass - 12, 110, end - BarTick(39) - kSixteenth);
  track.EndAt(end);
  return track;
}

MidiTrack Arpeggio(std::uint32_t end) {
  MidiTrack track("Arpeggio");
  Settings(track, 0, kArp, kCelesta, 80, 92, 90);
  for (int i = 0; i <= 16; ++i) {
    track.Control(static_cast<std::uint32_t>(i) * kBar / 8, kArp, 11, 50 + i * 77 / 16);
  }
  const std::vector<int> rising{0, 1, 2, 3, 1, 2, 3, 2};
  for (int bar = 0; bar < 8; ++bar) {
    PlayArpeggio(track, bar, 8, rising, 12, 76);
  }
  Settings(track, BarTick(16), kArp, kHarp, 90, 88, 90);
  const std::vector<int> flowing{0, 1, 2, 3, 2, 1, 2, 3, 1, 2, 3, 2};
  for (int bar = 16; bar < 24; ++bar) {
    PlayArpeggio(track, bar, 12, flowing, 0, 70);
  }
  Settings(track, BarTick(24), kArp, kBrightPiano, 72, 96, 60);
  const std::vector<int> running{0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, 2};
  for (int bar = 24; bar < 32; ++bar) {
    PlayArpeggio(track, bar, 16, running, 12, 66);
  }
  Settings(track, BarTick(32), kArp, kCelesta, 84, 92, 90);
  for (int bar = 32; bar < 39; ++bar) {
    PlayArpeggio(track, bar, 16, running, 12, 72);
  }
  // A last run up the closing chord.
  const std::vector<int> finalRun{59, 63, 66, 71, 75, 78, 83};
  for (std::size_t i = 0; i < finalRun.size(); ++i) {
    const std::uint32_t at = BarTick(39) + static_cast<std::uint32_t>(i) * kSixteenth;
    track.Note(at, kArp, finalRun[i] + 12, 70 + static_cast<int>(i) * 3,
               i + 1 == finalRun.size() ? end - at - kSixteenth : kSixteenth);
  }
  track.EndAt(end);
  return track;
}

MidiTrack Drums(std::uint32_t end) {
  MidiTrack track("Drums");
  track.Control(0, kDrums, 7, 108);
  track.Control(0, kDrums, 91, 40);
  // Intro: a heartbeat, then a snare roll into the theme.
  for (int bar = 4; bar < 7; ++bar) {
    PlayDrums(track, bar, {{kKick, "o.......o......."}, {kPedalHat, "..o...o...o...o."}});
  }
  PlayDrums(track, 7, {{kKick, "o.......o......."}, {kSnare, "........o.o.x.xX"}});

  // Theme: a backbeat with an open hat at the end of each bar.
  for (int bar = 8; bar < 16; ++bar) {
    std::vector<DrumLine> lines{{kKick, "X.....x.x......."},
                                {kSnare, "....X.......X..."},
                                {kClosedHat, "x.x.x.x.x.x.x..."},
                                {kOpenHat, "..............x."}};
    if (bar % 4 == 0) {
      lines.push_back({kCrash, "X..............."});
    }
    if (bar == 15) {
      lines[1] = {kSnare, "....X.......x.xX"};
    }
    PlayDrums(track, bar, lines);
  }

  // Interlude: half time on the ride, a side stick on three.
  for (int bar = 16; bar < 24; ++bar) {
    std::vector<DrumLine> lines{
        {kKick, "X.........x....."}, {kSideStick, "........x......."}, {kRide, "x...x...x...x.o."}};
    if (bar == 16) {
      lines.push_back({kCrash, "o..............."});
    }
    if (bar == 23) {
      lines.push_back({kSnare, "............x.xX"});
    }
    PlayDrums(track, bar, lines, -8);
  }

  // Drive: four on the floor with running hats.
  for (int bar = 24; bar < 32; ++bar) {
    std::vector<DrumLine> lines{{kKick, "X...x...X...x..."},
                                {kClap, "....X.......X..."},
                                {kClosedHat, "xo.oxo.oxo.oxo.o"},
                                {kOpenHat, "..x...x...x...x."}};
    if (bar % 4 == 0) {
      lines.push_back({kCrash, "X..............."});
    }
    if (bar == 31) {
      lines = {{kKick, "X...x...X......."},
               {kClap, "....X..........."},
               {kHighTom, "........x.x....."},
               {kMidTom, "............x..."},
               {kFloorTom, "..............xX"}};
    }
    PlayDrums(track, bar, lines);
  }

  // Finale: everything at once, a crash every other bar, a tom run into the last chord.
  for (int bar = 32; bar < 39; ++bar) {
    std::vector<DrumLine> lines{{kKick, "X.....x.X.x....."},
                                {kSnare, "....X.......X..."},
                                {kClap, "....x.......x..."},
                                {kRide, "x.x.x.x.x.x.x.x."}};
    if (bar % 2 == 0) {
      lines.push_back({kCrash, "X..............."});
    }
    if (bar == 38) {
      lines = {{kKick, "X.....x.X......."},
               {kSnare, "....X...x.x....."},
               {kHighTom, "............x.x."},
               {kMidTom, ".............x.x"},
               {kFloorTom, "..............XX"}};
    }
    PlayDrums(track, bar, lines, 6);
  }
  PlayDrums(track, 39, {{kKick, "X..............."}, {kCrash, "X..............."}}, 9);
  track.EndAt(end);
  return track;
}

}  // namespace

std::vector<std::uint8_t> MakeMusic() {
  // The closing chord rings for a bar and three beats.
  const std::uint32_t end = BarTick(39) + kBar + 3 * kTicksPerQuarter;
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
