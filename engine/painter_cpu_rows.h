// The CPU painter's recorded draw and the code that carries one out over a band of frame rows.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/bitmap.h"
#include "engine/painter_cpu.h"
#include "engine/types.h"

namespace kx {

struct CpuPainter::Command {
  const Bitmap* bitmap = nullptr;
  uint64_t version = 0;           // the bitmap's, when drawn
  uint64_t resampled = 0;         // which resampled pixels src points to (0: the bitmap's own)
  const uint32_t* src = nullptr;  // premultiplied pixels
  int pitch = 0;
  // Frame pixel position → source pixel position.
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  double fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;  // source rectangle, exact
  int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;      // source pixels that may be read
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;          // frame pixels that may be touched
  uint32_t fa = 256, fr = 256, fg = 256, fb = 256;  // premultiplied tint factors
  uint32_t solid = 0;                               // premultiplied colour of a solid quad
  BlendMode blend = BlendMode::normal;
  bool bilinear = false;
  bool copy = false;     // an opaque picture copied pixel for pixel
  bool opaque = false;   // every pixel it draws is opaque and replaces what lies below (normal blend)
  bool straight = false;  // neither turned nor sheared: x0..x1, y0..y1 are exactly the pixels covered
  // Per source row, the texels [first, end) outside which the row is wholly transparent (premultiplied
  // zero); nullptr for a solid quad.
  const int32_t* rowSpans = nullptr;
  // Where the picture has them (a flattened run of draws), each row's visible stretches within its
  // span, which a draw straight across its texels takes one by one: row y's are the pairs (first,
  // end) from runPairs[2 * runAt[y]] to runPairs[2 * runAt[y + 1]] (see VisibleRuns).
  const int32_t* runAt = nullptr;
  const int32_t* runPairs = nullptr;
  // A solid box in a frame scaled from content units, whose edges fall between pixels: the frame
  // column and row of each edge it covers only part of (-1: none), and that part (0..256). They stay
  // with those pixels when the box is cut (by the damage, or around an opaque draw above).
  int partCol0 = -1, partCol1 = -1, partRow0 = -1, partRow1 = -1;
  uint32_t partX0 = 256, partX1 = 256, partY0 = 256, partY1 = 256;
  bool hasParts() const { return partCol0 >= 0 || partCol1 >= 0 || partRow0 >= 0 || partRow1 >= 0; }

  // The source rectangle, and with it the texels that may be read.
  void setSource(double x0, double y0, double x1, double y1) {
    fx0 = x0;
    fy0 = y0;
    fx1 = x1;
    fy1 = y1;
    sx0 = int(std::floor(x0));
    sy0 = int(std::floor(y0));
    sx1 = std::max(sx0 + 1, int(std::ceil(x1)));
    sy1 = std::max(sy0 + 1, int(std::ceil(y1)));
  }
};

// The free helpers here are static: the row kernels are built for several instruction sets, and
// one build's copy of a function must never serve another's callers.

// The integer x range [start, end) of pixel centres x + 0.5 where lo <= base + k (x + 0.5) < hi.
static inline void spanOf(double k, double base, double lo, double hi, int& start, int& end) {
  if (std::abs(k) < 1e-12) {
    if (base < lo || base >= hi) start = end = 0;
    else {
      start = -(1 << 30);
      end = 1 << 30;
    }
    return;
  }
  const double t0 = (lo - base) / k - 0.5, t1 = (hi - base) / k - 0.5;
  if (k > 0) {
    start = int(std::ceil(t0));
    end = int(std::ceil(t1));
  } else {
    start = int(std::floor(t1)) + 1;
    end = int(std::floor(t0)) + 1;
  }
}

// Narrows the pixel box of a draw that is neither turned nor sheared to exactly the pixels whose
// centres fall inside its source rectangle, once for all its rows.
void fitStraightBox(CpuPainter::Command& c);

// A solid box's part (0..256) on frame row y, and of that at column x.
static inline uint32_t rowPart(const CpuPainter::Command& c, int y) {
  return y == c.partRow0 ? c.partY0 : y == c.partRow1 ? c.partY1 : 256;
}
static inline uint32_t pixelPart(const CpuPainter::Command& c, uint32_t ofRow, int x) {
  const uint32_t across = x == c.partCol0 ? c.partX0 : x == c.partCol1 ? c.partX1 : 256;
  return (ofRow * across + 128) >> 8;
}
// Multiplies each channel of a premultiplied pixel by a factor 0..256, rounded (a tint does).
static inline uint32_t scalePixel(uint32_t p, uint32_t fa, uint32_t fr, uint32_t fg, uint32_t fb) {
  return ((((p >> 24) * fa + 128) >> 8) << 24) | (((((p >> 16) & 0xFF) * fr + 128) >> 8) << 16) |
         (((((p >> 8) & 0xFF) * fg + 128) >> 8) << 8) | (((p & 0xFF) * fb + 128) >> 8);
}
// A part (0..256) of a premultiplied colour.
static inline uint32_t partOf(uint32_t colour, uint32_t part) { return scalePixel(colour, part, part, part, part); }

// The row kernels built for one instruction-set level. run applies one draw to the frame rows
// [rowStart, rowEnd) and returns how many pixels it covered there.
struct RowKernels {
  const char* name;  // "x86-64-v3", "x86-64-v2", "baseline"
  uint64_t (*run)(const CpuPainter::Command& c, Bitmap& frame, int rowStart, int rowEnd);
  // A straight draw's picture sampled at each of its pixels into out (its box's width × height,
  // zeroed), with each row's first and end visible pixel into rowSpans; untinted, or, with
  // `tinted`, tinted at the step where the draw itself tints, so that the pixels come out as it
  // would blend them.
  void (*resample)(const CpuPainter::Command& c, bool tinted, uint32_t* out, int32_t* rowSpans);
  // A turned draw's picture sampled, untinted, at each of its pixels into out (frame rows of
  // `pitch` pixels, zeroed); pixels outside the picture stay as they are.
  void (*resampleTurned)(const CpuPainter::Command& c, uint32_t* out, int pitch);
};

// The levels this processor can run, best first (never empty).
const std::vector<RowKernels>& supportedRowKernels();

}  // namespace kx
