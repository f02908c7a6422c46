/*
 * Brings finished sounds to a common loudness and rounds off their peaks. Effects and music take
 * the same path: measure through a weighting filter pair, derive one gain, cap it by the peak,
 * then pass each sample through the soft limiter. Measuring comes before limiting, so heavily
 * limited material ends somewhat below its target. Effects also lose their DC offset first and get
 * faded edges last.
 */
#include "tools/assetgen/snd/mixdown.h"

#include <algorithm>

namespace kx::snd {

namespace {

// Second-order filter whose coefficients are already divided by a0. The builders fill the first
// five members by position, so their order matters; the history starts at zero, and one instance
// must serve one signal only.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  float process(float x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return static_cast<float>(y);
  }
};

Biquad highShelf(double hz, double db) {
  // This is the square root of the linear gain: for 4 dB it is about 1.26, and the top of the band
  // is lifted by its square, about 1.58. Low frequencies pass at gain 1.
  double a = std::pow(10.0, db / 40.0);
  double w = 2.0 * kPi * hz / kRate;
  double cw = std::cos(w), alpha = std::sin(w) / 2.0 * std::sqrt(2.0);
  double sa = 2.0 * std::sqrt(a) * alpha;
  double a0 = (a + 1) - (a - 1) * cw + sa;
  return {a * ((a + 1) + (a - 1) * cw + sa) / a0, -2 * a * ((a - 1) + (a + 1) * cw) / a0,
          a * ((a + 1) + (a - 1) * cw - sa) / a0, 2 * ((a - 1) - (a + 1) * cw) / a0,
          ((a + 1) - (a - 1) * cw - sa) / a0};
}

Biquad highPass(double hz) {
  double w = 2.0 * kPi * hz / kRate;
  double cw = std::cos(w), alpha = std::sin(w) / (2.0 * 0.5);
  double a0 = 1 + alpha;
  return {(1 + cw) / 2 / a0, -(1 + cw) / a0, (1 + cw) / 2 / a0, -2 * cw / a0, (1 - alpha) / a0};
}

Mono weighted(const Mono& s) {
  Biquad shelf = highShelf(1500.0, 4.0);
  Biquad cut = highPass(60.0);
  Mono w(s.size());
  for (size_t i = 0; i < s.size(); ++i) w[i] = cut.process(shelf.process(s[i]));
  return w;
}

// The floor makes silence, or an empty sound, read -120 dB instead of minus infinity.
double toDb(double meanSquare) { return 10.0 * std::log10(std::max(meanSquare, 1e-12)); }

}  // namespace

double momentaryLoudnessDb(const Mono& s) {
  Mono w = weighted(s);
  const size_t window = samplesFor(0.1), hop = samplesFor(0.01);
  // Running sum of squares; windows past the end count silence, so short clicks read quieter.
  std::vector<double> sum(w.size() + 1, 0.0);
  for (size_t i = 0; i < w.size(); ++i) sum[i + 1] = sum[i] + double(w[i]) * w[i];
  double best = 0.0;
  for (size_t start = 0; start < w.size(); start += hop) {
    size_t end = std::min(w.size(), start + window);
    // Dividing by the full window even at the end is what quiets clicks: 20 ms at a mean square of
    // 0.1 averages to 0.02, so -17 dB instead of -10.
    best = std::max(best, (sum[end] - sum[start]) / window);
  }
  return toDb(best);
}

double integratedLoudnessDb(const Stereo& s) {
  double total = 0.0;
  for (const Mono* ch : {&s.left, &s.right}) {
    Mono w = weighted(*ch);
    for (float v : w) total += double(v) * v;
  }
  // Averages over the samples of both channels, so a signal on one side alone reads 3 dB lower
  // than on both.
  return toDb(total / std::max<size_t>(1, 2 * s.size()));
}

float softLimit(float x, float ceiling) {
  const float knee = 0.7f * ceiling;
  float a = std::fabs(x);
  if (a <= knee) return x;
  // The curve leaves the knee with slope 1, so the join is smooth. With the ceiling at 0.89 the
  // knee is 0.623, and an input of 1.0 comes out near 0.86.
  float over = knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee));
  return x < 0 ? -over : over;
}

void finishEffect(Mono& s, double trimDb, double fadeOutMs) {
  DcBlock dc;
  for (float& v : s) v = dc.process(v);
  double gainDb = kEffectLoudnessDb + trimDb - momentaryLoudnessDb(s);
  float gain = dbToGain(gainDb);
  // Let the knee shave at most 6 dB off the peaks; beyond that, turn the whole sound down.
  float peak = peakOf(s);
  // A peak of 0.8 with a wanted gain of 3.16 would reach 2.53, above 1.78, so the gain becomes
  // 2.225. Silence has a peak of 0 and never gets to the division.
  if (peak * gain > 2.0f * kCeiling) gain = 2.0f * kCeiling / peak;
  for (float& v : s) v = softLimit(v * gain);
  fadeEdges(s, 2.0, fadeOutMs);
}

void finishMusic(Stereo& s) {
  // One gain for both channels keeps the stereo balance.
  float gain = dbToGain(kMusicLoudnessDb - integratedLoudnessDb(s));
  float peak = std::max(peakOf(s.left), peakOf(s.right));
  if (peak * gain > 2.0f * kCeiling) gain = 2.0f * kCeiling / peak;
  for (Mono* ch : {&s.left, &s.right})
    for (float& v : *ch) v = softLimit(v * gain);
}

}  // namespace kx::snd
