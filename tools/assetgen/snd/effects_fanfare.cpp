// Rewards and big moments: arpeggios, chord stabs, the crowd, impacts and jingles.
#include <algorithm>
#include <utility>

#include "tools/assetgen/snd/effects.h"

namespace kx::snd {

namespace {

// Two-operator phase modulation: ratio sets the timbre (1 electric piano, 3.5 bell).
Mono fmNote(double hz, double seconds, double ratio, double index, double indexDecay, double decay) {
  // Phases are counted in cycles and live outside the lambda, so they carry over from sample to
  // sample; this relies on render() calling it in time order.
  double carrier = 0.0, modulator = 0.0;
  return render(seconds, [&](double t) {
    // The modulation depth has its own decay, so a note can lose its brightness sooner than its
    // loudness.
    double i = index * expDecay(t, indexDecay);
    float v = float(std::sin(2 * kPi * carrier + i * std::sin(2 * kPi * modulator)));
    carrier += hz / kRate;
    modulator += hz * ratio / kRate;
    carrier -= std::floor(carrier);
    modulator -= std::floor(modulator);
    return v * attackDecay(t, 0.002, decay);
  });
}

// A stack of three detuned saws through a closing low-pass: the synth brass of the fanfares.
Mono sawChord(const std::vector<int>& notes, double seconds, double gate, uint64_t seed) {
  // The start phases come from a fixed seed, so the saws don't begin in step, yet the chord is the
  // same on each run.
  Rng rng(seed);
  std::vector<Osc> oscs;
  std::vector<double> hz;
  for (int note : notes)
    for (double detune : {-0.08, 0.0, 0.09}) {
      // oscs and hz are filled in step and share an index. Detune is in semitones: 0.09 above 440
      // Hz is about 2.3 Hz, which makes the three saws of a note beat slowly.
      oscs.emplace_back(rng.uniform());
      hz.push_back(midiToHz(note + detune));
    }
  Svf tone;
  return render(seconds, [&](double t) {
    float sum = 0.0f;
    for (size_t k = 0; k < oscs.size(); ++k) sum += oscs[k].saw(hz[k]);
    // Dividing by the number of saws keeps the level independent of the chord's size. The cutoff
    // starts at 6000 Hz and settles towards 1500 Hz, passing about 3155 Hz after 0.25 s.
    float v = tone.lowpass(sum / float(oscs.size()), 1500.0 + 4500.0 * std::exp(-t / 0.25), 0.9);
    // The release takes up all the time after the gate and so reaches zero at the end of the
    // buffer; gate must be shorter than seconds.
    return v * adsr(t, 0.005, 0.4, 0.55, gate, seconds - gate);
  });
}

// A burst of noise ringing a set of modes: metal, glass, coins.
Mono strike(const std::vector<std::pair<double, double>>& modes, double seconds, double burst, Rng rng,
            float tilt = 0.7f) {
  Noise noise(rng);
  std::vector<Resonator> bank;
  for (auto [hz, decay] : modes) bank.emplace_back(hz, decay);
  return render(seconds, [&](double t) {
    // The burst fades linearly to zero. Afterwards the resonators are still run on silence, since
    // their stored state is what rings.
    float hit = t < burst ? noise.white() * float(1.0 - t / burst) : 0.0f;
    float sum = 0.0f, g = 1.0f;
    for (auto& r : bank) {
      // Weights follow list order: with a tilt of 0.7 the modes get 1, 0.7, 0.49 and so on, so
      // reordering them changes the timbre.
      sum += g * r.process(hit);
      g *= tilt;
    }
    return sum;
  });
}

}  // namespace

Mono makeLevelUp() {
  // A bright major arpeggio racing up three octaves, echoing.
  const int notes[] = {72, 76, 79, 84, 88, 91, 96};
  // The last note starts at 0.33 s and lasts 0.75 s, ending at 1.08 s. A longer arpeggio needs a
  // longer buffer, because mixInto() cuts the excess.
  Mono out(samplesFor(1.1), 0.0f);
  for (int k = 0; k < 7; ++k) {
    double hz = midiToHz(notes[k]);
    double decay = k == 6 ? 0.75 : 0.35;
    Osc pulse, sine;
    Svf tone;
    Mono note = render(decay, [&](double t) {
      float v = tone.lowpass(pulse.square(hz, 0.25), 5000, 0.8) * 0.5f + sine.sine(hz) * 0.5f;
      return v * attackDecay(t, 0.002, decay);
    });
    mixInto(out, note, samplesFor(0.055 * k));
  }
  return withEcho(out, 0.11, 0.35, 0.35, 0.45);
}

Mono makeNice() {
  // A warm electric-piano strum of a major chord, crowned by a bell.
  Mono out(samplesFor(1.0), 0.0f);
  const int chord[] = {76, 79, 84, 88};
  for (int k = 0; k < 4; ++k)
    mixInto(out, fmNote(midiToHz(chord[k]), 0.85, 1.0, 2.5, 0.3, 0.85), samplesFor(0.025 * k), 0.4f);
  mixInto(out, fmNote(midiToHz(96), 0.6, 3.5, 1.5, 0.2, 0.6), samplesFor(0.15), 0.3f);
  return withEcho(out, 0.12, 0.3, 0.3, 0.3);
}

Mono makeUltra() {
  // A rising sweep into a big detuned chord over a sub boom, sparkling at the top.
  const double hitAt = 0.25;
  Noise noise(Rng::named("ultra"));
  Svf riserTone;
  Osc riser;
  Mono out = render(1.7, [&](double t) {
    // The riser outlives the hit by 30 ms, fading under the chord's entry. The zeros after it
    // leave room for the layers mixed in below; the chord ends at 1.65 s.
    if (t >= hitAt + 0.03) return 0.0f;
    double x = t / hitAt;
    float env = t < hitAt ? smoothStep(x) : float(1.0 - (t - hitAt) / 0.03);
    float v = riserTone.lowpass(riser.saw(200 * std::pow(4.0, x)) + 0.5f * noise.white(), 800 + 6000 * x, 1.5);
    return v * env * 0.6f;
  });
  mixInto(out, sawChord({48, 60, 67, 72, 76, 79}, 1.4, 0.8, 7), samplesFor(hitAt), 1.4f);
  Osc sub;
  // The sub starts at 98.1 Hz and drops to 65.4 Hz, an octave below the chord's lowest note.
  mixInto(out, render(0.7, [&](double t) { return sub.sine(65.4 * (1 + 0.5 * std::exp(-t / 0.04))) * attackDecay(t, 0.003, 0.6); }),
          samplesFor(hitAt), 0.8f);
  mixInto(out, fmNote(midiToHz(100), 0.8, 3.5, 2.0, 0.2, 0.8), samplesFor(hitAt + 0.05), 0.25f);
  return withEcho(out, 0.13, 0.3, 0.25, 0.3);
}

Mono makeCheers() {
  // A crowd: many formant-filtered voices shouting "yeah", whistles, and applause.
  Rng rng = Rng::named("cheers");
  const double seconds = 2.8;
  Mono out(samplesFor(seconds), 0.0f);
  struct Vowel {
    double f1, f2;
  };
  const Vowel vowels[] = {{750, 1200}, {550, 1800}, {500, 900}, {650, 1700}};
  // All voices, whistles and claps draw from the one rng in sequence, so adding, removing or
  // moving a draw changes everything after it.
  for (int v = 0; v < 36; ++v) {
    double f0 = rng.range(120, 330);
    double onset = rng.range(0.0, 0.4);
    double hold = rng.range(0.6, 1.5);
    const Vowel& vowel = vowels[rng.below(4)];
    double f1 = vowel.f1 * rng.range(0.9, 1.1), f2 = vowel.f2 * rng.range(0.9, 1.1);
    double rise = rng.range(0.1, 0.3), vibHz = rng.range(4.5, 6.5);
    Osc glottis(rng.uniform()), vib(rng.uniform());
    Svf formant1, formant2;
    Noise breath(Rng(rng.next()));
    // With a rise of 0.3 the pitch factor climbs from 1 to 1.3 in 0.2 s, then sinks to 1.15. The
    // extra 0.5 s of length holds the release that follows the gate at hold.
    Mono voice = render(hold + 0.5, [&](double t) {
      // Up on "yeah", then slowly down.
      double glide = 1.0 + rise * smoothStep(t / 0.2) - 0.15 * smoothStep((t - 0.2) / hold);
      double hz = f0 * glide * (1.0 + 0.02 * vib.sine(vibHz));
      float src = glottis.saw(hz) + 0.3f * breath.white();
      // The band output peaks at q times its input, so the second formant, at 0.6 * 8 = 4.8, is
      // nearly as strong as the first at 5.
      float y = formant1.bandpass(src, f1, 5.0) + 0.6f * formant2.bandpass(src, f2, 8.0);
      return y * adsr(t, 0.06, 0.3, 0.7, hold, 0.5);
    });
    mixInto(out, voice, samplesFor(onset), 0.12f);
  }
  for (int w = 0; w < 2; ++w) {
    double onset = rng.range(0.2, 0.6), top = rng.range(2300, 2700);
    Osc tone, vib;
    Mono whistle = render(0.6, [&](double t) {
      double hz = t < 0.15 ? 1800 + (top - 1800) * smoothStep(t / 0.15) : top - 300 * smoothStep((t - 0.15) / 0.45);
      return tone.sine(hz * (1 + 0.01 * vib.sine(7))) * adsr(t, 0.03, 0.2, 0.8, 0.48, 0.12);
    });
    mixInto(out, whistle, samplesFor(onset), 0.12f);
  }
  // The square root crowds the claps towards the start: a draw of 0.25 lands at half of the 2.38 s
  // span, so about three quarters of them fall in the first half.
  for (int c = 0; c < 160; ++c) {
    // Claps thin out towards the end.
    double at = seconds * 0.85 * (1.0 - std::sqrt(rng.uniform()));
    double hz = rng.range(900, 2500);
    Noise noise(Rng(rng.next()));
    Svf band;
    Mono clap = render(0.04, [&](double t) { return band.bandpass(noise.white(), hz, 1.5) * attackDecay(t, 0.0005, 0.03); });
    mixInto(out, clap, samplesFor(at), rng.range(0.2, 0.5));
  }
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / kRate;
    // One envelope over the whole mix: in over 0.15 s, and out from 1.6 s to the end, whatever the
    // single voices are doing.
    out[i] *= smoothStep(t / 0.15) * (1.0f - smoothStep((t - 1.6) / (seconds - 1.6)));
  }
  return out;
}

Mono makeGetReady() {
  // Tension: a noise and saw riser climbing an octave, released by a bright minor stab.
  const double hitAt = 1.1;
  Noise noise(Rng::named("get_ready"));
  Svf air, tone;
  Osc a, b;
  Mono out = render(1.8, [&](double t) {
    if (t >= hitAt) return 0.0f;
    double x = t / hitAt;
    // The last 20 ms ramp down to zero, so the riser stops without a click and leaves a tiny gap
    // before the stab.
    float env = smoothStep(x) * (t > hitAt - 0.02 ? float((hitAt - t) / 0.02) : 1.0f);
    float hiss = air.highpass(noise.white(), 500 * std::pow(16.0, x), 0.8);
    double hz = 110 * std::pow(2.0, x);
    float saws = tone.lowpass(a.saw(hz) + b.saw(hz * 1.5), 400 + 3000 * x, 1.2);
    return env * (0.4f * hiss + 0.5f * saws);
  });
  // The stab lasts 0.7 s from 1.1 s and exactly fills the 1.8 s buffer.
  mixInto(out, sawChord({57, 60, 64, 69, 72}, 0.7, 0.15, 11), samplesFor(hitAt), 1.3f);
  Osc kick;
  mixInto(out, render(0.4, [&](double t) { return kick.sine(45 + 100 * std::exp(-t / 0.03)) * attackDecay(t, 0.002, 0.35); }),
          samplesFor(hitAt), 0.8f);
  return out;
}

Mono makeGameOver() {
  // "Wah wah wah waaah": four falling semitones through an opening and closing band-pass.
  const int notes[] = {67, 66, 65, 64};
  const double starts[] = {0.0, 0.42, 0.84, 1.26}, lengths[] = {0.38, 0.38, 0.38, 1.0};
  Mono out(samplesFor(2.4), 0.0f);
  for (int k = 0; k < 4; ++k) {
    double hz = midiToHz(notes[k]), len = lengths[k];
    bool last = k == 3;
    Osc saw, sq, vib;
    Svf wah;
    // The envelope ends at len + 0.10, inside the rendered length. The short notes start 0.42 s
    // apart but last 0.5 s, so their tails overlap the next note.
    Mono note = render(len + 0.12, [&](double t) {
      double bend = last ? 1.0 + 0.015 * smoothStep((t - 0.25) / 0.2) * vib.sine(5.5) : 1.0;
      float src = saw.saw(hz * bend) * 0.7f + sq.square(hz * bend * 0.5) * 0.3f;
      // Half a sine moves the filter's centre from 400 Hz up to 1800 Hz and back. The clamp holds
      // it at 400 Hz during the tail.
      double open = std::sin(kPi * std::clamp(t / len, 0.0, 1.0));
      return wah.bandpass(src, 400 + 1400 * open, 2.5) * adsr(t, 0.02, 0.1, 0.8, len - 0.02, 0.12);
    });
    mixInto(out, note, samplesFor(starts[k]));
  }
  return out;
}

Mono makeDoorsBam() {
  // A heavy metal door slamming: sub thump, a crack of noise and ringing inharmonic modes.
  Rng rng = Rng::named("doors_bam");
  Mono out = strike({{180, 0.8}, {297, 0.6}, {413, 0.55}, {621, 0.45}, {873, 0.35}, {1204, 0.3}, {1730, 0.2}},
                    0.9, 0.004, rng, 0.8f);
  for (float& v : out) v *= 0.5f;
  // Salt 1 gives the crack its own noise; without it the sequence would repeat the one that
  // excites the modes above.
  Noise noise(Rng::named("doors_bam", 1));
  Svf crack;
  Osc sub;
  Mono body = render(0.9, [&](double t) {
    float thump = sub.sine(40 + 50 * std::exp(-t / 0.03)) * attackDecay(t, 0.002, 0.35);
    float n = crack.lowpass(noise.white(), 2000, 0.7) * attackDecay(t, 0.001, 0.12);
    return thump + n * 0.9f;
  });
  mixInto(out, body, 0);
  return out;
}

Mono makeDoorsSteam() {
  // A valve letting off steam: bright hiss that swells, wavers and dies away.
  Noise noise(Rng::named("doors_steam"));
  Svf high, band;
  Osc waver;
  return render(1.3, [&](double t) {
    // Both filters share one noise sample, so the two bands are parts of the same hiss and the
    // generator advances once per step.
    float n = noise.white();
    float hiss = high.highpass(n, 2500, 0.7) * 0.6f + band.bandpass(n, 6000, 1.0);
    float env = adsr(t, 0.03, 0.4, 0.6, 0.5, 0.8);
    return hiss * env * (0.9f + 0.1f * waver.sine(13));
  });
}

Mono makeCash() {
  // "Ka-ching": two mechanical clicks, a beating bell, coins jingling.
  Rng rng = Rng::named("cash");
  Mono out(samplesFor(1.0), 0.0f);
  for (double at : {0.0, 0.045})
    mixInto(out, strike({{2600, 0.03}, {4100, 0.02}}, 0.06, 0.002, Rng(rng.next())), samplesFor(at), 0.3f);
  struct Partial {
    double hz, decay;
    float gain;
  };
  // The partials at 2200 and 2207 Hz beat seven times a second, which gives the bell its shimmer.
  // The longest ends at 0.98 s, just inside the buffer.
  const Partial bell[] = {{2200, 0.9, 1.0f}, {2207, 0.9, 0.8f}, {4444, 0.5, 0.4f}, {6650, 0.3, 0.25f}, {1100, 0.4, 0.3f}};
  for (const Partial& p : bell) {
    Osc o;
    mixInto(out, render(p.decay, [&](double t) { return o.sine(p.hz) * attackDecay(t, 0.001, p.decay); }),
            samplesFor(0.08), 0.3f * p.gain);
  }
  for (int c = 0; c < 6; ++c) {
    // The second mode, at 1.41 times this, reaches 12690 Hz at most, well below the resonator's
    // frequency limit.
    double hz = rng.range(5000, 9000);
    mixInto(out, strike({{hz, 0.08}, {hz * 1.41, 0.05}}, 0.1, 0.001, Rng(rng.next())),
            samplesFor(rng.range(0.1, 0.45)), 0.25f);
  }
  return out;
}

}  // namespace kx::snd
