// The five pieces. Each is a plan (tempo, key, chords, sections); the composer writes the pad,
// bass, arpeggio and drums from it and develops two seeded motifs into the melody.
#include <algorithm>

#include "tools/assetgen/snd/music.h"

namespace kx::snd {

namespace {

constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
// The raised last degree makes the chord on degree 4 major: its degrees 4, 6 and 8 give 7, 11 and
// 14 semitones, where `kMinor` would give 7, 10 and 14.
constexpr int kHarmonicMinor[7] = {0, 2, 3, 5, 7, 8, 11};

struct Section {
  int bars;
  int drums;   // 0 none, 1 light, 2 full, 3 driving
  int bass;    // 0 none, 1 long notes, 2 eighths, 3 rolling octaves
  bool pad;
  bool arp;
  int melody;  // 0 none, 1 theme A, 2 theme B
};

struct Plan {
  const char* name;
  double bpm;
  int tonic;  // the bass octave's tonic, as a MIDI note
  const int* scale;
  std::vector<int> progression;  // one scale degree per bar, repeated
  std::vector<Section> sections;
  Voice melodyVoice;
  int melodyOctave;  // octaves above the bass
  float brightness;
  float pump;
  uint64_t seed;
};

// A melodic cell two bars long, on an eighth-note grid; pitches are scale steps above the
// chord's root, so the same cell follows the harmony wherever it is placed.
struct Cell {
  int step, steps, offset;
};
using Motif = std::vector<Cell>;

// Rounds down instead of towards zero, so that degrees below the root land in the octave beneath:
// -3 over 7 gives -1, not 0. Needs b > 0.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

class Composer {
 public:
  explicit Composer(const Plan& plan) : plan_(plan), rng_(plan.seed) {}

  Song compose() {
    Song song;
    song.name = plan_.name;
    song.bpm = plan_.bpm;
    song.echoBeats = 0.75;
    // Both themes draw from the same generator, so swapping these two calls, or drawing in
    // between, would change the tunes.
    themes_[0] = makeMotif(0.55f);
    themes_[1] = makeMotif(0.8f);
    Part pad{.voice = Voice::Pad, .gain = 0.16f, .pan = -0.15f, .echo = 0.1f, .brightness = plan_.brightness, .pump = plan_.pump};
    Part bass{.voice = Voice::Bass, .gain = 0.42f, .brightness = plan_.brightness};
    Part arp{.voice = Voice::Arp, .gain = 0.12f, .pan = 0.35f, .echo = 0.35f, .brightness = plan_.brightness};
    Part melody{.voice = plan_.melodyVoice,
                .gain = plan_.melodyVoice == Voice::Bell ? 0.3f : 0.22f,
                .pan = 0.1f,
                .echo = 0.3f,
                .brightness = plan_.brightness};
    // Counts bars over the whole song, while `b` restarts with each section. The chord cycle and
    // the arpeggio follow `bar` and run on across section borders; the melody phrase and the drum
    // pattern follow `b`.
    int bar = 0;
    for (size_t s = 0; s < plan_.sections.size(); ++s) {
      const Section& sec = plan_.sections[s];
      for (int b = 0; b < sec.bars; ++b, ++bar) {
        const int degree = plan_.progression[bar % plan_.progression.size()];
        const double beat = bar * 4.0;
        const bool last = b == sec.bars - 1;
        if (sec.pad) writePad(pad, degree, beat);
        writeBass(bass, sec.bass, degree, beat);
        if (sec.arp) writeArp(arp, degree, beat, bar);
        // A phrase takes eight bars, so a four-bar section with a melody stops after the varied
        // answer and never reaches the cadence.
        if (sec.melody > 0) writeMelody(melody, themes_[sec.melody - 1], b % 8, degree, beat);
        writeDrums(song.hits, sec.drums, beat, b, last, s > 0 || b > 0);
      }
    }
    song.bars = bar;
    song.parts = {pad, bass, arp, melody};
    return song;
  }

 private:
  // In `kMinor` with base 38, degree 9 is octave 1, entry 2: 38 + 12 + 3 = 53. Degree -3 is octave
  // -1, entry 4: 38 - 12 + 7 = 33.
  int pitchOf(int degree, int base) const {
    int octave = floorDiv(degree, 7);
    return base + 12 * octave + plan_.scale[degree - 7 * octave];
  }

  // Draws the rhythm first, then walks a pitch line over it. At density 0.55 the chance of a note
  // is 0.44 on step 4, 0.165 on an odd step and 0.74 on step 8, which opens the second bar. Step 0
  // is forced, so a motif is never empty.
  Motif makeMotif(float density) {
    Motif m;
    for (int s = 0; s < 16; ++s) {
      float p = s % 4 == 0 ? 0.8f : s % 2 == 0 ? 0.55f : 0.3f;
      if (s == 0 || rng_.chance(p * density + (s == 8 ? 0.3f : 0.0f))) m.push_back({s, 1, 0});
    }
    int offset = 2 * rng_.below(3);
    for (size_t i = 0; i < m.size(); ++i) {
      int next = i + 1 < m.size() ? m[i + 1].step : 16;
      // A note lasts until the next one starts, but at most half a bar; the last is measured
      // against the end at 16. A note at 0 followed by one at 6 gets 4 steps, then two of rest.
      m[i].steps = std::min(4, next - m[i].step);
      if (m[i].step % 4 == 0) {
        // Strong beats land on a chord tone.
        const int tones[] = {-3, 0, 2, 4, 7, 9};
        // The strict comparison gives a tie to the lower tone: offset 3 becomes 2, not 4. The walk
        // then goes on from the snapped tone.
        int best = tones[0];
        for (int t : tones)
          if (std::abs(t - offset) < std::abs(best - offset)) best = t;
        offset = best;
      }
      m[i].offset = offset;
      int move = rng_.below(4);
      int stepBy = move == 0 ? -2 : move == 1 ? -1 : move == 2 ? 1 : 2;
      // Turns the walk back at its edges. From 6 a step can still reach 8, and from 0 it can reach
      // -2, which a strong beat pulls to -3.
      if (offset > 6) stepBy = -std::abs(stepBy);
      if (offset < 0) stepBy = std::abs(stepBy);
      offset += stepBy;
    }
    return m;
  }

  void writePad(Part& pad, int degree, double beat) {
    for (int k : {0, 2, 4}) pad.notes.push_back({beat, 4.0, pitchOf(degree + k, plan_.tonic + 24), 1.0f});
  }

  void writeBass(Part& bass, int style, int degree, double beat) {
    const int root = pitchOf(degree, plan_.tonic);
    switch (style) {
      case 1:
        for (double b : {0.0, 2.0}) bass.notes.push_back({beat + b, 1.9, root, 1.0f});
        break;
      case 2: {
        // The intervals are semitones added after `pitchOf`, so 12 and 7 stay an exact octave and
        // fifth whatever the scale.
        const struct { double at; int interval; } steps[] = {{0, 0}, {1, 0}, {1.5, 12}, {2, 0}, {3, 0}, {3.5, 7}};
        for (auto s : steps) bass.notes.push_back({beat + s.at, 0.45, root + s.interval, s.at == 0 ? 1.0f : 0.85f});
        break;
      }
      case 3:
        for (int k = 0; k < 8; ++k) {
          bass.notes.push_back({beat + 0.5 * k, 0.22, root, k % 2 == 0 ? 1.0f : 0.85f});
          bass.notes.push_back({beat + 0.5 * k + 0.25, 0.2, root + 12, 0.7f});
        }
        break;
      default: break;
    }
  }

  void writeArp(Part& arp, int degree, double beat, int bar) {
    int tones[6];
    for (int k = 0; k < 3; ++k) {
      tones[k] = pitchOf(degree + 2 * k, plan_.tonic + 36);
      tones[k + 3] = tones[k] + 12;
    }
    // Up and down over two octaves: ten steps against sixteen sixteenths, so bars differ.
    const int order[] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1};
    for (int k = 0; k < 16; ++k) {
      // Bar 1 starts at 16 % 10 = 6, which is tone 4; the pattern meets the bar line again after
      // five bars.
      int i = order[(bar * 16 + k) % 10];
      arp.notes.push_back({beat + 0.25 * k, 0.2, tones[i], k % 4 == 0 ? 1.0f : 0.7f});
    }
  }

  void writeMelody(Part& melody, const Motif& theme, int phraseBar, int degree, double beat) {
    // Eight bars: statement, varied answer, statement, cadence on the chord's root.
    const int pair = phraseBar / 2, half = phraseBar % 2;
    const int base = plan_.tonic + 12 * plan_.melodyOctave;
    for (size_t i = 0; i < theme.size(); ++i) {
      Cell c = theme[i];
      // Each call writes one bar, so it plays only the half of the two-bar theme that falls there.
      if (c.step / 8 != half) continue;
      if (pair == 3 && half == 1) continue;
      // `c` is a copy, so the theme itself stays as drawn. Of nine cells, index 7 drops one step
      // and index 8 rises two.
      if (pair == 1 && i + 2 >= theme.size()) c.offset += (i % 2 == 0) ? 2 : -1;
      double at = beat + 0.5 * (c.step % 8);
      melody.notes.push_back({at, 0.5 * c.steps * 0.9, pitchOf(degree + c.offset, base), c.step % 4 == 0 ? 1.0f : 0.8f});
    }
    if (pair == 3 && half == 1) melody.notes.push_back({beat, 3.0, pitchOf(degree, base), 1.0f});
  }

  void writeDrums(std::vector<Hit>& hits, int level, double beat, int barInSection, bool lastBar, bool crashOk) {
    if (level == 0) return;
    if (barInSection == 0 && level >= 2 && crashOk) hits.push_back({beat, Drum::Crash, 0.9f});
    const bool fill = lastBar;
    for (int q = 0; q < 4; ++q) {
      double b = beat + q;
      bool fillBeat = fill && q == 3;
      if (level == 1) {
        if (q % 2 == 0) hits.push_back({b, Drum::Kick, 0.9f});
        if (!fillBeat) hits.push_back({b + 0.5, Drum::HatClosed, 0.5f});
        if (fillBeat)
          for (int k = 0; k < 3; ++k) hits.push_back({b + 0.25 * k, Drum::Tom, 0.6f + 0.15f * k, 50 - 4 * k});
        continue;
      }
      hits.push_back({b, Drum::Kick, 1.0f});
      if (q % 2 == 1) {
        hits.push_back({b, Drum::Snare, 0.9f});
        hits.push_back({b, Drum::Clap, level >= 3 ? 0.8f : 0.6f});
      }
      if (fillBeat) {
        // The roll swells from 0.45 to 0.9 into the next section. Its first hit doubles the snare
        // already placed on this beat, and the `continue` leaves out the hats.
        for (int k = 0; k < 4; ++k) hits.push_back({b + 0.25 * k, Drum::Snare, 0.45f + 0.15f * k});
        continue;
      }
      hits.push_back({b + 0.5, Drum::HatClosed, 0.7f});
      if (level >= 3) {
        hits.push_back({b, Drum::HatClosed, 0.35f});
        hits.push_back({b + 0.25, Drum::HatClosed, 0.3f});
        hits.push_back({b + 0.75, Drum::HatClosed, 0.4f});
        if (q == 2 && barInSection % 2 == 1) hits.push_back({b + 0.5, Drum::Kick, 0.7f});
        if (q == 3) hits.push_back({b + 0.75, Drum::Snare, 0.25f});
      } else {
        hits.push_back({b, Drum::HatClosed, 0.3f});
      }
      if (q == 3 && barInSection % 2 == 1) hits.push_back({b + 0.5, Drum::HatOpen, 0.6f});
    }
  }

  // Held by reference, so the plan must outlive the composer.
  const Plan& plan_;
  Rng rng_;
  Motif themes_[2];
};

std::vector<Plan> plans() {
  using S = Section;
  // The position in this list is the song number. Each progression has four chords and each
  // section four or eight bars, so every section opens on the first chord; a section of another
  // length would shift the harmony of those after it.
  return {
      {"title", 100, 38, kMinor, {0, 5, 2, 6},
       {S{4, 0, 0, true, true, 0}, S{8, 1, 1, true, false, 1}, S{8, 2, 2, true, true, 2}, S{8, 2, 1, true, true, 1}},
       Voice::Bell, 3, 0.9f, 0.15f, 101},
      {"track_1", 108, 40, kMinor, {0, 3, 5, 6},
       {S{4, 1, 1, true, false, 0}, S{8, 2, 2, true, false, 1}, S{8, 2, 2, true, true, 2}, S{4, 1, 1, true, true, 0},
        S{8, 2, 2, true, true, 1}},
       Voice::Lead, 2, 0.85f, 0.2f, 201},
      {"track_2", 120, 33, kMinor, {0, 6, 5, 6},
       {S{4, 2, 1, true, true, 0}, S{8, 2, 2, true, false, 1}, S{8, 3, 3, true, true, 2}, S{4, 0, 0, true, true, 0},
        S{8, 2, 2, true, true, 1}, S{4, 3, 3, true, true, 2}},
       Voice::Lead, 3, 1.0f, 0.25f, 301},
      {"track_3", 135, 36, kMinor, {0, 5, 6, 4},
       {S{4, 1, 2, true, true, 0}, S{8, 3, 2, true, true, 1}, S{8, 3, 3, true, true, 2}, S{4, 1, 1, true, false, 0},
        S{8, 3, 3, true, true, 1}, S{8, 3, 3, true, true, 2}},
       Voice::Lead, 3, 1.1f, 0.3f, 401},
      {"track_4", 147, 42, kHarmonicMinor, {0, 5, 3, 4},
       {S{4, 3, 3, false, true, 0}, S{8, 3, 3, true, true, 1}, S{8, 3, 3, true, true, 2}, S{4, 2, 1, true, true, 0},
        S{8, 3, 3, true, true, 1}, S{8, 3, 3, true, true, 2}, S{4, 3, 3, true, true, 0}},
       Voice::Lead, 2, 1.2f, 0.35f, 501},
  };
}

}  // namespace

// Numbers outside the list go to its nearest end: -1 gives "title", 9 gives "track_4". `all` has
// to live until `compose` returns, because the plan is a reference into it.
Song composeSong(int number) {
  std::vector<Plan> all = plans();
  const Plan& plan = all[std::clamp(number, 0, int(all.size()) - 1)];
  return Composer(plan).compose();
}

}  // namespace kx::snd
