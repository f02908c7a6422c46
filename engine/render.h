// Draws the display tree through a painter. Skipped: hidden objects, objects whose effective opacity
// is below 2 % (they still take touches) and objects that lie wholly outside the frame or the clip.
#pragma once

#include "engine/display.h"
#include "engine/painter.h"

namespace kx {

struct RenderStats {
  int drawn = 0;    // objects drawn
  int skipped = 0;  // objects passed over (hidden, transparent, outside)
};

// Frame pixels are `scale` content units wide (below 1 in a window shown smaller than the content).
RenderStats renderTree(Painter& painter, const Group& root, int frameW, int frameH, double scale = 1);

}  // namespace kx
