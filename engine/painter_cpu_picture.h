// What the CPU painter keeps with a bitmap: its premultiplied pixels and the draws of it it has
// resampled to reuse.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/painter_cpu_rows.h"

namespace kx {

// A picture sampled once at the frame's pixels, untinted, for draws of it at the same scale, turn
// and fraction of a pixel (the same draw in the next frames, or the other tiles of a tiled layer):
// they are then drawn texel for texel from these pixels. Until a second such draw it is only a
// candidate (no pixels). For a straight draw it holds the whole of its source rectangle, also
// where the frame's edge cuts the draw off, and serves the draws of parts of it too (see
// servesStraight); w × h is the size of what it holds.
struct Resampled {
  // A 1/4096 of a pixel moves no sample weight (they are 8-bit).
  static constexpr double kSame = 1.0 / 4096;
  double fx0, fy0, fx1, fy1, a, b, c, d, phaseX, phaseY;  // the phase: the source point at its first pixel
  int w, h;
  int ox, oy;  // a straight draw's: where its pixels start in the box of its whole source rectangle
  uint64_t lastUsed = 0;   // the last frame that drew it
  int64_t seenPixels = 0;  // the pixels of the draws it held in that frame
  bool cameBack = false;   // and whether one held in the frame before
  uint64_t id = 0;         // unique over the process once it has pixels
  std::vector<uint32_t> pixels;
  std::vector<int32_t> rowSpans;

  // Whether turned draw q, whose first pixel samples the source at (px, py), is the turned draw
  // held. A scale that differs in its last bits (the same picture placed at another offset) moves
  // no weight either: the positions it gives across the box differ by less than kSame.
  bool matches(const CpuPainter::Command& q, double px, double py) const {
    const auto same = [&](double u, double v, double across) { return std::abs(u - v) * across < kSame; };
    return (b != 0 || c != 0) && w == q.x1 - q.x0 && h == q.y1 - q.y0 && same(a, q.a, w) && same(b, q.b, w) &&
           same(c, q.c, h) && same(d, q.d, h) && fx0 == q.fx0 && fy0 == q.fy0 && fx1 == q.fx1 &&
           fy1 == q.fy1 && std::abs(phaseX - px) < kSame && std::abs(phaseY - py) < kSame;
  }
  size_t bytes() const { return pixels.size() * 4 + rowSpans.size() * 4; }
  // A candidate held a draw of `pixels` in frame `frame`.
  void sight(uint64_t frame, int64_t pixels) {
    if (lastUsed != frame) {
      cameBack = lastUsed + 1 == frame;
      lastUsed = frame;
      seenPixels = 0;
    }
    seenPixels += pixels;
  }
  // Whether it is worth its pixels in frame `frame`: a draw held in the last frame too comes back
  // in the next ones; else the draws held in this one must cover half as many pixels again as
  // resampling it samples (less, and it costs about what drawing them would).
  bool wanted(uint64_t frame) const {
    return lastUsed == frame && (cameBack || 2 * seenPixels >= 3 * int64_t(w) * h);
  }
};

// A bitmap's pixels premultiplied (a copy, unless the bitmap is opaque and so already is), with
// each row's span of visible texels and its resampled draws; kept in the bitmap's backend slot, so
// that it goes with the bitmap.
struct CpuPainter::Picture {
  std::vector<uint32_t> copy;
  const uint32_t* pixels = nullptr;
  int pitch = 0;
  std::vector<int32_t> rowSpans;  // first and end of the visible texels, per row
  std::vector<Resampled> resampled;
};

// The stretches of each row of a picture that are not transparent, gaps shorter than kMinGap kept
// inside them: row y's are the pairs (first, end) from pairs[2 * at[y]] to pairs[2 * at[y + 1]].
struct VisibleRuns {
  static constexpr int kMinGap = 16;
  // The row kernels' groups (eight pixels at most) may reach past a stretch's end, never into the next.
  static_assert(kMinGap >= 8);
  std::vector<int32_t> at, pairs;
  size_t bytes() const { return (at.size() + pairs.size()) * 4; }
};
// Each row's visible stretches into runs, and its first and end visible texel into rowSpans (two
// per row, as findRowSpans gives them).
void findVisibleRuns(const uint32_t* pixels, int w, int h, VisibleRuns& runs, int32_t* rowSpans);

// A run of draws that came back unchanged, painted into a picture of its own (see
// painter_cpu_flatten.cpp).
struct CpuPainter::Flattened {
  uint64_t key = 0;  // the run's draws, in order
  uint64_t id = 0;   // unique over the process
  uint64_t lastUsed = 0;
  int x0 = 0, y0 = 0, w = 0, h = 0;
  uint64_t memberPixels = 0;  // the pixels its draws cover, each as often as it is drawn on
  std::vector<uint32_t> pixels;  // premultiplied, transparent where the run draws nothing
  std::vector<int32_t> rowSpans;
  VisibleRuns runs;
  size_t bytes() const { return pixels.size() * 4 + rowSpans.size() * 4 + runs.bytes(); }
};

// Hashing what draws are made of (FNV-1a over 64-bit words).
constexpr uint64_t kHashStart = 0xCBF29CE484222325ull;
inline uint64_t hashMix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }
inline uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Each row's first and end pixel that is not transparent, into rowSpans (two per row).
void findRowSpans(const uint32_t* pixels, int w, int h, int32_t* rowSpans);

// The draw made to take its pixels from a picture of w × h that starts at the frame's pixel
// (x0, y0) and whose pixels are k of the frame's wide.
void drawFrom(CpuPainter::Command& c, const uint32_t* pixels, const int32_t* rowSpans, int w, int h, int k, int x0,
              int y0);

}  // namespace kx
