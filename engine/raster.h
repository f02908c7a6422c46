// CPU rasterisation of shapes: fills (solid, gradient, stripes, radial, repeating picture) inside a
// rectangle or rounded rectangle, with an antialiased stroke centred on the edge. Shapes keep the
// result as a bitmap and redraw it each frame as one textured quad.
#pragma once

#include "engine/bitmap.h"
#include "engine/display.h"

namespace kx {

struct ShapeRaster {
  BitmapPtr bitmap;
  // Where the bitmap lies relative to the shape's top-left corner (it includes the outer half of
  // the stroke).
  double originX = 0, originY = 0;
};

ShapeRaster rasterShape(double w, double h, double radius, const Fill& fill, double strokeWidth, Color stroke);

// The fill's colour at (u, v), units from the shape's top-left corner of a w × h shape.
Color fillColorAt(const Fill& fill, double u, double v, double w, double h);

}  // namespace kx
