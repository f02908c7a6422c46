/*
 * Derives one uniform scale and a frame origin from window sizes; windowToContent inverts both to
 * map pixels back to content units.
 */
#include "engine/letterbox.h"

#include <algorithm>
#include <cmath>

namespace kx {

Letterbox fitContent(double windowW, double windowH, double contentW, double contentH) {
  Letterbox lb;
  // Scale stays 1 here, so windowToContent still has a nonzero divisor.
  if (windowW <= 0 || windowH <= 0) {
    lb.visibleWidth = contentW;
    lb.visibleHeight = contentH;
    return lb;
  }
  // The tighter axis decides: a 720 × 1600 window over 720 × 1280 content gets min(1, 1.25) = 1.
  lb.scale = std::min(windowW / contentW, windowH / contentH);
  lb.visibleWidth = windowW / lb.scale;
  lb.visibleHeight = windowH / lb.scale;
  return lb;
}

Letterbox fitFrame(double windowW, double windowH, double contentW, double contentH, double frameW,
                   double frameH) {
  Letterbox lb = fitContent(windowW, windowH, contentW, contentH);
  if (windowW > 0 && windowH > 0) {
    // Without the floor at 0, a frame larger than the window would lose its top-left corner.
    lb.originX = std::max(0.0, (windowW - frameW * lb.scale) / 2);
    lb.originY = std::max(0.0, (windowH - frameH * lb.scale) / 2);
  }
  return lb;
}

Vec2 windowToContent(const Letterbox& lb, double px, double py, double limitW, double limitH) {
  return {std::clamp((px - lb.originX) / lb.scale, 0.0, limitW),
          std::clamp((py - lb.originY) / lb.scale, 0.0, limitH)};
}

void defaultWindowSize(int displayW, int displayH, double contentW, double contentH, int& w, int& h) {
  h = int(std::lround(displayH * 0.9));
  w = int(std::lround(h * contentW / contentH));
  // A 500 × 1080 display gives 547 × 972 first, then 450 × 800.
  if (w > displayW * 0.9) {
    w = int(std::lround(displayW * 0.9));
    h = int(std::lround(w * contentH / contentW));
  }
  w = std::max(w, 90);
  h = std::max(h, 160);
}

}  // namespace kx
