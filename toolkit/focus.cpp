// The key focus, for players with a keyboard or a gamepad: the arrows (the pad's d-pad) step through
// the buttons of the window in front, Enter (the pad's A) presses the focused one. A press goes
// through the same touch handler as a finger's, so a button cannot tell the two apart.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

// The touch id of key presses; real touches never use a negative one.
constexpr int kFocusTouchId = -7;
// The outline: this far outside the button, this thick, in a colour no theme uses for frames.
constexpr double kMarkerMargin = 6, kMarkerStroke = 5, kMarkerRadius = 10;
constexpr Color kMarkerColor{1, 0.8, 0.15, 1};

// Shown on the stage: it and every group holding it are visible and none is removed.
bool shownOnStage(const DisplayObject& object) {
  Engine* engine = Engine::current();
  const DisplayObject* stage = engine ? engine->stage().get() : nullptr;
  for (const DisplayObject* o = &object; o; o = o->parent()) {
    if (!o->isVisible || o->removed()) return false;
    if (o == stage) return true;
  }
  return false;
}

bool takesFocus(const Widget& w) {
  return w.typ == TYPE_BUTTON || w.typ == TYPE_SQUAREBUTTON || w.typ == TYPE_SHAPEBUTTON;
}

}  // namespace

// [SECTION] Which buttons

WidgetPtr Toolkit::FocusWindow() const {
  Engine* engine = Engine::current();
  if (!engine) return nullptr;
  WidgetPtr front;
  // The last shown window in drawing order is the one in front.
  forEachObject(engine->stage(), [&](const DisplayObjectPtr& o) {
    auto w = std::dynamic_pointer_cast<Widget>(o);
    if (!w || w->typ != TYPE_WINDOW || !w->valid()) return;
    auto it = Widgets.find(w->widgetName());
    if (it != Widgets.end() && it->second == w && shownOnStage(*w)) front = w;
  });
  return front;
}

std::vector<WidgetPtr> Toolkit::FocusButtons(const Widget& window) const {
  std::vector<WidgetPtr> buttons;
  if (!window.valid() || !window.Props->flag("enabled")) return buttons;
  const std::string& windowName = window.widgetName();
  for (const auto& [name, w] : Widgets) {
    if (!w || !w->valid() || !takesFocus(*w) || w->Props->text("myWindow") != windowName) continue;
    if (w->Props->flag("enabled") && shownOnStage(*w)) buttons.push_back(w);
  }
  // Rows a little apart in height still count as one row.
  auto at = [](const WidgetPtr& w) { return w->localToContent(0, 0); };
  std::sort(buttons.begin(), buttons.end(), [&](const WidgetPtr& a, const WidgetPtr& b) {
    const Vec2 pa = at(a), pb = at(b);
    if (std::abs(pa.y - pb.y) > 1) return pa.y < pb.y;
    return pa.x < pb.x;
  });
  return buttons;
}

WidgetPtr Toolkit::FocusedButton() const {
  if (focusName.empty()) return nullptr;
  const WidgetPtr window = FocusWindow();
  if (!window) return nullptr;
  for (const WidgetPtr& w : FocusButtons(*window))
    if (w->widgetName() == focusName) return w;
  return nullptr;
}

// [SECTION] Moving and pressing

void Toolkit::ClearFocus() {
  focusName.clear();
  if (FocusMarker) FocusMarker->removeSelf();
  FocusMarker.reset();
}

bool Toolkit::MoveFocus(int step) {
  const WidgetPtr window = FocusWindow();
  const std::vector<WidgetPtr> buttons = window ? FocusButtons(*window) : std::vector<WidgetPtr>{};
  if (buttons.empty()) {
    ClearFocus();
    return false;
  }
  const int n = int(buttons.size());
  const WidgetPtr current = FocusedButton();
  int index = step >= 0 ? 0 : n - 1;
  if (current) {
    const int at = int(std::find(buttons.begin(), buttons.end(), current) - buttons.begin());
    index = ((at + step) % n + n) % n;
  }
  const WidgetPtr& next = buttons[size_t(index)];
  ClearFocus();
  focusName = next->widgetName();
  // Drawn over the button, inside it, so it moves, fades and goes away with it.
  FocusMarker =
      newRoundedRect(next, next->Shape.W() / 2, next->Shape.H() / 2, next->Shape.W() + 2 * kMarkerMargin,
                     next->Shape.H() + 2 * kMarkerMargin, kMarkerRadius);
  FocusMarker->setFillColor({0, 0, 0, 0});
  FocusMarker->setStroke(kMarkerStroke, kMarkerColor);
  return true;
}

bool Toolkit::PressFocus() {
  const WidgetPtr w = FocusedButton();
  if (!w) return false;
  const Vec2 middle = w->localToContent(w->Shape.W() / 2, w->Shape.H() / 2);
  TouchEvent e;
  e.x = e.xStart = middle.x;
  e.y = e.yStart = middle.y;
  e.id = kFocusTouchId;
  e.target = w.get();
  if (Engine* engine = Engine::current()) e.time = engine->now();
  e.phase = TouchPhase::began;
  _OnWidgetTouch(*w, e);
  // The press handler may have removed the button; the release goes only to one still there.
  if (w->valid()) {
    e.phase = TouchPhase::ended;
    _OnWidgetTouch(*w, e);
  }
  return true;
}

bool Toolkit::OnFocusKey(const KeyEvent& e) {
  const std::string& key = e.keyName;
  const bool back = key == "up" || key == "left", on = key == "down" || key == "right";
  const bool press = key == "return" || key == "enter" || key == "keypad enter";
  if (!back && !on && !press) return false;
  if (!FocusWindow()) return false;
  if (e.phase != KeyPhase::down) return true;
  if (press) {
    // A held Enter presses once.
    if (!e.repeat) PressFocus();
    return true;
  }
  MoveFocus(on ? 1 : -1);
  return true;
}

}  // namespace kx
