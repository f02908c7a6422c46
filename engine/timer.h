// One-shot and repeating timers on the engine's clock. A timer fires at most once per frame; one made
// inside a timer callback waits for the next frame. A timer tied to a display object ends silently
// once that object is removed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/display.h"

namespace kx {

struct TimerHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Timers {
 public:
  // Calls fn after `delay` ms, `iterations` times (0 or less: until cancelled); the callback gets
  // the number of the firing, from 1.
  TimerHandle performWithDelay(double delay, std::function<void(int count)> fn, int iterations, double now,
                               std::weak_ptr<DisplayObject> owner = {});
  void cancel(TimerHandle h);
  void cancelAll();
  bool isActive(TimerHandle h) const;
  size_t activeCount() const;

  void fire(double now);

 private:
  struct Timer {
    uint64_t id;
    double delay;
    double due;
    int iterationsLeft;
    int count = 0;
    std::function<void(int)> fn;
    std::weak_ptr<DisplayObject> owner;
    bool owned;
    bool dead = false;
  };
  std::vector<Timer> timers_;
  uint64_t nextId_ = 1;
};

}  // namespace kx
