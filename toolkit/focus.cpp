// The key focus, for players with a keyboard or a gamepad: the arrows (the pad's d-pad) step through
// the buttons of the window in front, Enter (the pad's A) presses the focused one. A press goes
// through the same touch handler as a finger's, so a button cannot tell the two apart.
//
// The outline is drawn over all of the window's widgets, as the window's last child: inside the
// button a neighbour drawn after it would cover its edge. Each frame it is put back round the
// focused button, so it follows the button's place, size and fading, and shows only while that
// button has the focus.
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

// A button of `window` that can take the focus now: the window and the button enabled, the button
// shown.
bool focusable(const Widget& window, const Widget& w) {
  return window.valid() && window.Props->flag("enabled") && w.valid() && takesFocus(w) &&
         w.Props->text("myWindow") == window.widgetName() && w.Props->flag("enabled") && shownOnStage(w);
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
  for (const auto& [name, w] : Widgets)
    if (w && focusable(window, *w)) buttons.push_back(w);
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
  const auto it = Widgets.find(focusName);
  if (!window || it == Widgets.end() || !it->second) return nullptr;
  return focusable(*window, *it->second) ? it->second : nullptr;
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
  focusName = buttons[size_t(index)]->widgetName();
  PlaceFocusMarker();
  return true;
}

// [SECTION] The outline

void Toolkit::PlaceFocusMarker() {
  const WidgetPtr button = FocusedButton();
  const WidgetPtr window = button ? GetHandle(button->Props->text("myWindow")) : nullptr;
  if (!window) {
    if (FocusMarker) FocusMarker->isVisible = false;
    return;
  }
  if (!FocusMarker || FocusMarker->removed() || FocusMarker->parent() != window.get()) {
    if (FocusMarker) FocusMarker->removeSelf();
    FocusMarker = newRoundedRect(window, 0, 0, 1, 1, kMarkerRadius);
    FocusMarker->setFillColor({0, 0, 0, 0});
    FocusMarker->setStroke(kMarkerStroke, kMarkerColor);
  }
  // Above whatever the window has been given since.
  if (window->childAt(window->numChildren() - 1) != FocusMarker) FocusMarker->toFront();
  // The button's corners in the window's units, the margin round them.
  auto inWindow = [&](double x, double y) {
    const Vec2 c = button->localToContent(x, y);
    return window->contentToLocal(c.x, c.y);
  };
  const Vec2 a = inWindow(0, 0), b = inWindow(button->Shape.W(), button->Shape.H());
  const double w = std::abs(b.x - a.x) + 2 * kMarkerMargin, h = std::abs(b.y - a.y) + 2 * kMarkerMargin;
  // A new size rasterises the outline anew: only when it changes.
  if (FocusMarker->width() != w) FocusMarker->setWidth(w);
  if (FocusMarker->height() != h) FocusMarker->setHeight(h);
  FocusMarker->x = (a.x + b.x) / 2;
  FocusMarker->y = (a.y + b.y) / 2;
  // It fades as the button does (shown, hidden), as if it were inside it.
  double alpha = 1;
  for (const DisplayObject* o = button.get(); o && o != window.get(); o = o->parent()) alpha *= o->alpha;
  FocusMarker->alpha = alpha;
  FocusMarker->isVisible = true;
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
