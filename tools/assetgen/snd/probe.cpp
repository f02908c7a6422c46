// kx_sndprobe: figures and pictures of .ogg files, to judge sounds without hearing them.
//
//   kx_sndprobe [--png sheet.png] [--from S --length S] file.ogg...
//
// --from and --length cut a stretch out of each file (seconds) before it is measured and drawn.
// Prints one line per file: length, peak, edges, seam, loudness, spectral centroid, attack and
// a ten-step envelope. The sheet shows each file's waveform over its spectrogram (log frequency,
// 40 Hz to 16 kHz) and, on the right, the last and first 20 ms joined at the loop point.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tools/assetgen/snd/probe_png.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Sound {
  std::string name;
  int rate = 0;
  std::vector<std::vector<float>> channels;
  std::vector<float> mono;  // channel average
};

// Reads the whole file into one float vector per channel. Returns false for a file that cannot be
// opened and, without a message, for one that holds no samples.
bool decode(const std::string& path, Sound& out) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) {
    kx::diag("kx_sndprobe: not an Ogg Vorbis file: " + path);
    return false;
  }
  vorbis_info* vi = ov_info(&vf, -1);
  out.rate = int(vi->rate);
  out.channels.assign(vi->channels, {});
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    long n = ov_read_float(&vf, &pcm, 4096, &section);
    // Zero means the end and a negative value an error; both stop the reading, and what was
    // decoded so far is kept.
    if (n <= 0) break;
    // The buffers belong to the library and hold only until the next read, so the samples are
    // copied at once.
    for (int c = 0; c < vi->channels; ++c) out.channels[c].insert(out.channels[c].end(), pcm[c], pcm[c] + n);
  }
  ov_clear(&vf);
  size_t frames = out.channels[0].size();
  out.mono.assign(frames, 0.0f);
  for (auto& ch : out.channels)
    for (size_t i = 0; i < frames; ++i) out.mono[i] += ch[i] / float(out.channels.size());
  // Without a slash the search gives npos, and adding 1 wraps to 0, so the whole path becomes the
  // name.
  out.name = path.substr(path.find_last_of('/') + 1);
  return frames > 0;
}

// In-place forward transform; the size must be a power of two. First it reorders the input by
// reversed index bits, then it merges blocks of doubling length.
void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    // Adds one to j with its bits mirrored: for n = 8, j runs 0, 4, 2, 6, 1 and so on. Swapping
    // only when i < j keeps a pair from being swapped back.
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> w(std::cos(2 * kPi / len), -std::sin(2 * kPi / len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> u(1);
      // u steps through the roots of unity for this block length, so each pair costs one complex
      // multiplication for its twiddle.
      for (size_t k = 0; k < len / 2; ++k, u *= w) {
        auto x = a[i + k], y = a[i + k + len / 2] * u;
        a[i + k] = x + y;
        a[i + k + len / 2] = x - y;
      }
    }
  }
}

// Magnitude spectrum of a Hann-windowed frame starting at `at` (zero beyond the end).
std::vector<double> spectrum(const std::vector<float>& s, size_t at, size_t n) {
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i) {
    double w = 0.5 - 0.5 * std::cos(2 * kPi * i / n);
    a[i] = at + i < s.size() ? w * s[at + i] : 0.0;
  }
  fft(a);
  // Real input has a mirrored spectrum, so the lower half is enough. Bin k lies at k * rate / n
  // Hz, and magnitudes are not scaled by n.
  std::vector<double> mag(n / 2);
  for (size_t i = 0; i < n / 2; ++i) mag[i] = std::abs(a[i]);
  return mag;
}

// For amplitudes, hence the factor 20; zero reads -180 dB.
double db(double v) { return 20.0 * std::log10(std::max(v, 1e-9)); }

double rmsOf(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  // An empty range gives 0, which happens in the ten-step envelope when a sound has fewer than ten
  // samples.
  return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

// Peak and edge figures look at every channel, while loudness, centroid, attack and envelope use
// the mono average, where opposite channels cancel.
void report(const Sound& s) {
  const auto& m = s.mono;
  const size_t n = m.size();
  float peak = 0;
  for (auto& ch : s.channels)
    for (float v : ch) peak = std::max(peak, std::fabs(v));
  float head = 0, tail = 0, seam = 0;
  for (auto& ch : s.channels) {
    for (size_t i = 0; i < std::min<size_t>(16, n); ++i) {
      head = std::max(head, std::fabs(ch[i]));
      tail = std::max(tail, std::fabs(ch[n - 1 - i]));
    }
    // The jump a loop would make from its last sample back to its first, taken from the worst
    // channel.
    seam = std::max(seam, std::fabs(ch[0] - ch[n - 1]));
  }
  const size_t window = s.rate / 10, hop = s.rate / 100;
  double loudest = 0;
  for (size_t at = 0; at < n; at += hop) {
    double sum = 0;
    for (size_t i = at; i < std::min(n, at + window); ++i) sum += double(m[i]) * m[i];
    // No weighting filter is applied, so this figure differs from the loudness the mixdown
    // matches. A window running past the end still divides by its full length.
    loudest = std::max(loudest, sum / window);
  }
  double weighted = 0, total = 0;
  for (size_t at = 0; at < n; at += 1024) {
    auto mag = spectrum(m, at, 2048);
    // Bin 0 is skipped so that a DC offset does not count. Each bin's frequency is weighted by its
    // power, and frames overlap by half.
    for (size_t k = 1; k < mag.size(); ++k) {
      double p = mag[k] * mag[k];
      weighted += p * k * s.rate / 2048.0;
      total += p;
    }
  }
  // Counts samples until the mono mix reaches half the channel peak; if it never does, the count
  // stops at the sound's length.
  size_t attack = 0;
  while (attack < n && std::fabs(m[attack]) < 0.5f * peak) ++attack;
  std::printf("%-20s %6.3fs ch%zu peak %5.3f head %.4f tail %.4f seam %.4f loud %6.1f dB rms %6.1f dB centroid %5.0f Hz attack %5.1f ms |",
              s.name.c_str(), double(n) / s.rate, s.channels.size(), peak, head, tail, seam, 10 * std::log10(std::max(loudest, 1e-12)),
              db(rmsOf(m, 0, n)), total > 0 ? weighted / total : 0.0, 1000.0 * attack / s.rate);
  // Neighbouring steps share their boundary, so no sample is lost to rounding: 25 samples split at
  // 0, 2, 5, 7, 10 and so on.
  for (int k = 0; k < 10; ++k) std::printf(" %4.0f", db(rmsOf(m, n * k / 10, n * (k + 1) / 10)));
  std::printf("\n");
}

void drawPanel(kx::snd::Canvas& c, int x0, int y0, int w, int h, const Sound& s) {
  const auto& m = s.mono;
  const size_t n = m.size();
  // A panel 752 wide leaves 626 columns for the waveform and spectrogram after the seam view and
  // its gap.
  const int wave = 48, seamW = 120, mainW = w - seamW - 6, labelH = 12;
  c.text(x0 + 2, y0 + 2, s.name, 2, 255, 220, 120);
  // Waveform, min and max per column.
  int mid = y0 + labelH + wave / 2;
  for (int x = 0; x < mainW; ++x) {
    // When there are fewer samples than columns, b is still a + 1, so each column shows one
    // sample.
    size_t a = n * x / mainW, b = std::max(a + 1, n * (x + 1) / mainW);
    // Starting both at 0 ties every bar to the centre line, even where the signal stays on one
    // side of it.
    float lo = 0, hi = 0;
    for (size_t i = a; i < b && i < n; ++i) lo = std::min(lo, m[i]), hi = std::max(hi, m[i]);
    c.vline(x0 + x, mid - int(hi * wave / 2), mid - int(lo * wave / 2), 120, 200, 255);
  }
  // Spectrogram.
  // Colours span the 70 dB below the panel's loudest bin.
  const int specTop = y0 + labelH + wave + 2, specH = h - labelH - wave - 4;
  // Levels are stored first because the colours need the loudest bin of the whole panel, known
  // only after the last column.
  std::vector<std::vector<double>> columns(mainW);
  double top = -200;
  for (int x = 0; x < mainW; ++x) {
    auto mag = spectrum(m, n * x / mainW, 2048);
    for (int y = 0; y < specH; ++y) {
      // Equal steps down the panel divide the frequency by equal ratios: the top is 16 kHz and
      // halfway down is 800 Hz.
      double f = 40.0 * std::pow(16000.0 / 40.0, 1.0 - double(y) / specH);
      // At low sample rates the upper rows lie beyond the spectrum and repeat the last bin.
      double level = db(mag[std::min(mag.size() - 1, size_t(f * 2048 / s.rate))]);
      columns[x].push_back(level);
      top = std::max(top, level);
    }
  }
  for (int x = 0; x < mainW; ++x) {
    for (int y = 0; y < specH; ++y) {
      double v = std::clamp((columns[x][y] - top + 70.0) / 70.0, 0.0, 1.0);
      // The ramp goes from dark blue at v = 0 to yellow at v = 1; red is full from 0.625 and green
      // begins at one third.
      c.set(x0 + x, specTop + y, uint8_t(255 * std::min(1.0, v * 1.6)), uint8_t(255 * std::max(0.0, v * 1.5 - 0.5)),
            uint8_t(255 * std::max(0.0, 0.6 - std::fabs(v - 0.3)) ));
    }
  }
  // The last 20 ms, then the first 20 ms, magnified.
  const size_t span = s.rate / 50;
  const int sx = x0 + mainW + 6, smid = y0 + h / 2;
  for (int x = 0; x < seamW; ++x) {
    // Runs from -span up to just below span. At 48 kHz the span is 960, so a column advances 16
    // samples and column 60 is the first sample of the sound.
    long i = long(x) * long(2 * span) / seamW - long(span);
    float v = i < 0 ? m[n + i] : m[std::min<size_t>(n - 1, size_t(i))];
    c.vline(sx + x, smid, smid - int(v * (h / 2 - 4)), 180, 255, 160);
  }
  // Marks the loop point; a step in the curve at this line is an audible seam candidate.
  c.vline(sx + seamW / 2, y0 + 4, y0 + h - 4, 255, 60, 60);
}

}  // namespace

// Arguments are handled in order, so --from and --length affect only the files named after them.
// The first file that fails to decode ends the run before a sheet is written.
int main(int argc, char** argv) {
  std::string png;
  double from = 0, length = 0;
  std::vector<Sound> sounds;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 < argc && (arg == "--png" || arg == "--from" || arg == "--length")) {
      std::string value = argv[++i];
      if (arg == "--png") png = value;
      else if (arg == "--from") from = std::atof(value.c_str());
      else length = std::atof(value.c_str());
      continue;
    }
    Sound s;
    if (!decode(arg, s)) return 1;
    // The cut depends on --length; --from alone leaves the file whole. A start at or past the end
    // skips the file, and a stretch too long is shortened to what remains.
    if (length > 0) {
      if (from * s.rate >= double(s.mono.size())) continue;
      size_t a = size_t(from * s.rate);
      size_t b = std::min(s.mono.size(), a + size_t(length * s.rate));
      for (auto& ch : s.channels) ch = std::vector<float>(ch.begin() + a, ch.begin() + b);
      s.mono = std::vector<float>(s.mono.begin() + a, s.mono.begin() + b);
    }
    report(s);
    sounds.push_back(std::move(s));
  }
  if (png.empty() || sounds.empty()) return 0;
  const int cols = 2, pw = 760, ph = 150;
  // Rounds up, so three sounds take two rows.
  const int rows = int(sounds.size() + cols - 1) / cols;
  kx::snd::Canvas canvas(cols * pw, rows * ph);
  for (size_t k = 0; k < sounds.size(); ++k)
    drawPanel(canvas, int(k % cols) * pw + 4, int(k / cols) * ph + 4, pw - 8, ph - 8, sounds[k]);
  return canvas.savePng(png) ? 0 : 1;
}
