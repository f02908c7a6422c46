// CPU rasterisation of shapes: fills (solid, gradient, stripes, radial, repeating picture) inside a
// rectangle or rounded rectangle, with an antialiased stroke centred on the edge. Shapes keep the
// result as a bitmap and redraw it each frame as one textured quad.
#pragma once

#include <functional>
#include <future>
#include <optional>
#include <vector>

#include "engine/bitmap.h"
#include "engine/display.h"

namespace kx {

struct ShapeRaster {
  BitmapPtr bitmap;
  // Where the bitmap lies relative to the shape's top-left corner (it includes the outer half of
  // the stroke).
  double originX = 0, originY = 0;
};

// The raster of a w × h shape. One made ahead with the same arguments (RastersAhead, of the
// current engine) is taken instead, once.
ShapeRaster rasterShape(double w, double h, double radius, const Fill& fill, double strokeWidth, Color stroke);

// The rasters of the shapes a frame about to be drawn shows, made ahead, each on a thread of its
// own, while the frame is still being built: the frame then takes them ready (or waits for one
// still in the making) instead of making them one after another. A raster nobody took by the end
// of the next frame drawn is dropped.
class RastersAhead {
 public:
  RastersAhead() = default;
  ~RastersAhead();  // waits for the rasters still in the making
  RastersAhead(const RastersAhead&) = delete;
  RastersAhead& operator=(const RastersAhead&) = delete;

  // Starts the raster of the shape as it is now; `made` runs on the raster's thread once it is made
  // (to ready it for a painter).
  void start(const Shape& shape, std::function<void(const Bitmap&)> made = {});
  // The raster made ahead with these arguments, once it is made; nothing when none was started.
  std::optional<ShapeRaster> take(double w, double h, double radius, const Fill& fill, double strokeWidth,
                                  Color stroke);
  // Drops the rasters not taken (waiting for those still in the making).
  void dropUntaken() { jobs_.clear(); }
  size_t untaken() const { return jobs_.size(); }

 private:
  struct Job {
    double w, h, radius;
    Fill fill;
    double strokeWidth;
    Color stroke;
    std::future<ShapeRaster> raster;
  };
  std::vector<Job> jobs_;
};

// The fill's colour at (u, v), units from the shape's top-left corner of a w × h shape.
Color fillColorAt(const Fill& fill, double u, double v, double w, double h);

}  // namespace kx
