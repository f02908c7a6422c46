// Tweens of numeric display properties, stepped once per frame by the engine's clock.
//
//   transition.to(Spiral, {.time = 500, .easing = easing::outBack, .xScale = 1, .yScale = 1});
//
// Start values are read when the tween starts (after its delay); every repeat starts again from
// them. A tween whose target was removed ends silently, without its onComplete.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/display.h"
#include "engine/easing.h"

namespace kx {

struct TweenParams {
  std::optional<double> time;   // milliseconds, default 500
  std::optional<double> delay;  // milliseconds, default 0
  int iterations = 1;           // 0 or less: repeat until cancelled
  Easing easing = easing::linear;
  std::optional<double> x, y, xScale, yScale, alpha, rotation, width, height, fillX, fillY;
  std::function<void()> onComplete;
};

struct TweenHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Transitions {
 public:
  TweenHandle to(const DisplayObjectPtr& target, TweenParams params, double now);
  // Both kinds of cancel end the tweens at once and without their onComplete.
  void cancel(TweenHandle h);
  void cancel(const DisplayObject* target);
  void cancelAll();
  bool isActive(TweenHandle h) const;
  size_t activeCount() const;
  size_t countFor(const DisplayObject* target) const;

  // Moves every tween to the clock reading `now`; completions run in the order the tweens were made.
  void step(double now);

 private:
  struct Track {
    Prop prop;
    double from = 0, to = 0;
  };
  struct Tween {
    uint64_t id;
    std::weak_ptr<DisplayObject> target;
    const DisplayObject* rawTarget;
    double startAt;  // creation time + delay
    double time;
    int iterationsLeft;  // <= 0: endless
    Easing easing;
    std::vector<Track> tracks;
    std::function<void()> onComplete;
    bool started = false;
    bool dead = false;
  };
  std::vector<Tween> tweens_;
  uint64_t nextId_ = 1;
  bool stepping_ = false;
};

}  // namespace kx
