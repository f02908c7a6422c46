// The music: instruments, a small sequencer and the five compositions.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/snd/dsp.h"

namespace kx::snd {

enum class Voice { Bass, Lead, Pad, Arp, Bell };
enum class Drum { Kick, Snare, Clap, HatClosed, HatOpen, Crash, Tom };

// Times in beats (quarter notes) from the start of the loop; pitches as MIDI note numbers.
struct Note {
  double beat, beats;
  int pitch;
  float velocity;
};

struct Hit {
  double beat;
  Drum drum;
  float velocity;
  int pitch = 0;  // toms only
};

struct Part {
  Voice voice;
  float gain = 1.0f;
  float pan = 0.0f;         // -1 left .. 1 right
  float echo = 0.0f;        // send to the ping-pong echo
  float brightness = 1.0f;  // scales the filter cut-offs
  float pump = 0.0f;        // how far the part ducks on every beat, like a side-chained pad
  std::vector<Note> notes;
};

struct Song {
  std::string name;
  double bpm = 120;
  int bars = 32;
  double echoBeats = 0.75;
  float drumGain = 1.0f;
  std::vector<Part> parts;
  std::vector<Hit> hits;
};

// Seconds of sound after a note's gate closes, per voice.
double releaseSeconds(Voice voice);
// One note of one voice, from its start to the end of its release.
Mono renderNote(Voice voice, double hz, double gateSeconds, float velocity, float brightness, uint64_t seed);
// One drum hit at full velocity; variants differ only in their noise.
Mono renderDrum(Drum drum, int pitch, int variant);

// Exactly bars x 4 beats long. Everything that rings past the end is folded onto the start, as
// if the loop had already been playing, so the end leads into the start without a seam.
Stereo renderSong(const Song& song);

// The five pieces: 0 the title theme, 1..4 the game tracks in rising energy.
Song composeSong(int number);

}  // namespace kx::snd
