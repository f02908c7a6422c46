/*
 * Keeps a list of timers and calls each one's function once the time given to fire reaches its due
 * time. Cancelling only marks an entry dead; fire erases the dead ones at its end, so a callback
 * may cancel other timers or its own. The caller supplies the time, so performWithDelay and fire
 * must be given readings of the same clock.
 */
#include "engine/timer.h"

#include <algorithm>

namespace kx {

TimerHandle Timers::performWithDelay(double delay, std::function<void(int)> fn, int iterations, double now,
                                     std::weak_ptr<DisplayObject> owner) {
  Timer t;
  t.id = nextId_++;
  t.delay = std::max(0.0, delay);
  t.due = now + t.delay;
  t.iterationsLeft = iterations;
  t.fn = std::move(fn);
  // Must be read before the move below; with the default empty owner it is false, and fire skips
  // the owner check.
  t.owned = !owner.expired();
  t.owner = std::move(owner);
  timers_.push_back(std::move(t));
  return {timers_.back().id};
}

void Timers::cancel(TimerHandle h) {
  for (auto& t : timers_)
    if (t.id == h.id) t.dead = true;
}

void Timers::cancelAll() {
  for (auto& t : timers_) t.dead = true;
}

bool Timers::isActive(TimerHandle h) const {
  return h.id != 0 && std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == h.id && !t.dead; });
}

size_t Timers::activeCount() const {
  return size_t(std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.dead; }));
}

void Timers::fire(double now) {
  // Due timers fire in the order of their due times (ties: the order they were made).
  std::vector<uint64_t> due;
  // Holds ids rather than pointers, because a callback that adds a timer may move the vector's
  // contents.
  std::vector<std::pair<double, uint64_t>> order;
  for (const auto& t : timers_)
    if (!t.dead && t.due <= now) order.push_back({t.due, t.id});
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [when, id] : order) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; });
    if (it == timers_.end() || it->dead) continue;  // cancelled by an earlier callback
    if (it->owned) {
      auto o = it->owner.lock();
      if (!o || o->removed()) {
        it->dead = true;
        continue;
      }
    }
    const int count = ++it->count;
    // A count of 0 or less fails the first test and so never runs out.
    const bool last = it->iterationsLeft > 0 && --it->iterationsLeft == 0;
    // A repeat counts from the due time, not from now: delay 100, due at 100 and fired at 130 is
    // next due at 200.
    if (last) it->dead = true;
    else it->due += std::max(it->delay, 1.0);
    // The callback may add timers (which may move the vector), so copy what it needs first.
    auto fn = it->fn;
    if (fn) fn(count);
  }
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.dead; }), timers_.end());
}

}  // namespace kx
