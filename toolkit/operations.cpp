// The operations that take a widget's name, and borders.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

// The name form's lookup: the live widget, or nullptr after the operation's message.
WidgetPtr found(Toolkit& gui, const std::string& name, const std::string& message) {
  WidgetPtr w = gui.GetHandle(name);
  if (!w) gui.error(message);
  return w;
}

// Only builds the text; found() reports it, and only when the lookup fails.
std::string missing(const char* operation, const std::string& name) {
  return std::string("!!! WIDGET ERROR: ") + operation + "(): Widget '" + name + "' does not exist!";
}

// Stores all the changes before the one check, so properties that depend on each other, such as a
// size and its limits, are judged together. A "theme" key among them rebuilds the widget, even if
// its value is the same as before; otherwise a redraw is enough.
void applyChanges(Toolkit& gui, Widget& w, const Props& changes) {
  bool themeChanged = false;
  for (const auto& [key, value] : changes.fields()) {
    w.Props->set(key, value);
    themeChanged = themeChanged || key == "theme";
  }
  gui._CheckProps(w);
  if (themeChanged) w._create();
  else w._update();
}

}  // namespace

// [SECTION] Set and Get

void Toolkit::Set(const std::string& name, const std::string& property, Value value) {
  WidgetPtr w = found(*this, name, missing("Set", name));
  if (!w) return;
  // In this form the value is also the switch: a property set to true goes on to the widgets
  // inside a window, any other value stays with the named widget.
  const bool passOn = value.isTrue();
  applyChanges(*this, *w, Props{{property, value}});
  // Asked again because the check and the redraw have run since the lookup, and the widget may not
  // have survived them.
  if (passOn && w->valid())
    if (Group* content = w->contentGroup()) {
      // A copy, because setting an inner widget can move it to another depth, which would disturb
      // a loop over the live list.
      const std::vector<DisplayObjectPtr> children = content->children();
      for (const DisplayObjectPtr& child : children)
        if (auto inner = std::dynamic_pointer_cast<Widget>(child); inner && inner->valid())
          Set(inner->widgetName(), property, value);
      // Laid out once, after the last inner widget has changed, since a widget's place in the
      // lines depends on the sizes of those before it.
      w->layout(false);
    }
  print("--> Widgets.Set(): Updated properties of widget '" + name + "'.");
}

void Toolkit::Set(const std::string& name, const Props& changes, Value third) {
  WidgetPtr w = found(*this, name, missing("Set", name));
  if (!w) return;
  applyChanges(*this, *w, changes);
  // Here the third argument alone decides about passing on, and the same list of changes goes to
  // every valid inner widget.
  if (third.isTrue() && w->valid())
    if (Group* content = w->contentGroup()) {
      const std::vector<DisplayObjectPtr> children = content->children();
      for (const DisplayObjectPtr& child : children)
        if (auto inner = std::dynamic_pointer_cast<Widget>(child); inner && inner->valid())
          Set(inner->widgetName(), changes, third);
      w->layout(false);
    }
  print("--> Widgets.Set(): Updated properties of widget '" + name + "'.");
}

std::optional<Props> Toolkit::Get(const std::string& name) {
  WidgetPtr w = found(*this, name, missing("get", name));
  if (!w) return std::nullopt;
  // Returned by value: setting a field in the result does not touch the widget, which changes
  // through Set().
  return *w->Props;
}

Value Toolkit::Get(const std::string& name, const std::string& property) {
  WidgetPtr w = found(*this, name, missing("get", name));
  return w ? (*w->Props)[property] : Value();
}

std::optional<Props> Toolkit::Get(const std::string& name, const std::vector<std::string>& properties) {
  WidgetPtr w = found(*this, name, missing("get", name));
  if (!w) return std::nullopt;
  Props out;
  for (const std::string& key : properties) out.set(key, (*w->Props)[key]);
  return out;
}

// [SECTION] Show and Enable

void Toolkit::Show(const std::string& name, bool visible, Value fade) {
  WidgetPtr w = found(*this, name, missing("show", name));
  if (!w || w->isVisible == visible) return;
  // Stopped first so that two fades do not drive the same alpha.
  if (w->isFading) {
    transition.cancel(w->FadeTrans);
    w->isFading = false;
  }
  // True fades for 300, a number is its own duration, and anything else counts as 0 and switches
  // at once.
  const double time = fade.isTrue() ? 300 : fade.asNumber(0);
  if (time <= 0) {
    w->isVisible = visible;
    return;
  }
  const double resting = w->restingAlpha();
  // Visible during a fade in either direction, since a hidden object would show nothing of a
  // fade-out. The flag drops only when that fade ends.
  w->isVisible = true;
  w->alpha = visible ? 0 : resting;
  w->isFading = true;
  // The callback holds the widget weakly, so a pending fade does not keep a removed one alive. A
  // handle kept elsewhere can still lock, hence the valid() test too.
  std::weak_ptr<Widget> weak = w;
  w->FadeTrans = transition.to(w, {.time = time,
                                   .alpha = visible ? resting : 0.0,
                                   .onComplete = [weak, visible] {
                                     auto fading = weak.lock();
                                     if (!fading || !fading->valid()) return;
                                     // After a fade-out alpha is 0; it goes back to its resting
                                     // value while the widget is being hidden, because a later
                                     // Show() without a fade sets only isVisible. The value is
                                     // asked for anew, as Enable() may have changed it meanwhile.
                                     fading->alpha = fading->restingAlpha();
                                     fading->isVisible = visible;
                                     fading->isFading = false;
                                     fading->FadeTrans = {};
                                   }});
}

void Toolkit::Enable(const std::string& name, bool enabled) {
  WidgetPtr w = found(*this, name, "!!! WIDGET ERROR: Enable(): Widget '" + name + "' does not exist!");
  if (!w) return;
  w->Props->set("enabled", enabled);
  // Follows the flag's change, so that the resting opacity is that of the new state.
  w->alpha = w->restingAlpha();
}

// [SECTION] Lookups

WidgetShape* Toolkit::GetShape(const std::string& name) {
  WidgetPtr w = found(*this, name, missing("GetShape", name));
  // Points into the widget itself, so it must not be kept beyond the widget's removal.
  return w ? &w->Shape : nullptr;
}

// Silent when nothing is found, so it also serves as a plain test for existence; an entry whose
// widget is no longer valid counts as absent.
WidgetPtr Toolkit::GetHandle(const std::string& name) const {
  auto it = Widgets.find(name);
  return it != Widgets.end() && it->second->valid() ? it->second : nullptr;
}

std::optional<int> Toolkit::GetDepth(const std::string& name) {
  WidgetPtr w = found(*this, name, missing("GetDepth", name));
  if (!w || !w->parent()) return std::nullopt;
  // Counts from 1 at the bottom, like `zindex`: the child at index 2 has depth 3, and insertAt()
  // turns 3 back into index 2.
  return w->parent()->indexOf(w.get()) + 1;
}

// [SECTION] Removal

void Toolkit::_RemoveWidget(const std::string& nameRef) {
  // A copy: the name may live in the record this removal empties.
  const std::string name = nameRef;
  auto it = Widgets.find(name);
  if (it == Widgets.end() || !it->second->valid()) {
    error("!!! WIDGET ERROR: RemoveWidget(): No widget named '" + name + "' found!");
    return;
  }
  // Held to the end: the registry entry goes before the widget's last handle does.
  WidgetPtr w = it->second;
  // The focus goes with its button; a later one of the same name starts unfocused.
  if (name == focusName) ClearFocus();
  w->setTouchListener(nullptr);
  // The open input is closed only if it belongs to this widget; another widget's stays open.
  if (Input.lock() == w && closeInput) closeInput();
  if (w->isFading) transition.cancel(w->FadeTrans);
  w->isFading = false;
  w->dragEnabled = false;
  // The caller's record is emptied too: handlers and data held in it are let go.
  w->Props->clear();
  w->Props.reset();
  transition.cancel(w);
  w->removeSelf();
  Widgets.erase(name);
  print("--> Widgets: Removed widget '" + name + "'.");
}

void Toolkit::RemoveAllWidgets(bool unloadThemes) {
  if (unloadThemes) {
    std::vector<std::string> names;
    for (const auto& [name, theme] : Themes) names.push_back(name);
    for (const std::string& name : names) UnloadTheme(name);
  }
  // Names are collected first because each removal erases from the map being walked. A removal may
  // also take other widgets with it, so each name is looked up again before its turn.
  std::vector<std::string> names;
  for (const auto& [name, widget] : Widgets) names.push_back(name);
  for (const std::string& name : names)
    if (Widgets.count(name)) _RemoveWidget(name);
  // With no widget left no modal layer is open: the backdrop would block the screen for good.
  numModals = 0;
  if (Fader) {
    transition.cancel(Fader);
    Fader->removeSelf();
    Fader.reset();
  }
}

// [SECTION] Borders

void Toolkit::_AddBorder(Widget& w) {
  if (!w.valid()) return;
  // Child 0 is the group kept for the body, as ShapeButton inserts it first. It is emptied and
  // redrawn on each call, so repeated updates do not pile up shapes.
  auto group = std::dynamic_pointer_cast<Group>(w.childAt(0));
  if (!group) return;
  while (group->numChildren() > 0) group->childAt(group->numChildren() - 1)->removeSelf();
  const Value::List& border = (*w.Props)["border"].asList();
  const double width = w.Shape.W(), height = w.Shape.H();
  auto num = [&](size_t i, double fallback) { return i < border.size() ? border[i].asNumber(fallback) : fallback; };
  auto color = [&](size_t first) {
    return Color{float(num(first, 0)), float(num(first + 1, 0)), float(num(first + 2, 0)), float(num(first + 3, 1))};
  };
  if (!border.empty() && border[0].isText()) {
    const std::string& style = border[0].asText();
    const double radius = num(1, 2), line = num(2, 1);
    auto rounded = [&](double x, double y, double rw, double rh) {
      auto r = newRoundedRect(group, x, y, std::max(rw, 0.0), std::max(rh, 0.0), radius);
      r->anchorX = r->anchorY = 0;
      return r;
    };
    if (style == "normal") {
      auto r = rounded(0, 0, width, height);
      r->setFillColor(color(3));
      r->setStroke(line, color(7));
    } else if (style == "shadow") {
      // Shifted right and down by the line width. Entry 3 is the shadow's opacity here, not a red
      // value.
      auto r = rounded(line, line, width, height);
      r->setFillColor({0, 0, 0, float(num(3, 0.5))});
    } else {
      const Theme* th = w.theme();
      const Color high = th ? th->colorOf("EmbossColorHigh") : Color{1, 1, 1, 1};
      const Color low = th ? th->colorOf("EmbossColorLow") : Color{0, 0, 0, 1};
      auto outer = rounded(0, 0, width, height);
      outer->setFillColor(color(3));
      auto inner = rounded(line, line, width - 3 * line, height - 3 * line);
      inner->setFillColor({0, 0, 0, 0});
      const bool inset = style == "inset", outset = style == "outset";
      outer->setStroke(line, inset ? Color{high.r, high.g, high.b, 1} : outset ? Color{low.r, low.g, low.b, 1}
                                                                             : Color{0, 0, 0, 1});
      inner->setStroke(line, inset ? Color{low.r, low.g, low.b, 1} : outset ? Color{high.r, high.g, high.b, 1}
                                                                            : Color{0, 0, 0, 1});
    }
  }
  const Value::List& bg = (*w.Props)["bgImage"].asList();
  if (!bg.empty() && bg[0].isText() && !bg[0].asText().empty()) {
    Engine* engine = Engine::current();
    if (!engine) return;
    // Inserted after the border shapes, so it lies on top of them.
    auto image = newImage(group, engine->resourcePath(bg[0].asText()), 2, 2);
    image->anchorX = image->anchorY = 0;
    // An empty picture has no size to divide by. Otherwise a margin of 2 stays on each side: a
    // picture 48 wide in a widget 100 wide is scaled by 2 to 96.
    if (image->width() > 0 && image->height() > 0) {
      image->xScale = (width - 4) / image->width();
      image->yScale = (height - 4) / image->height();
    }
    image->alpha = bg.size() > 1 ? bg[1].asNumber(1) : 1;
    const std::string mode = bg.size() > 2 ? bg[2].asText() : "normal";
    // An unknown mode name draws as normal.
    image->blendMode = mode == "add" ? BlendMode::add
                       : mode == "multiply" ? BlendMode::multiply
                       : mode == "screen" ? BlendMode::screen
                                          : BlendMode::normal;
  }
}

}  // namespace kx
