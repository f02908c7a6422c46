// The voices and drums of the music.
#include <algorithm>

#include "tools/assetgen/snd/music.h"

namespace kx::snd {

// Each voice uses this figure both for its buffer length and for its envelope, so the two must
// agree or the tail is cut short. A bass note with a gate of 0.5 s fills 0.55 s. The value after
// the switch serves only a number outside the enum.
double releaseSeconds(Voice voice) {
  switch (voice) {
    case Voice::Bass: return 0.05;
    case Voice::Lead: return 0.15;
    case Voice::Pad: return 0.6;
    case Voice::Arp: return 0.08;
    case Voice::Bell: return 1.2;
  }
  return 0.1;
}

namespace {

// Filters that follow an envelope are re-tuned every 16 samples; per-sample tan() is wasted work.
constexpr int kControl = 16;

// Only the saw takes a random start phase; the sub oscillator an octave down starts at its default
// one.
Mono bass(double hz, double gate, float brightness, Rng& rng) {
  Osc saw(rng.uniform()), sub;
  Svf tone;
  const double len = gate + releaseSeconds(Voice::Bass);
  Mono s(samplesFor(len));
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    // At brightness 1 the cutoff starts at 1660 Hz and sinks towards 260 Hz; after 0.12 s it is
    // near 775 Hz. The first sample always tunes the filter, since 0 % 16 is 0.
    if (i % kControl == 0) tone.set(brightness * (260.0 + 1400.0 * std::exp(-t / 0.12)), 1.3);
    tone.process(saw.saw(hz) * 0.7f + sub.square(hz * 0.5) * 0.3f);
    float env = adsr(t, 0.004, 0.12, 0.8, gate, releaseSeconds(Voice::Bass));
    // The drive comes before the envelope, so the amount of saturation does not change as the note
    // fades.
    s[i] = std::tanh(1.6f * tone.low()) * env;
  }
  return s;
}

// Random phases are drawn in declaration order, so swapping the oscillators changes the rendered
// samples for a given seed.
Mono lead(double hz, double gate, float brightness, Rng& rng) {
  Osc a(rng.uniform()), b(rng.uniform()), vib;
  Svf tone;
  tone.set(3200.0 * brightness, 0.9);
  const double release = releaseSeconds(Voice::Lead);
  Mono s(samplesFor(gate + release));
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    // Vibrato fades in after the note has spoken.
    double bend = 1.0 + 0.004 * smoothStep((t - 0.15) / 0.2) * vib.sine(5.5);
    // The two oscillators sit about 6 cents above and below the note, which makes them beat
    // slowly. Both share the same bend, so vibrato leaves their spacing alone.
    float v = a.square(hz * bend * 1.0035, 0.35) * 0.5f + b.saw(hz * bend * 0.9965) * 0.5f;
    tone.process(v);
    s[i] = tone.low() * adsr(t, 0.008, 0.25, 0.7, gate, release);
  }
  return s;
}

Mono pad(double hz, double gate, float brightness, Rng& rng) {
  Osc o1(rng.uniform()), o2(rng.uniform()), o3(rng.uniform()), lfo(rng.uniform());
  Svf tone;
  const double release = releaseSeconds(Voice::Pad);
  Mono s(samplesFor(gate + release));
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    float sweep = lfo.sine(0.3);
    if (i % kControl == 0) tone.set(brightness * (1100.0 + 400.0 * sweep), 0.8);
    // The detuning is uneven on purpose of beating: at 220 Hz the outer saws differ from the
    // middle one by about 1.3 and 1.4 Hz, so the pattern takes long to repeat. Dividing by three
    // keeps the sum in the range of one saw.
    float v = (o1.saw(hz * 0.9942) + o2.saw(hz) + o3.saw(hz * 1.0064)) / 3.0f;
    tone.process(v);
    s[i] = tone.low() * adsr(t, 0.25, 0.5, 0.8, gate, release);
  }
  return s;
}

Mono arp(double hz, double gate, float brightness, Rng& rng) {
  Osc saw(rng.uniform());
  Svf tone;
  const double release = releaseSeconds(Voice::Arp);
  Mono s(samplesFor(gate + release));
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    // The pluck comes from this fast sweep: at brightness 1 it goes from 4600 Hz towards 400 Hz
    // and passes about 1945 Hz after 60 ms.
    if (i % kControl == 0) tone.set(brightness * (400.0 + 4200.0 * std::exp(-t / 0.06)), 1.6);
    tone.process(saw.saw(hz));
    s[i] = tone.low() * adsr(t, 0.002, 0.15, 0.2, gate, release);
  }
  return s;
}

// Takes no Rng: both phases start at zero, so equal arguments give equal samples whatever seed
// renderNote was given.
Mono bell(double hz, double gate, float brightness) {
  // Phase modulation at 3.5:1 gives the inharmonic strike of a glass bell.
  const double release = releaseSeconds(Voice::Bell);
  Mono s(samplesFor(gate + release));
  double carrier = 0.0, modulator = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    // Brightness scales the modulation depth here, as there is no filter. The depth shrinks faster
    // than the volume, so the tone grows purer as it rings; the constant 0.2 keeps a little
    // colour.
    double index = 1.8 * brightness * expDecay(t, 0.5) + 0.2;
    float v = float(std::sin(2 * kPi * carrier + index * std::sin(2 * kPi * modulator)));
    carrier += hz / kRate;
    modulator += 3.5 * hz / kRate;
    // Phases count in turns, so dropping whole turns leaves the sine unchanged and keeps precision
    // on long notes.
    carrier -= std::floor(carrier);
    modulator -= std::floor(modulator);
    float decay = expDecay(t, 1.6);
    // With a sustain level of 1 the envelope shapes just the attack and release; the ring itself
    // fades through `decay`.
    s[i] = v * decay * adsr(t, 0.003, 1.0, 1.0, gate, release);
  }
  return s;
}

}  // namespace

// The seed fixes the oscillators' start phases, so the same arguments give the same note. The
// sequencer passes a new seed for each note, which varies repeated ones.
Mono renderNote(Voice voice, double hz, double gateSeconds, float velocity, float brightness, uint64_t seed) {
  Rng rng(seed);
  Mono s;
  switch (voice) {
    case Voice::Bass: s = bass(hz, gateSeconds, brightness, rng); break;
    case Voice::Lead: s = lead(hz, gateSeconds, brightness, rng); break;
    case Voice::Pad: s = pad(hz, gateSeconds, brightness, rng); break;
    case Voice::Arp: s = arp(hz, gateSeconds, brightness, rng); break;
    case Voice::Bell: s = bell(hz, gateSeconds, brightness); break;
  }
  // Velocity is applied last and changes level only; it does not reach the bass's saturation or
  // the filters.
  for (float& v : s) v *= velocity;
  return s;
}

// The sequencer caches the result by drum, pitch and variant, so the output must depend on nothing
// else.
Mono renderDrum(Drum drum, int pitch, int variant) {
  // Sixteen seeds are set aside per drum: variant 2 of the snare, drum 1, gets 18. A variant of 16
  // or more would run into the next drum's seeds.
  Noise noise(Rng::named("drum", uint64_t(drum) * 16 + uint64_t(variant)));
  Svf f1, f2;
  Osc o1, o2;
  Mono s;
  switch (drum) {
    case Drum::Kick:
      s = render(0.45, [&](double t) {
        // The pitch drops from 155 Hz towards 45 Hz and is near 85 Hz after 35 ms.
        float body = o1.sine(45.0 + 110.0 * std::exp(-t / 0.035)) * attackDecay(t, 0.001, 0.40);
        float click = f1.highpass(noise.white(), 3000, 0.7) * attackDecay(t, 0.0005, 0.006);
        return body + 0.3f * click;
      });
      break;
    case Drum::Snare:
      s = render(0.30, [&](double t) {
        float tone = o1.sine(185) * attackDecay(t, 0.001, 0.08) * 0.5f + o2.sine(330) * attackDecay(t, 0.001, 0.05) * 0.3f;
        // One noise value feeds both filters, so their outputs stay related instead of adding as
        // two separate noises.
        float n = noise.white();
        float rattle = f1.bandpass(n, 3000, 0.6) * 0.7f + f2.highpass(n, 5000, 0.7) * 0.4f;
        return tone + rattle * attackDecay(t, 0.001, 0.18);
      });
      break;
    case Drum::Clap:
      s = render(0.30, [&](double t) {
        // Three hands slightly apart, then the room.
        float env = 0.0f;
        for (double at : {0.0, 0.011, 0.022}) env += attackDecay(t - at, 0.0005, 0.008);
        env += 0.6f * attackDecay(t - 0.025, 0.002, 0.12);
        return f1.bandpass(noise.white(), 1200, 1.2) * env * 1.5f;
      });
      break;
    case Drum::HatClosed:
      s = render(0.08, [&](double t) {
        float n = noise.white();
        return (f1.highpass(n, 7000, 0.7) + 0.5f * f2.bandpass(n, 10000, 1.5)) * attackDecay(t, 0.0008, 0.045);
      });
      break;
    case Drum::HatOpen:
      s = render(0.35, [&](double t) {
        float n = noise.white();
        return (f1.highpass(n, 6500, 0.7) + 0.5f * f2.bandpass(n, 9000, 1.2)) * attackDecay(t, 0.001, 0.25);
      });
      break;
    case Drum::Crash: {
      Resonator r1(3320, 1.0), r2(5110, 0.8);
      s = render(1.8, [&](double t) {
        float n = noise.white();
        float wash = f1.highpass(n, 4000, 0.7) + 0.02f * (r1.process(n) + r2.process(n));
        return wash * attackDecay(t, 0.002, 1.6);
      });
      break;
    }
    case Drum::Tom: {
      // A hit without a pitch carries 0 and falls back to note 45. The body starts at 1.6 times
      // the base pitch and settles onto it.
      double base = midiToHz(pitch > 0 ? pitch : 45);
      s = render(0.40, [&](double t) {
        float body = o1.sine(base * (1.0 + 0.6 * std::exp(-t / 0.04))) * attackDecay(t, 0.001, 0.32);
        return body + 0.15f * f1.bandpass(noise.white(), 1500, 1.0) * attackDecay(t, 0.001, 0.03);
      });
      break;
    }
  }
  return s;
}

}  // namespace kx::snd
