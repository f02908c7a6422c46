// The touch dispatcher: the general widget handler, the window frame handler with its glide, the
// touch marker, and rotation.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "toolkit/toolkit.h"
#include "toolkit/window.h"

namespace kx {

namespace {

// Routes presses, drags and releases to widgets and window frames, and keeps a touch with the
// object that took its press. The press sets isFocus and the engine's focus together; later phases
// count only while isFocus holds, and the release clears both. A press on a window frame may also
// start a timer for glide, which measures speed while isFocus is set and spends that speed
// afterwards. App handlers can remove or disable what is being touched, so its state is tested
// again after them. The remaining code flashes a marker at presses and refits widgets after a
// rotation.
void captureTouch(Widget& w, const DisplayObjectPtr& holder, int id) {
  w.isFocus = true;
  if (Engine* engine = Engine::current()) engine->input().setFocus(holder, id);
}

// Lets go of the touch, but never of a focus that another object holds.
void releaseTouch(Widget& w, const DisplayObject* holder, int id) {
  // The flag falls before the engine is looked up, so the widget stops following the touch even
  // when no engine is running.
  w.isFocus = false;
  Engine* engine = Engine::current();
  if (!engine) return;
  DisplayObject* focus = engine->input().focus(id);
  if (!focus || focus == holder) engine->input().releaseFocus(id);
}

bool isEnabled(const Widget& w) {
  return w.valid() && (*w.Props)["enabled"].truthy();
}

// A cancelled touch counts as an end; otherwise the window frame would keep isFocus and go on
// measuring instead of gliding.
bool ends(TouchPhase phase) {
  return phase == TouchPhase::ended || phase == TouchPhase::cancelled;
}

}  // namespace

// [SECTION] The general widget handler

bool Toolkit::_OnWidgetTouch(Widget& w, const TouchEvent& e) {
  // Held for the whole call: a handler may remove the widget.
  const WidgetPtr self = w.self();
  if (!self || !w.valid()) return true;

  const Vec2 local = w.contentToLocal(e.x, e.y);
  const Vec2 at = Stage ? Stage->contentToLocal(e.x, e.y) : Vec2{e.x, e.y};
  WidgetEvent ev;
  ev.Widget = self;
  ev.Props = w.Props;
  ev.name = w.widgetName();
  ev.x = at.x;
  ev.y = at.y;
  ev.lx = local.x;
  ev.ly = local.y;
  ev.inside = true;
  // Name and record are kept apart from the widget, because the later steps still need them after
  // a handler has removed it.
  const std::string name = ev.name;
  const PropsPtr props = w.Props;

  // A touch anywhere first ends text entry, and does nothing else.
  if (!Input.expired()) {
    if (e.phase == TouchPhase::began && closeInput) closeInput();
    return true;
  }

  const std::string windowName = props->text("myWindow");
  // The window is looked up by name at each call, so one removed by a handler gives null here and
  // not an old pointer.
  auto windowOf = [&]() -> WidgetPtr {
    if (windowName.empty()) return nullptr;
    WidgetPtr window = GetHandle(windowName);
    return window && window->typ == TYPE_WINDOW ? window : nullptr;
  };
  // Registered under its name, enabled, and not in a disabled window.
  auto usable = [&] {
    // Comparing with self matters: a handler may remove this widget and register another under the
    // same name.
    auto it = Widgets.find(name);
    if (it == Widgets.end() || it->second != self || !isEnabled(w)) return false;
    const WidgetPtr window = windowOf();
    return !window || isEnabled(*window);
  };
  // Runs after the _draw call, so the handlers get the value and toggle state as that call left
  // them.
  auto takeState = [&] {
    if (!w.valid()) return;
    ev.value = (*w.Props)["value"];
    ev.toggleState = (*w.Props)["toggleState"].truthy();
  };

  // Tested in every phase, so a widget disabled in the middle of a drag drops its touch here and
  // gets no onDrag or onRelease.
  if (!usable()) {
    releaseTouch(w, &w, e.id);
    return true;
  }

  if (e.phase == TouchPhase::began) {
    if (const WidgetPtr window = windowOf()) {
      if ((*window->Props)["tapToFront"].isTrue()) window->toFront();
      // The window hears of the press before the widget does, and may disable or remove it; in
      // that case neither the press drawing nor onPress follows.
      callHandler(*window->Props, "onWidgetPress", ev);
      if (!usable()) {
        releaseTouch(w, &w, e.id);
        return true;
      }
    }
    w.inside = true;
    captureTouch(w, self, e.id);
    w._drawPressed(ev);
    takeState();
    if (host_.playSound) host_.playSound("PRESS");
    callHandler(*props, "onPress", ev);
    const Value& tap = (*props)["tapSound"];
    if (tap.truthy() && !muted && host_.playSound) host_.playSound(tap.toText());
    if (!usable()) {
      releaseTouch(w, &w, e.id);
      return true;
    }
    // The press handler may have opened one.
    if (!Input.expired() && closeInput) closeInput();
    if (Highlight) _ShowTouch(e.x, e.y);
    return true;
  }

  // A touch that began elsewhere, or whose press only closed the text entry, stops here.
  if (!w.isFocus) return true;
  // Both bounds are exclusive: on a widget 100 wide, local x 1 is inside, while 0 and 100 are
  // outside.
  const bool inside = local.x > 0 && local.x < w.Shape.W() && local.y > 0 && local.y < w.Shape.H();
  ev.inside = inside;

  if (e.phase == TouchPhase::moved) {
    w.inside = inside;
    w._drawDragged(ev);
    takeState();
    callHandler(*props, "onDrag", ev);
    return true;
  }

  // Ended or cancelled.
  // A release over an input field opens its native text input, with the keyboard focus (on a
  // touch screen without a keyboard, the on-screen keyboard instead).
  if (useOnScreenKeyboard && inside && w.typ == TYPE_INPUT && !(*props)["disableInput"].isTrue())
    ShowKeyboard(w);
  else if (inside && w.typ == TYPE_INPUT && !(*props)["disableInput"].isTrue() && Input.expired() && openInput)
    openInput(w);
  w.inside = inside;
  // The touch is let go before onRelease runs, so the handler finds isFocus already cleared.
  releaseTouch(w, &w, e.id);
  if (w.valid()) w._drawReleased(ev);
  takeState();
  callHandler(*props, "onRelease", ev);
  if (w.valid()) {
    const Value& release = (*w.Props)["releaseSound"];
    if (const Theme* th = w.theme(); th && release.truthy() && !muted) playThemeSound(*th, release);
  }
  if (!usable()) releaseTouch(w, &w, e.id);
  return true;
}

// [SECTION] The window frame handler

bool Toolkit::_OnWindowTouch(Window& n, const TouchEvent& e) {
  const WidgetPtr self = n.self();
  if (!self || !n.valid()) return true;
  const Vec2 at = n.parent() ? n.parent()->contentToLocal(e.x, e.y) : Vec2{e.x, e.y};
  // Frame handlers get the window and its record only.
  WidgetEvent ev;
  ev.Widget = self;
  ev.Props = n.Props;
  const PropsPtr props = n.Props;
  // The frame group, not the window, holds the engine focus, so the release must name the same
  // object or releaseTouch would leave the focus in place.
  const DisplayObject* holder = n.FrameGroup.get();

  if (e.phase == TouchPhase::began) {
    // A disabled window captures nothing but still reports the touch as handled.
    if (isEnabled(n)) {
      if ((*props)["tapToFront"].isTrue()) n.toFront();
      if (!Input.expired() && closeInput) closeInput();
      captureTouch(n, n.FrameGroup, e.id);
      n.sx = n.sy = 0;
      n.lx = n.fx = n.x;
      n.ly = n.fy = n.y;
      // Distance from finger to window origin, which keeps the window from jumping: pressed at 130
      // with x at 100, ox is -30, and a move to 150 puts x at 120.
      n.ox = n.x - at.x;
      n.oy = n.y - at.y;
      callHandler(*props, "onPress", ev);
      if (!n.valid()) return true;
      // A glide still running from an earlier drag ends here, so one timer at a time moves the
      // window.
      if (n.glideTimer) timer.cancel(n.glideTimer);
      n.glideTimer = {};
      if ((*n.Props)["slideOut"].truthy()) {
        std::weak_ptr<Window> weak = std::static_pointer_cast<Window>(self);
        n.glideTimer = timer.performWithDelay(
            1,
            [weak] {
              auto win = weak.lock();
              if (!win || !win->valid()) return;
              win->glide();
            },
            0, self);
      }
    }
  } else if (n.isFocus) {
    if (e.phase == TouchPhase::moved) {
      if ((*props)["dragX"].isTrue()) n.x = std::ceil(at.x + n.ox);
      if ((*props)["dragY"].isTrue()) n.y = std::ceil(at.y + n.oy);
      if (props->has("dragArea")) n._keepInsideArea();
      callHandler(*props, "onDrag", ev);
    } else if (ends(e.phase)) {
      releaseTouch(n, holder, e.id);
      callHandler(*props, "onRelease", ev);
    }
  }
  // The handlers above may have removed the window; its Shape follows the position only while it
  // is valid.
  if (n.valid()) {
    n.Shape.x = n.x;
    n.Shape.y = n.y;
  }
  return true;
}

// One timer tick. A finger resting before release measures a speed of 0, so the window then stays
// put.
void Window::glide() {
  if (!valid()) return;
  const kx::Props& p = *Props;
  if (isFocus) {
    // Measuring: the velocity is the last frame's move.
    sx = x - lx;
    sy = y - ly;
    lx = fx = x;
    ly = fy = y;
    return;
  }
  if (p["dragX"].isTrue()) {
    // fx keeps the fraction that rounding x up would lose. From 100 at speed 0.4, fx is 100.4 and
    // x 101; adding to x itself would gain a whole unit each tick.
    fx += sx;
    x = std::ceil(fx);
  }
  if (p["dragY"].isTrue()) {
    fy += sy;
    y = std::ceil(fy);
  }
  // The share of speed kept per tick. With the default 0.92, a speed of 10 falls below 0.1 after
  // 56 ticks; a slideOut that is set but not a number gives 0.95.
  const double factor = p["slideOut"].isNumber() ? p["slideOut"].asNumber() : 0.95;
  sx *= factor;
  sy *= factor;
  if (p.has("dragArea")) _keepInsideArea();
  // Both axes must be slow before the timer stops, so a fast axis keeps the glide alive for the
  // other.
  if (std::abs(sx) < 0.1 && std::abs(sy) < 0.1) {
    timer.cancel(glideTimer);
    glideTimer = {};
    x = std::ceil(x);
    y = std::ceil(y);
    Shape.x = x;
    Shape.y = y;
  }
}

// [SECTION] The touch marker

void Toolkit::ShowTouches(bool on, double size, Color color, const std::string& themeName) {
  if (!on) {
    if (Highlight) {
      transition.cancel(Highlight);
      Highlight->removeSelf();
      Highlight.reset();
    }
    return;
  }
  // The sprite is made once; a later call only rescales and tints it, and themeName counts again
  // after the marker has been switched off.
  if (!Highlight) {
    const Theme* th =
        themeName.empty() ? (Themes.empty() ? nullptr : &Themes.begin()->second) : theme(themeName);
    if (!th) {
      error("!!! WIDGET ERROR: EnableHighlight(): No theme loaded or specified theme does not exist!");
      return;
    }
    Highlight = newSprite(th->Set, th->frameOf("Frame_PressHighlight"));
    Highlight->anchorX = Highlight->anchorY = 0.5;
    Highlight->blendMode = BlendMode::add;
    Highlight->isVisible = false;
    if (Stage) Stage->insert(Highlight);
  }
  const double edge = Highlight->width();
  // Scale that brings the sprite to the wanted size: 128 over a width of 40 gives 3.2. A width of
  // 0 falls back to 1.
  highlightScale = edge > 0 ? size / edge : 1;
  Highlight->xScale = Highlight->yScale = highlightScale;
  Highlight->setTint({color.r, color.g, color.b, 1});
}

void Toolkit::_ShowTouch(double x, double y) {
  if (!Highlight) return;
  if (Stage) Stage->insert(Highlight);
  // A new flash starts over from the full marker.
  transition.cancel(Highlight);
  Highlight->x = x;
  Highlight->y = y;
  // The previous flash left the marker shrunken, transparent and perhaps hidden, so scale, alpha
  // and visibility are all set again.
  Highlight->xScale = Highlight->yScale = highlightScale;
  Highlight->alpha = 1;
  Highlight->isVisible = true;
  std::weak_ptr<Sprite> weak = Highlight;
  transition.to(Highlight, {.time = 250, .xScale = 0.1, .yScale = 0.1, .alpha = 0.0, .onComplete = [weak] {
                              if (auto marker = weak.lock()) marker->isVisible = false;
                            }});
}

// [SECTION] Rotation

void Toolkit::SetAllowedOrientations(std::vector<std::string> orientations) {
  allowedOrientations = std::move(orientations);
}

void Toolkit::_onRotate(const std::string& orientation) {
  if (std::find(allowedOrientations.begin(), allowedOrientations.end(), orientation) ==
      allowedOrientations.end())
    return;
  // Comes before the property checks so that they run with the new screen size in place.
  measureScreen();
  // A snapshot: redrawing may add or remove widgets.
  std::vector<WidgetPtr> all;
  for (const auto& [name, widget] : Widgets) all.push_back(widget);
  // Windows are refitted before the other widgets, which may be measured against the window they
  // lie in.
  for (const WidgetPtr& w : all) {
    if (!w->valid() || w->typ != TYPE_WINDOW) continue;
    _CheckProps(*w);
    if (w->valid()) w->_update();
    if (w->valid()) w->layout(true);
  }
  for (const WidgetPtr& w : all) {
    if (!w->valid() || w->typ == TYPE_WINDOW) continue;
    _CheckProps(*w);
    if (w->valid()) w->_update();
  }
  if (Fader) {
    Fader->x = left;
    Fader->y = top;
    coverScreen(Fader, screenW, screenH);
  }
}

}  // namespace kx
