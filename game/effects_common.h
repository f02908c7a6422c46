// What both effect files use: the effects' random numbers,
// sizing pictures by their frame's own size, and removing an object when its tween ends.
#pragma once

#include <functional>
#include <memory>

#include "core/globals.h"
#include "engine/engine.h"

namespace kx::fx {


// Effects and decorations draw from the device's generator, never from the bricks' own.
inline Device& device() { return Engine::current()->device(); }

// The frame's own size, or 1 for an empty picture (so scales stay finite).
inline double ownWidth(const ImagePtr& image) { return image->width() > 0 ? image->width() : 1; }
inline double ownHeight(const ImagePtr& image) { return image->height() > 0 ? image->height() : 1; }

inline void scaleToWidth(const ImagePtr& image, double w) { image->xScale = image->yScale = w / ownWidth(image); }

inline void stretchTo(const ImagePtr& image, double w, double h) {
  image->xScale = w / ownWidth(image);
  image->yScale = h / ownHeight(image);
}

// A tween's onComplete that takes the object off the screen.
inline std::function<void()> removeWhenDone(const DisplayObjectPtr& object) {
  std::weak_ptr<DisplayObject> weak = object;
  return [weak] {
    if (auto o = weak.lock()) o->removeSelf();
  };
}

}  // namespace kx::fx
