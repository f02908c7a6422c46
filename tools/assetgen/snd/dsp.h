// Building blocks of the sound generator: buffers, a seeded random source, band-limited
// oscillators, envelopes and filters. Everything is deterministic for a given seed.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kx::snd {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Mono = std::vector<float>;

struct Stereo {
  Mono left, right;
  explicit Stereo(size_t n = 0) : left(n, 0.0f), right(n, 0.0f) {}
  size_t size() const { return left.size(); }
};

inline size_t samplesFor(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }
inline double midiToHz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }
inline float dbToGain(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// xorshift64*: small, fast and identical on every platform (std distributions are not).
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {
    for (int i = 0; i < 4; ++i) next();
  }
  static Rng named(std::string_view name, uint64_t salt = 0);
  uint32_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
  }
  // [0, 1)
  float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
  float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
  float bipolar() { return uniform() * 2.0f - 1.0f; }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  bool chance(float p) { return uniform() < p; }

 private:
  uint64_t state_;
};

// Phase-accumulating oscillator; saw and square use polyBLEP so high notes do not alias.
class Osc {
 public:
  explicit Osc(double phase = 0.0) : phase_(phase) {}
  float sine(double hz) { return static_cast<float>(std::sin(2.0 * kPi * advance(hz))); }
  float triangle(double hz);
  float saw(double hz);
  float square(double hz, double width = 0.5);
  double phase() const { return phase_; }

 private:
  double advance(double hz) {
    double p = phase_;
    inc_ = hz / kRate;
    phase_ += inc_;
    phase_ -= std::floor(phase_);
    return p;
  }
  double phase_;
  double inc_ = 0.0;
};

// White and pink noise from one seeded source.
class Noise {
 public:
  explicit Noise(Rng rng) : rng_(rng) {}
  float white() { return rng_.bipolar(); }
  float pink();

 private:
  Rng rng_;
  float b_[7] = {};
};

// Topology-preserving state-variable filter: stable under fast cutoff modulation.
class Svf {
 public:
  void set(double cutoffHz, double q);
  void process(float x);
  float low() const { return low_; }
  float band() const { return band_; }
  float high() const { return high_; }
  float lowpass(float x, double hz, double q) { set(hz, q); process(x); return low_; }
  float bandpass(float x, double hz, double q) { set(hz, q); process(x); return band_; }
  float highpass(float x, double hz, double q) { set(hz, q); process(x); return high_; }

 private:
  double a1_ = 1, a2_ = 0, a3_ = 0, k_ = 1;
  double ic1_ = 0, ic2_ = 0;
  float low_ = 0, band_ = 0, high_ = 0;
  double lastHz_ = -1, lastQ_ = -1;
};

// A two-pole resonator used for struck modes (bells, metal, wood).
class Resonator {
 public:
  Resonator(double hz, double decaySeconds);
  float process(float x);

 private:
  double b1_, b2_, gain_;
  double y1_ = 0, y2_ = 0;
};

// One-pole DC blocker.
class DcBlock {
 public:
  float process(float x) {
    double y = x - x1_ + 0.9995 * y1_;
    x1_ = x;
    y1_ = y;
    return static_cast<float>(y);
  }

 private:
  double x1_ = 0, y1_ = 0;
};

// Envelopes as functions of time in seconds.
float expDecay(double t, double seconds);                 // 1 at 0, e^-5 (-43 dB) after `seconds`
float attackDecay(double t, double attack, double decay);  // smooth rise, exponential fall
float adsr(double t, double attack, double decay, double sustain, double gate, double release);
float smoothStep(double x);                                 // 0..1 with zero slope at both ends

// Raised-cosine fade of the first and last milliseconds so a sound starts and ends at rest.
void fadeEdges(Mono& s, double inMs, double outMs);

// Samples one function of time (seconds) over the given length.
template <class F>
Mono render(double seconds, F&& at) {
  Mono s(samplesFor(seconds));
  for (size_t i = 0; i < s.size(); ++i) s[i] = at(static_cast<double>(i) / kRate);
  return s;
}
void mixInto(Mono& dst, const Mono& src, size_t at, float gain = 1.0f);
float peakOf(const Mono& s);

}  // namespace kx::snd
