#include "engine/input.h"

#include <cmath>

namespace kx {

const char* touchPhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::began: return "began";
    case TouchPhase::moved: return "moved";
    case TouchPhase::ended: return "ended";
    case TouchPhase::cancelled: return "cancelled";
  }
  return "?";
}

namespace {

void collectHits(const DisplayObjectPtr& obj, double x, double y, std::vector<DisplayObjectPtr>& out) {
  if (!obj->isVisible || !obj->touchable || obj->removed()) return;
  if (obj->kind() == DisplayObject::Kind::group) {
    const auto* g = static_cast<const Group*>(obj.get());
    if (g->clip()) {
      const Vec2 l = g->contentToLocal(x, y);
      if (!g->clip()->contains(l.x, l.y)) return;
    }
    const auto& kids = g->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) collectHits(*it, x, y, out);
    return;
  }
  // An object scaled to nothing covers no area; the inverse of its transform would send every
  // point to its origin and let it take touches anywhere.
  const Affine toContent = obj->contentTransform();
  if (std::abs(toContent.determinant()) < 1e-12) return;
  const Vec2 l = toContent.inverse().apply({x, y});
  if (obj->localBox().contains(l.x, l.y)) out.push_back(obj);
}

}  // namespace

std::vector<DisplayObjectPtr> Input::hitTest(double x, double y) const {
  std::vector<DisplayObjectPtr> out;
  if (auto stage = stage_.lock()) collectHits(stage, x, y, out);
  return out;
}

bool Input::deliverToHits(TouchEvent e) {
  // Each hit object, then its ancestors; an object is asked once even when several of its children
  // lie under the point.
  std::vector<DisplayObject*> asked;
  for (const auto& hit : hitTest(e.x, e.y)) {
    for (DisplayObject* o = hit.get(); o; o = o->parent()) {
      if (std::find(asked.begin(), asked.end(), o) != asked.end()) continue;
      asked.push_back(o);
      if (!o->touchListener() || o->removed()) continue;
      auto keep = o->shared_from_this();
      e.target = o;
      // Copy the listener: it may replace itself or remove its object.
      TouchListener l = o->touchListener();
      if (l(e)) return true;
    }
  }
  return false;
}

void Input::dispatchWheel(WheelEvent e) {
  std::vector<DisplayObject*> asked;
  for (const auto& hit : hitTest(e.x, e.y)) {
    for (DisplayObject* o = hit.get(); o; o = o->parent()) {
      if (std::find(asked.begin(), asked.end(), o) != asked.end()) continue;
      asked.push_back(o);
      if (!o->wheelListener() || o->removed()) continue;
      auto keep = o->shared_from_this();
      e.target = o;
      WheelListener l = o->wheelListener();
      if (l(e)) return;
    }
  }
}

void Input::dispatchTouch(const RawTouch& raw, double now) {
  if (raw.phase == TouchPhase::began) touches_[raw.id] = {raw.x, raw.y, {}, false};
  auto st = touches_.find(raw.id);
  if (st == touches_.end()) return;  // a move or end of a touch that never began
  TouchEvent e;
  e.phase = raw.phase;
  e.x = raw.x;
  e.y = raw.y;
  e.xStart = st->second.xStart;
  e.yStart = st->second.yStart;
  e.id = raw.id;
  e.time = now;
  const bool ends = raw.phase == TouchPhase::ended || raw.phase == TouchPhase::cancelled;
  const bool tap = raw.phase == TouchPhase::ended && std::hypot(raw.x - e.xStart, raw.y - e.yStart) <= kTapSlop;
  // A tap goes to what lay under the finger as it lifted, not to what the lift itself put there
  // (a backdrop that a released button opens must not take that button's tap).
  std::vector<DisplayObjectPtr> tapped;
  if (tap) tapped = tapTakers(raw.x, raw.y);

  auto focused = st->second.focus.lock();
  if (focused && !focused->removed()) {
    e.target = focused.get();
    TouchListener l = focused->touchListener();
    if (l) l(e);
  } else if (!st->second.focused) {
    deliverToHits(e);
  }
  if (ends) {
    touches_.erase(raw.id);
    if (tap) deliverTap(raw.x, raw.y, tapped);
  }
}

std::vector<DisplayObjectPtr> Input::tapTakers(double x, double y) const {
  std::vector<DisplayObjectPtr> takers;
  std::vector<DisplayObject*> asked;
  for (const auto& hit : hitTest(x, y)) {
    for (DisplayObject* o = hit.get(); o; o = o->parent()) {
      if (std::find(asked.begin(), asked.end(), o) != asked.end()) continue;
      asked.push_back(o);
      if (o->tapListener() && !o->removed()) takers.push_back(o->shared_from_this());
    }
  }
  return takers;
}

void Input::deliverTap(double x, double y, const std::vector<DisplayObjectPtr>& takers) {
  TapEvent e{x, y, 1, nullptr};
  for (const auto& o : takers) {
    // One that the lift removed would have taken the tap: it swallows it (a dialog's backdrop
    // closed by the release of its button lets nothing behind it be tapped).
    if (o->removed()) return;
    TapListener l = o->tapListener();
    if (!l) continue;
    e.target = o.get();
    if (l(e)) return;
  }
}

void Input::setFocus(const DisplayObjectPtr& object, int touchId) {
  auto st = touches_.find(touchId);
  if (st == touches_.end()) return;
  st->second.focus = object;
  st->second.focused = object != nullptr;
}

void Input::releaseFocus(int touchId) {
  auto st = touches_.find(touchId);
  if (st == touches_.end()) return;
  st->second.focus.reset();
  st->second.focused = false;
}

DisplayObject* Input::focus(int touchId) const {
  auto st = touches_.find(touchId);
  if (st == touches_.end()) return nullptr;
  auto f = st->second.focus.lock();
  return f && !f->removed() ? f.get() : nullptr;
}

ListenerId Input::addKeyListener(KeyListener l) {
  keys_.push_back({nextId_, std::move(l)});
  return nextId_++;
}

void Input::removeKeyListener(ListenerId id) {
  for (auto& [i, l] : keys_)
    if (i == id) l = nullptr;
}

ListenerId Input::addSystemListener(SystemListener l) {
  systems_.push_back({nextId_, std::move(l)});
  return nextId_++;
}

void Input::removeSystemListener(ListenerId id) {
  for (auto& [i, l] : systems_)
    if (i == id) l = nullptr;
}

void Input::dispatchKey(const KeyEvent& e) {
  // Listeners added by a listener wait for the next event; removed ones are swept afterwards.
  const size_t n = keys_.size();
  for (size_t i = 0; i < n; ++i) {
    KeyListener l = keys_[i].second;
    if (l && l(e)) break;
  }
  std::erase_if(keys_, [](const auto& p) { return !p.second; });
}

void Input::dispatchSystem(const SystemEvent& e) {
  const size_t n = systems_.size();
  for (size_t i = 0; i < n; ++i) {
    SystemListener l = systems_[i].second;
    if (l) l(e);
  }
  std::erase_if(systems_, [](const auto& p) { return !p.second; });
}

}  // namespace kx
