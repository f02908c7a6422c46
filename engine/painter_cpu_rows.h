// The CPU painter's recorded draw and the code that carries one out over a band of frame rows.
#pragma once

#include <cstdint>

#include "engine/bitmap.h"
#include "engine/painter_cpu.h"
#include "engine/types.h"

namespace kx {

struct CpuPainter::Command {
  const Bitmap* bitmap = nullptr;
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
  bool copy = false;  // an opaque picture copied pixel for pixel
};

// Applies one draw to the frame rows [rowStart, rowEnd).
void runCommand(const CpuPainter::Command& c, Bitmap& frame, int rowStart, int rowEnd);

}  // namespace kx
