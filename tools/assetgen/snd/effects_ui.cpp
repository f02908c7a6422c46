// Interface sounds: clicks, blips, two-note signals and whooshes.
#include <algorithm>

#include "tools/assetgen/snd/effects.h"

namespace kx::snd {

Mono withEcho(Mono dry, double delaySeconds, float feedback, float wet, double tailSeconds) {
  size_t length = dry.size();
  dry.resize(length + samplesFor(tailSeconds), 0.0f);
  const size_t d = std::max<size_t>(1, samplesFor(delaySeconds));
  Mono line(dry.size(), 0.0f);
  for (size_t i = 0; i < dry.size(); ++i) {
    float in = i < length ? dry[i] : 0.0f;
    float echo = i >= d ? line[i - d] : 0.0f;
    line[i] = in + feedback * echo;
    dry[i] += wet * echo;
  }
  return dry;
}

Mono makeTick() {
  // A clock tick: a 1.5 ms scratch rings three small wooden modes.
  Noise noise(Rng::named("tick"));
  Resonator high(2400, 0.030), higher(3850, 0.020), body(1250, 0.040);
  return render(0.07, [&](double t) {
    float scratch = t < 0.0015 ? noise.white() * float(1.0 - t / 0.0015) : 0.0f;
    return 0.6f * high.process(scratch) + 0.3f * higher.process(scratch) + 0.4f * body.process(scratch);
  });
}

Mono makePress() {
  // A crisp key click: bright noise snap over a short sine body.
  Noise noise(Rng::named("press"));
  Svf hiss;
  Resonator snap(1900, 0.030);
  Osc body;
  return render(0.08, [&](double t) {
    float burst = t < 0.003 ? noise.white() * float(1.0 - t / 0.003) : 0.0f;
    float click = hiss.highpass(burst, 3000, 0.7) * 0.8f + snap.process(burst) * 0.7f;
    float thump = body.sine(950 - 300 * t / 0.08) * attackDecay(t, 0.001, 0.045) * 0.5f;
    return click + thump;
  });
}

Mono makeHover() {
  // A soft glassy blip for the volume slider.
  Osc a, b;
  return render(0.10, [&](double t) {
    float env = attackDecay(t, 0.005, 0.09);
    return env * (a.sine(1320) + 0.25f * b.sine(2640));
  });
}

namespace {
// A rounded synth note: filtered square plus a sine an octave up.
Mono twoTone(double firstHz, double secondHz, double split, double total) {
  Osc sq, sine;
  Svf tone;
  return render(total, [&](double t) {
    bool second = t >= split;
    double hz = second ? secondHz : firstHz;
    double local = second ? t - split : t;
    double len = second ? total - split : split;
    float env = adsr(local, 0.006, 0.08, 0.5, len - 0.06, 0.05);
    float v = tone.lowpass(sq.square(hz, 0.5), 2600, 0.8) * 0.6f + sine.sine(2 * hz) * 0.3f;
    return v * env;
  });
}
}  // namespace

Mono makePause() { return twoTone(midiToHz(88), midiToHz(81), 0.13, 0.40); }
Mono makeResume() { return twoTone(midiToHz(81), midiToHz(88), 0.13, 0.40); }

Mono makeTimeOut() {
  // A falling "bloop": the chance of a time bonus has gone.
  Osc tri, sub;
  return render(0.55, [&](double t) {
    double hz = 660.0 * std::pow(440.0 / 660.0, smoothStep(t / 0.30));
    float env = adsr(t, 0.008, 0.15, 0.6, 0.40, 0.14);
    return env * (tri.triangle(hz) * 0.8f + sub.sine(hz / 2) * 0.4f);
  });
}

Mono makeBuzz() {
  // An error buzzer: two detuned low squares beating against each other.
  Osc a, b;
  Svf tone;
  return render(0.45, [&](double t) {
    float env = adsr(t, 0.006, 0.1, 0.8, 0.36, 0.08);
    return env * tone.lowpass(a.square(98) + b.square(104), 1800, 0.9) * 0.5f;
  });
}

Mono makeNewBrick() {
  // A bubbly pop as the next brick appears in the preview.
  Osc a, b;
  return render(0.15, [&](double t) {
    double hz = 300.0 + 600.0 * smoothStep(t / 0.045);
    float env = attackDecay(t, 0.002, 0.13);
    return env * (a.sine(hz) + 0.3f * b.sine(2 * hz));
  });
}

Mono makeRandomBrick() {
  // Eight random pentatonic blips, like dice rolling through the bricks.
  Rng rng = Rng::named("random_brick");
  const int scale[] = {0, 2, 4, 7, 9};
  Mono out(samplesFor(0.6), 0.0f);
  for (int k = 0; k < 8; ++k) {
    double hz = midiToHz(72 + scale[rng.below(5)] + 12 * rng.below(2));
    Osc a, b;
    Mono blip = render(0.15, [&](double t) {
      return attackDecay(t, 0.002, 0.12) * (a.sine(hz) * 0.7f + b.triangle(hz * 2) * 0.3f);
    });
    mixInto(out, blip, samplesFor(0.05 * k), 0.5f + 0.5f * k / 7.0f);
  }
  return out;
}

Mono makeWhoosh(int variant) {
  // Air through a band-pass that sweeps; the shape of the sweep tells the four apart.
  Noise noise(Rng::named("woosh", variant));
  Svf band, body;
  struct Shape {
    double seconds, fromHz, toHz, peakAt, q;
  };
  const Shape shapes[] = {
      {0.80, 400, 5000, 0.55, 1.4},  // light rings, white fade: airy and rising
      {0.55, 2600, 600, 0.70, 1.8},  // slide-in: arrives and settles
      {0.45, 700, 3600, 0.25, 1.8},  // slide-out: leaves and rises away
      {1.30, 180, 3200, 0.45, 1.1},  // explosive line drop: a big swell with a rumble
  };
  const Shape& s = shapes[std::clamp(variant, 1, 4) - 1];
  Osc rumble;
  return render(s.seconds, [&](double t) {
    double x = t / s.seconds;
    double hz = s.fromHz * std::pow(s.toHz / s.fromHz, x);
    // Swell up to the peak, then fall away.
    float env = x < s.peakAt ? smoothStep(x / s.peakAt) : float(std::pow(1.0 - smoothStep((x - s.peakAt) / (1.0 - s.peakAt)), 1.5));
    float n = noise.pink() * 2.0f;
    float v = band.bandpass(n, hz, s.q) + 0.3f * body.bandpass(n, hz * 2.1, 3.0);
    if (variant == 4) v += 0.8f * rumble.sine(48 + 20 * x) * (0.6f + 0.4f * noise.white());
    return env * v;
  });
}

}  // namespace kx::snd
