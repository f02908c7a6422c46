// Sounds of the well: moves, landings, drops, clearings, explosions, the alarm and the UFO.
#include <algorithm>

#include "tools/assetgen/snd/effects.h"

namespace kx::snd {

Mono makeBrickMove() {
  // Softer and lower than the dial's tick: it sounds at every step of a brick.
  Noise noise(Rng::named("brick_move"));
  Svf soft;
  Resonator a(1400, 0.022), b(700, 0.030);
  return render(0.05, [&](double t) {
    float scratch = t < 0.001 ? soft.lowpass(noise.white(), 5000, 0.7) : 0.0f;
    return 0.6f * a.process(scratch) + 0.7f * b.process(scratch);
  });
}

Mono makeBrickTurn() {
  // A quick rising "fwip" with a light tick at its head.
  Noise noise(Rng::named("brick_turn"));
  Svf air;
  Osc tone;
  return render(0.12, [&](double t) {
    double hz = 520.0 * std::pow(1400.0 / 520.0, smoothStep(t / 0.07));
    float body = tone.triangle(hz) * attackDecay(t, 0.003, 0.10);
    float tick = air.highpass(noise.white(), 4000, 0.7) * attackDecay(t, 0.0005, 0.015);
    return body * 0.8f + tick * 0.5f;
  });
}

Mono makeBrickSet() {
  // A landing thud: a falling sub sine, a dull knock and a puff of low noise.
  Noise noise(Rng::named("brick_set"));
  Svf puff;
  Osc sub;
  Resonator knockLow(420, 0.08), knockHigh(980, 0.05);
  return render(0.35, [&](double t) {
    double hz = 55.0 + 105.0 * std::exp(-t / 0.02);
    float thud = sub.sine(hz) * attackDecay(t, 0.002, 0.30);
    float n = noise.white();
    float dust = puff.lowpass(n, 800, 0.7) * attackDecay(t, 0.001, 0.06);
    float hit = t < 0.002 ? n : 0.0f;
    float knock = knockLow.process(hit) * 0.5f + knockHigh.process(hit) * 0.25f;
    return thud + dust * 0.8f + knock;
  });
}

Mono makeBrickDrop() {
  // A whoosh that falls in pitch and ends in an impact.
  Noise noise(Rng::named("brick_drop"));
  Svf band, puff;
  Osc sub;
  const double impact = 0.22;
  return render(0.50, [&](double t) {
    float n = noise.white();
    float whoosh = 0.0f;
    if (t < impact + 0.05) {
      double hz = 4000.0 * std::pow(300.0 / 4000.0, std::min(1.0, t / impact));
      float env = t < impact ? smoothStep(t / impact) : expDecay(t - impact, 0.05);
      whoosh = band.bandpass(n, hz, 1.6) * env * 1.5f;
    }
    double u = t - impact;
    float boom = 0.0f;
    if (u >= 0) {
      boom = sub.sine(45.0 + 75.0 * std::exp(-u / 0.03)) * attackDecay(u, 0.002, 0.26);
      boom += puff.lowpass(n, 600, 0.7) * attackDecay(u, 0.001, 0.08) * 0.7f;
    }
    return whoosh + boom;
  });
}

Mono makeLineDrop() {
  // A row bursts: a falling laser zap, a splash of hiss and glassy sparkles.
  Rng rng = Rng::named("line_drop");
  Noise noise(Rng::named("line_drop", 1));
  Osc zap;
  Svf zapTone, hiss;
  Mono out = render(0.9, [&](double t) {
    double hz = 200.0 + 1600.0 * std::exp(-t / 0.08);
    float laser = zapTone.lowpass(zap.square(hz, 0.3), 4000, 1.2) * attackDecay(t, 0.002, 0.30);
    float splash = hiss.highpass(noise.white(), 2000, 0.7) * attackDecay(t, 0.001, 0.22);
    return laser * 0.5f + splash * 0.6f;
  });
  for (int k = 0; k < 7; ++k) {
    double hz = rng.range(2200, 6000);
    double decay = rng.range(0.25, 0.45);
    Osc a, b;
    Mono sparkle = render(decay, [&](double t) {
      return attackDecay(t, 0.001, decay) * (a.sine(hz) + 0.3f * b.sine(hz * 2.76));
    });
    mixInto(out, sparkle, samplesFor(0.03 + 0.045 * k), 0.22f);
  }
  return out;
}

Mono makeLineAutoRemove() {
  // The UFO's beam: a buzzing laser that falls, over a low hum.
  Osc carrier, vibrato, hum;
  Svf tone;
  return render(0.80, [&](double t) {
    double hz = (110.0 + 1100.0 * std::exp(-t / 0.15)) * (1.0 + 0.04 * vibrato.sine(32));
    float beam = tone.bandpass(carrier.saw(hz), hz * 1.5, 1.2) * attackDecay(t, 0.004, 0.70);
    float low = hum.sine(82) * adsr(t, 0.02, 0.3, 0.6, 0.55, 0.22);
    return beam * 1.2f + low * 0.5f;
  });
}

Mono makeExplosion() {
  // Noise through a closing low-pass, crackle on top, a sub thump below.
  Rng rng = Rng::named("explode1");
  Noise noise(Rng::named("explode1", 1));
  Svf body, crackleTone;
  Osc sub;
  return render(1.0, [&](double t) {
    double hz = 200.0 + 5800.0 * std::exp(-t / 0.12);
    float n = noise.white();
    float blast = body.lowpass(n, hz, 0.9) * attackDecay(t, 0.003, 0.90);
    float crack = rng.chance(float(0.02 * std::exp(-t / 0.3))) ? rng.bipolar() : 0.0f;
    float crackle = crackleTone.bandpass(crack, 2500, 2.0) * 2.0f;
    float thump = sub.sine(30.0 + 40.0 * std::exp(-t / 0.05)) * attackDecay(t, 0.002, 0.40);
    return blast * 1.2f + crackle + thump;
  });
}

Mono makeAlarm() {
  // Two urgent rising whoops, buzzy and tremolo-shaken.
  Osc saw, sq, trem;
  Svf tone;
  return render(0.90, [&](double t) {
    double local = std::fmod(t, 0.42);
    double hz = 600.0 * std::pow(1100.0 / 600.0, local / 0.36);
    float env = local < 0.36 ? adsr(local, 0.01, 0.2, 0.9, 0.30, 0.06) : 0.0f;
    if (t > 0.84) env = 0.0f;
    float v = tone.lowpass(saw.saw(hz) * 0.6f + sq.square(hz * 0.5) * 0.4f, 3000, 1.0);
    return v * env * (0.75f + 0.25f * trem.sine(24));
  });
}

Mono makeClack(int variant) {
  // A struck wood block: three inharmonic modes excited by a tiny burst.
  const double base[] = {800, 1150, 560};
  double f = base[std::clamp(variant, 1, 3) - 1];
  Noise noise(Rng::named("clack", variant));
  Resonator m1(f, 0.06), m2(f * 2.57, 0.035), m3(f * 4.21, 0.02);
  return render(0.18, [&](double t) {
    float hit = t < 0.0012 ? noise.white() : 0.0f;
    return m1.process(hit) + 0.5f * m2.process(hit) + 0.3f * m3.process(hit);
  });
}

Mono makeUfoLoop() {
  // Every frequency is a multiple of 0.5 Hz, so 2 s hold whole cycles of each and the loop is
  // exact. Phases are computed from the sample index, not accumulated, to keep them exact too.
  const size_t n = samplesFor(2.0);
  Mono s(n);
  auto cycle = [](double hz, double t) { return 2.0 * kPi * (hz * t - std::floor(hz * t)); };
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    double wobble = std::sin(cycle(4.0, t));
    double swell = 0.6 + 0.4 * std::sin(cycle(0.5, t));
    double hum = std::sin(cycle(110.0, t) + 0.8 * wobble);
    // Frequency modulation: 880 Hz swinging by +-160 Hz four times a second.
    double whine = std::sin(cycle(880.0, t) + 40.0 * wobble);
    double shimmer = std::sin(cycle(1320.0, t) + 60.0 * std::sin(cycle(4.0, t) + 1.0) - 60.0 * std::sin(1.0));
    s[i] = static_cast<float>(0.5 * hum + 0.35 * whine * swell + 0.12 * shimmer * (1.0 - swell + 0.2));
  }
  return s;
}

}  // namespace kx::snd
