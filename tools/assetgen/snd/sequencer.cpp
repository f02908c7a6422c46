// Turns a Song into a stereo loop: notes through their voices, drums, pan, echo, and the fold
// that makes the loop seamless.
#include <algorithm>
#include <map>
#include <tuple>

#include "tools/assetgen/snd/music.h"

namespace kx::snd {

namespace {

float drumLevel(Drum drum) {
  switch (drum) {
    case Drum::Kick: return 1.0f;
    case Drum::Snare: return 0.55f;
    case Drum::Clap: return 0.45f;
    case Drum::HatClosed: return 0.28f;
    case Drum::HatOpen: return 0.22f;
    case Drum::Crash: return 0.22f;
    case Drum::Tom: return 0.6f;
  }
  return 0.5f;
}

float drumPan(const Hit& hit) {
  switch (hit.drum) {
    case Drum::HatClosed: return 0.3f;
    case Drum::HatOpen: return -0.25f;
    case Drum::Crash: return -0.4f;
    case Drum::Tom: return std::clamp((hit.pitch - 45) / 10.0f, -0.6f, 0.6f);
    default: return 0.0f;
  }
}

void addPanned(Stereo& mix, const Mono& src, size_t at, float gain, float pan) {
  // Constant power: the sum of squares of both sides stays the same across the field.
  double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * kPi / 4.0;
  mixInto(mix.left, src, at, gain * float(std::cos(angle)) * float(std::sqrt(2.0)));
  mixInto(mix.right, src, at, gain * float(std::sin(angle)) * float(std::sqrt(2.0)));
}

// The first play of a stream starts cold, so begin the file where both channels are near zero:
// up to 10 ms before the downbeat. Rotating a loop leaves it seamless.
void startNearZero(Stereo& mix) {
  const size_t n = mix.size(), search = std::min(n, samplesFor(0.01));
  size_t best = 0;
  float bestLevel = 1e9f;
  for (size_t k = 0; k < search; ++k) {
    size_t i = (n - k) % n;
    float level = std::max(std::fabs(mix.left[i]), std::fabs(mix.right[i]));
    if (level < bestLevel) bestLevel = level, best = i;
  }
  std::rotate(mix.left.begin(), mix.left.begin() + best, mix.left.end());
  std::rotate(mix.right.begin(), mix.right.begin() + best, mix.right.end());
}

}  // namespace

Stereo renderSong(const Song& song) {
  const double secondsPerBeat = 60.0 / song.bpm;
  const double samplesPerBeat = kRate * secondsPerBeat;
  const double totalBeats = song.bars * 4.0;
  const size_t loop = size_t(std::llround(totalBeats * samplesPerBeat));
  // Room for the longest ring-out: a crash, a bell's release, the echo's repeats.
  const size_t total = loop + samplesFor(5.0);
  auto at = [&](double beat) { return size_t(std::llround(beat * samplesPerBeat)); };

  // Notes and drums of the last sixteenth give way to the ring-out of what came before: the loop
  // point then sits in a short breath that still sounds, never in silence.
  const double stop = totalBeats - 0.25;

  Stereo mix(total);
  Mono send(total, 0.0f);
  uint64_t noteSeed = Rng::named(song.name).next();

  for (const Part& part : song.parts) {
    Mono buffer(total, 0.0f);
    for (const Note& note : part.notes) {
      if (note.beat >= stop) continue;
      double gate = std::min(note.beats, stop - note.beat) * secondsPerBeat;
      Mono voice = renderNote(part.voice, midiToHz(note.pitch), gate, note.velocity, part.brightness, ++noteSeed);
      mixInto(buffer, voice, at(note.beat));
    }
    if (part.pump > 0.0f) {
      for (size_t i = 0; i < total; ++i) {
        double beat = i / samplesPerBeat;
        double frac = beat - std::floor(beat);
        buffer[i] *= 1.0f - part.pump * (1.0f - smoothStep(frac / 0.6));
      }
    }
    addPanned(mix, buffer, 0, part.gain, part.pan);
    mixInto(send, buffer, 0, part.gain * part.echo);
  }

  std::map<std::tuple<Drum, int, int>, Mono> kit;
  int counter = 0;
  for (const Hit& hit : song.hits) {
    if (hit.beat >= stop || (hit.drum == Drum::Crash && hit.beat >= totalBeats - 4.0)) continue;
    int variant = hit.drum == Drum::Kick || hit.drum == Drum::Tom ? 0 : counter++ % 3;
    auto key = std::make_tuple(hit.drum, hit.pitch, variant);
    auto found = kit.find(key);
    if (found == kit.end()) found = kit.emplace(key, renderDrum(hit.drum, hit.pitch, variant)).first;
    addPanned(mix, found->second, at(hit.beat), song.drumGain * drumLevel(hit.drum) * hit.velocity, drumPan(hit));
  }

  // The echo hears nothing of the last beat, so few of its repeats cross the loop point.
  const size_t fadeFrom = at(totalBeats - 1.5), fadeTo = at(totalBeats - 0.75);
  for (size_t i = fadeFrom; i < total; ++i) send[i] *= 1.0f - smoothStep(double(i - fadeFrom) / double(fadeTo - fadeFrom));

  // Ping-pong echo with a darkening feedback path; all of it linear, so the fold below is exact.
  const size_t d = at(song.echoBeats);
  Mono lineL(total, 0.0f), lineR(total, 0.0f);
  const float feedback = 0.42f, wet = 0.5f;
  float damp = 0.0f;
  for (size_t i = 0; i < total; ++i) {
    float dl = i >= d ? lineL[i - d] : 0.0f;
    float dr = i >= d ? lineR[i - d] : 0.0f;
    damp += 0.35f * ((send[i] + feedback * dr) - damp);
    lineL[i] = damp;
    lineR[i] = feedback * dl;
    mix.left[i] += wet * dl;
    mix.right[i] += wet * dr;
  }

  for (Mono* ch : {&mix.left, &mix.right}) {
    DcBlock dc;
    for (float& v : *ch) v = dc.process(v);
    // What rings past the end would sound over the start on every later pass.
    for (size_t i = loop; i < total; ++i) (*ch)[i % loop] += (*ch)[i];
    ch->resize(loop);
  }
  startNearZero(mix);
  return mix;
}

}  // namespace kx::snd
