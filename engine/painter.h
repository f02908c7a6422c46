// The drawing interface under the display tree: textured quads with a transform, a tint, an opacity
// and a blend mode, a rectangular clip, and reading the finished frame back. Everything the tree
// shows goes through these few calls, so a faster backend can replace one without touching the tree.
#pragma once

#include <memory>

#include "engine/bitmap.h"
#include "engine/types.h"

namespace kx {

struct DrawQuad {
  const Bitmap* bitmap = nullptr;  // nullptr: a solid quad in the tint colour
  Bounds src;                      // source rectangle in bitmap pixels
  Bounds dst;                      // destination rectangle in the object's local units
  Affine transform;                // local units to frame pixels
  Color tint;                      // multiplies the picture; tint.a is the effective opacity
  BlendMode blend = BlendMode::normal;
};

class Painter {
 public:
  virtual ~Painter() = default;
  // Starts a frame of w × h pixels, cleared to opaque black, at `scale` frame pixels per content
  // unit (less than 1 in a window shown smaller than the content).
  virtual void beginFrame(int w, int h, double scale = 1) = 0;
  // Limits drawing to a rectangle of frame pixels; nullptr lifts the limit.
  virtual void setClip(const Bounds* clip) = 0;
  virtual void draw(const DrawQuad& quad) = 0;
  // Readies a picture for drawing (an upload, a converted copy) now rather than on its first draw,
  // so that a picture first shown in a busy frame does not make that frame late.
  virtual void prepare(const Bitmap& bitmap) { (void)bitmap; }
  // Whether prepare touches nothing but the bitmap, so that any thread may call it for a bitmap no
  // other thread uses meanwhile.
  virtual bool preparesOnAnyThread() const { return false; }
  virtual void endFrame() = 0;
  // A copy of the last finished frame, or nullptr before the first one.
  virtual BitmapPtr readFrame() = 0;
  // Whether "screen" blending is done as such (otherwise it falls back to additive).
  virtual bool hasScreenBlend() const = 0;
  virtual int frameWidth() const = 0;
  virtual int frameHeight() const = 0;
};

}  // namespace kx
