// What the CPU painter keeps with a bitmap: its premultiplied pixels and the draws of it it has
// resampled to reuse.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/painter_cpu_rows.h"

namespace kx {

// A draw of a picture sampled once at the frame's pixels, untinted, for a draw that comes back
// frame after frame at the same place, scale, turn and fraction of a pixel: it is then drawn texel
// for texel from these pixels. Until its second frame it is only a candidate (no pixels).
struct Resampled {
  double fx0, fy0, fx1, fy1, a, b, c, d, phaseX, phaseY;
  int w, h;
  uint64_t lastUsed = 0;
  uint64_t id = 0;  // unique over the process once it has pixels
  std::vector<uint32_t> pixels;
  std::vector<int32_t> rowSpans;

  bool matches(const CpuPainter::Command& q, double px, double py) const {
    // A 1/4096 of a pixel moves no sample weight (they are 8-bit).
    constexpr double kSame = 1.0 / 4096;
    return w == q.x1 - q.x0 && h == q.y1 - q.y0 && a == q.a && b == q.b && c == q.c && d == q.d && fx0 == q.fx0 &&
           fy0 == q.fy0 && fx1 == q.fx1 && fy1 == q.fy1 && std::abs(phaseX - px) < kSame &&
           std::abs(phaseY - py) < kSame;
  }
  size_t bytes() const { return pixels.size() * 4 + rowSpans.size() * 4; }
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

}  // namespace kx
