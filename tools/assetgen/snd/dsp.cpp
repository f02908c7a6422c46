/*
 * Supplies the sample-by-sample generators and filters, the envelopes and the buffer helpers that
 * the sound recipes combine. Oscillators, noise, filters and resonators carry state from one
 * sample to the next, so an object serves one voice and is called once per sample, in time order.
 * Envelopes keep no state and depend only on their arguments. Saw and square correct their edges
 * with inc_, so advance() has to run before polyBlep().
 */
#include "tools/assetgen/snd/dsp.h"

#include <algorithm>

namespace kx::snd {

Rng Rng::named(std::string_view name, uint64_t salt) {
  // FNV-1a of the name, so every sound has its own fixed seed.
  uint64_t h = 1469598103934665603ull ^ salt;
  for (unsigned char c : name) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return Rng(h);
}

namespace {
// Correction of the step at a phase wrap, spread over one sample either side.
double polyBlep(double t, double dt) {
  if (dt <= 0.0) return 0.0;
  // Just after the wrap, t / dt runs from 0 to 1 and the result from -1 to 0. A saw at t = 0 has
  // the raw value -1; taking away -1 gives 0, the midpoint of its jump.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}
}  // namespace

float Osc::triangle(double hz) {
  double p = advance(hz) + 0.25;
  p -= std::floor(p);
  return static_cast<float>(1.0 - 4.0 * std::fabs(p - 0.5));
}

float Osc::saw(double hz) {
  double p = advance(hz);
  return static_cast<float>(2.0 * p - 1.0 - polyBlep(p, inc_));
}

float Osc::square(double hz, double width) {
  double p = advance(hz);
  double v = p < width ? 1.0 : -1.0;
  // q is the phase counted from the falling edge: at p = width it wraps to 0, so one correction
  // serves both edges, added for the rise and subtracted for the fall.
  double q = p + 1.0 - width;
  q -= std::floor(q);
  v += polyBlep(p, inc_) - polyBlep(q, inc_);
  return static_cast<float>(v);
}

float Noise::pink() {
  // Paul Kellet's filter: within 0.05 dB of -3 dB/octave over the audible band.
  float w = white();
  b_[0] = 0.99886f * b_[0] + w * 0.0555179f;
  b_[1] = 0.99332f * b_[1] + w * 0.0750759f;
  b_[2] = 0.96900f * b_[2] + w * 0.1538520f;
  b_[3] = 0.86650f * b_[3] + w * 0.3104856f;
  b_[4] = 0.55000f * b_[4] + w * 0.5329522f;
  b_[5] = -0.7616f * b_[5] - w * 0.0168980f;
  float p = b_[0] + b_[1] + b_[2] + b_[3] + b_[4] + b_[5] + b_[6] + w * 0.5362f;
  // Stored after the sum, so this white sample enters the output one call later.
  b_[6] = w * 0.115926f;
  return p * 0.11f;
}

void Svf::set(double cutoffHz, double q) {
  if (cutoffHz == lastHz_ && q == lastQ_) return;
  lastHz_ = cutoffHz;
  lastQ_ = q;
  // tan() grows without bound towards half the sample rate; the upper limit, 19845 Hz, keeps g
  // finite.
  double hz = std::clamp(cutoffHz, 10.0, 0.45 * kRate);
  double g = std::tan(kPi * hz / kRate);
  k_ = 1.0 / std::max(q, 0.05);
  a1_ = 1.0 / (1.0 + g * (g + k_));
  a2_ = g * a1_;
  a3_ = g * a2_;
}

void Svf::process(float x) {
  double v3 = x - ic2_;
  double v1 = a1_ * ic1_ + a2_ * v3;
  double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  low_ = static_cast<float>(v2);
  band_ = static_cast<float>(v1);
  high_ = static_cast<float>(x - k_ * v1 - v2);
}

Resonator::Resonator(double hz, double decaySeconds) {
  double w = 2.0 * kPi * std::min(hz, 0.45 * kRate) / kRate;
  // The pole radius makes the ringing fall to e^-5 after decaySeconds, the same meaning of decay
  // as in expDecay().
  double r = std::exp(-5.0 / (std::max(decaySeconds, 0.001) * kRate));
  b1_ = 2.0 * r * std::cos(w);
  b2_ = -r * r;
  // Unit-amplitude ringing for a unit impulse.
  gain_ = std::sin(w);
}

float Resonator::process(float x) {
  double y = gain_ * x + b1_ * y1_ + b2_ * y2_;
  y2_ = y1_;
  y1_ = y;
  return static_cast<float>(y);
}

float smoothStep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return static_cast<float>(x * x * (3.0 - 2.0 * x));
}

float expDecay(double t, double seconds) {
  if (t < 0.0) return 0.0f;
  return static_cast<float>(std::exp(-5.0 * t / seconds));
}

float attackDecay(double t, double attack, double decay) {
  if (t < 0.0) return 0.0f;
  if (t < attack) return smoothStep(t / attack);
  return expDecay(t - attack, decay);
}

float adsr(double t, double attack, double decay, double sustain, double gate, double release) {
  auto held = [&](double u) -> double {
    if (u < attack) return smoothStep(u / attack);
    return sustain + (1.0 - sustain) * std::exp(-5.0 * (u - attack) / decay);
  };
  if (t < 0.0) return 0.0f;
  if (t < gate) return static_cast<float>(held(t));
  // The release scales the level held at the gate, so a gate that closes during the attack still
  // joins without a jump.
  double x = (t - gate) / release;
  if (x >= 1.0) return 0.0f;
  // Cubic release reaches zero with zero slope: no click when the voice ends.
  double rest = 1.0 - x;
  return static_cast<float>(held(gate) * rest * rest * rest);
}

void fadeEdges(Mono& s, double inMs, double outMs) {
  size_t n = s.size();
  size_t in = std::min(n, samplesFor(inMs / 1000.0));
  size_t out = std::min(n, samplesFor(outMs / 1000.0));
  for (size_t i = 0; i < in; ++i) s[i] *= 0.5f - 0.5f * static_cast<float>(std::cos(kPi * i / in));
  for (size_t i = 0; i < out; ++i) {
    float g = 0.5f - 0.5f * static_cast<float>(std::cos(kPi * i / out));
    s[n - 1 - i] *= g;
  }
}

void mixInto(Mono& dst, const Mono& src, size_t at, float gain) {
  if (at >= dst.size()) return;
  // Whatever would run past the end of dst is dropped; dst never grows.
  size_t n = std::min(src.size(), dst.size() - at);
  for (size_t i = 0; i < n; ++i) dst[at + i] += gain * src[i];
}

float peakOf(const Mono& s) {
  float p = 0.0f;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

}  // namespace kx::snd
