/*
 * Moves numeric properties of display objects to given end values over time. A call to the
 * function to records a tween, and step then advances the live ones and writes the results into
 * their targets. Cancelling only marks a tween dead, and the next step erases it. Targets are held
 * weakly, so a tween does not keep its object alive.
 */
#include "engine/transition.h"

#include <algorithm>

namespace kx {

TweenHandle Transitions::to(const DisplayObjectPtr& target, TweenParams p, double now) {
  if (!target || target->removed()) return {};
  Tween t;
  t.id = nextId_++;
  t.target = target;
  // Serves only for comparison in cancel and countFor and is never dereferenced, so it may outlive
  // the object.
  t.rawTarget = target.get();
  t.startAt = now + std::max(0.0, p.delay.value_or(0));
  t.time = std::max(0.0, p.time.value_or(500));
  t.iterationsLeft = p.iterations;
  t.easing = p.easing ? p.easing : easing::linear;
  const std::pair<Prop, const std::optional<double>*> fields[] = {
      {Prop::x, &p.x},         {Prop::y, &p.y},           {Prop::xScale, &p.xScale},
      {Prop::yScale, &p.yScale}, {Prop::alpha, &p.alpha},   {Prop::rotation, &p.rotation},
      {Prop::width, &p.width}, {Prop::height, &p.height}, {Prop::fillX, &p.fillX},
      {Prop::fillY, &p.fillY}};
  // Only the properties that were given get a track; the 0 is a placeholder until step reads the
  // start value.
  for (const auto& [prop, value] : fields)
    if (value->has_value()) t.tracks.push_back({prop, 0, **value});
  t.onComplete = std::move(p.onComplete);
  tweens_.push_back(std::move(t));
  return {tweens_.back().id};
}

void Transitions::cancel(TweenHandle h) {
  for (auto& t : tweens_)
    if (t.id == h.id) t.dead = true;
}

void Transitions::cancel(const DisplayObject* target) {
  for (auto& t : tweens_)
    if (t.rawTarget == target) t.dead = true;
}

void Transitions::cancelAll() {
  for (auto& t : tweens_) t.dead = true;
}

bool Transitions::isActive(TweenHandle h) const {
  return h.id != 0 && std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.id == h.id && !t.dead; });
}

size_t Transitions::activeCount() const {
  return size_t(std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.dead; }));
}

size_t Transitions::countFor(const DisplayObject* target) const {
  return size_t(std::count_if(tweens_.begin(), tweens_.end(),
                              [&](const Tween& t) { return !t.dead && t.rawTarget == target; }));
}

void Transitions::step(double now) {
  // Tweens made by an onComplete during this step wait for the next frame.
  const size_t count = tweens_.size();
  // Completions wait until the loop is over, because one that starts a tween may grow tweens_ and
  // leave the reference t dangling.
  std::vector<std::function<void()>> done;
  for (size_t i = 0; i < count; ++i) {
    Tween& t = tweens_[i];
    if (t.dead) continue;
    auto target = t.target.lock();
    if (!target || target->removed()) {
      t.dead = true;
      continue;
    }
    if (now < t.startAt) continue;
    if (!t.started) {
      for (auto& tr : t.tracks) tr.from = target->getProp(tr.prop);
      t.started = true;
    }
    // A zero length counts as finished at once, which also avoids dividing by zero.
    double progress = t.time <= 0 ? 1 : (now - t.startAt) / t.time;
    // Repeats start again from the start values; a frame may fall past several repeat boundaries.
    while (progress >= 1 && (t.iterationsLeft <= 0 || t.iterationsLeft > 1) && t.time > 0) {
      if (t.iterationsLeft > 0) --t.iterationsLeft;
      // Advancing by whole lengths keeps the leftover time. With length 100, start 0 and 3
      // iterations, a step at 250 moves the start to 100, then 200, and leaves the last iteration
      // at progress 0.5.
      t.startAt += t.time;
      progress = (now - t.startAt) / t.time;
    }
    if (progress < 1) {
      const double e = t.easing(progress);
      for (const auto& tr : t.tracks) target->setProp(tr.prop, tr.from + (tr.to - tr.from) * e);
      continue;
    }
    // The last iteration is over: land exactly on the end values.
    for (const auto& tr : t.tracks) target->setProp(tr.prop, tr.to);
    // With 3 iterations the first two frames count down to 1, and the third falls through to the
    // completion.
    if (t.time <= 0 && t.iterationsLeft != 1) {
      // A zero-length repeating tween runs one iteration per frame.
      if (t.iterationsLeft > 0) --t.iterationsLeft;
      t.startAt = now;
      continue;
    }
    t.dead = true;
    // Moved out here because the erase below destroys the tween.
    if (t.onComplete) done.push_back(std::move(t.onComplete));
  }
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }), tweens_.end());
  for (auto& fn : done) fn();
}

}  // namespace kx
