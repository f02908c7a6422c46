// Letterbox arithmetic: the content area (720 × 1280) is scaled uniformly so that all of it fits the
// window, aligned to the window's top-left corner; the window's extra area lies right of and below it
// and is visible too. The frame drawn is that visible area as the window first had it; a window
// later made wider or taller than the frame shows it centred between black bars.
#pragma once

#include "engine/types.h"

namespace kx {

struct Letterbox {
  double scale = 1;                            // window pixels per content unit
  double visibleWidth = 0, visibleHeight = 0;  // the whole window in content units
  double originX = 0, originY = 0;             // the frame's top-left corner in window pixels
};

Letterbox fitContent(double windowW, double windowH, double contentW, double contentH);

// A frame of frameW × frameH content units in the window: the content's scale, and the frame
// centred on each axis where the window has room to spare beyond it.
Letterbox fitFrame(double windowW, double windowH, double contentW, double contentH, double frameW,
                   double frameH);

// A window pixel position in content units (from the frame's corner), clamped into
// [0, limitW] × [0, limitH].
Vec2 windowToContent(const Letterbox& lb, double px, double py, double limitW, double limitH);

// Default window size: 90 % of the display's height, in the content's aspect; smaller when the
// display is too narrow for that.
void defaultWindowSize(int displayW, int displayH, double contentW, double contentH, int& w, int& h);

}  // namespace kx
