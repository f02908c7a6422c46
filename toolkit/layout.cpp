// Geometry: the area a widget is measured against, its size and position from numbers,
// percentages, keywords and "auto", its place in a parent, the layout of a window's content in
// lines, and the shortening of one-line captions.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "toolkit/toolkit.h"
#include "toolkit/window.h"

namespace kx {

namespace {

// "95%" → 95.
double percentOf(const std::string& text) {
  return std::strtod(text.substr(0, text.empty() ? 0 : text.size() - 1).c_str(), nullptr);
}

// The window whose content group holds the widget, or nullptr.
Widget* windowOf(const Widget& w) {
  Group* parent = w.parent();
  auto* window = parent ? dynamic_cast<Widget*>(parent->parent()) : nullptr;
  return window && window->contentGroup() == parent ? window : nullptr;
}

// Puts a child at its depth (1 = bottom) when `zindex` asks for one, else on top.
void insertAt(Group& group, const WidgetPtr& child, double zindex) {
  if (zindex > 0)
    group.insert(std::min(size_t(zindex - 1), group.numChildren()), child);
  else
    group.insert(child);
}

bool isAuto(const Value& v) { return v.isText() && v.asText() == "auto"; }

// The next UTF-8 character boundary at or after byte `n`.
size_t boundaryAfter(const std::string& s, size_t n) {
  while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
  return n;
}

// The character boundary at or before byte `n`.
size_t boundaryBefore(const std::string& s, size_t n) {
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

// [SECTION] Areas, sizes and positions

ParentArea Toolkit::_GetParentShape(Widget& w) {
  ParentArea a;
  if (Widget* window = windowOf(w)) {
    const Props& wp = *window->Props;
    const Theme* th = window->theme();
    const double margin = wp.num("margin");
    a.minX = margin;
    a.maxX = window->Shape.W() - margin;
    a.minY = margin;
    a.maxY = window->Shape.H() - margin - (th ? th->widgetFrameSize : 0);
  } else if (Group* parent = w.parent(); parent && parent != Stage.get()) {
    if (!parent->layoutBounds) parent->layoutBounds = Bounds{0, 0, deviceW, deviceH};
    const Bounds& b = *parent->layoutBounds;
    a.minX = b.xMin;
    a.maxX = b.xMax;
    a.minY = b.yMin;
    a.maxY = b.yMax;
  } else {
    a.minX = left;
    a.maxX = left + deviceW;
    a.minY = top;
    a.maxY = top + deviceH;
  }
  a.w = a.maxX - a.minX;
  a.h = a.maxY - a.minY;
  return a;
}

void Toolkit::_SetSize(Widget& w) {
  const Props& p = *w.Props;
  const ParentArea area = _GetParentShape(w);
  const double scale = p.num("scale", 1) != 0 ? p.num("scale", 1) : 1;
  auto resolve = [&](const char* key, std::optional<double>& size, double areaSize, const char* minKey,
                     const char* maxKey) {
    const Value& v = p[key];
    if (isAuto(v)) {
      // An "auto" size starts at the minimum; the widget or the window layout sets it later, and a
      // value it already has is kept.
      if (!size) size = p.num(minKey) / scale;
    } else if (v.isNumber()) {
      size = v.asNumber() / scale;
    } else {
      size = areaSize / 100 * percentOf(v.toText()) / scale;
    }
    *size = std::floor(std::clamp(*size, p.num(minKey) / scale, std::max(p.num(minKey), p.num(maxKey)) / scale));
  };
  resolve("width", w.Shape.w, area.w, "minWidth", "maxWidth");
  resolve("height", w.Shape.h, area.h, "minHeight", "maxHeight");
}

void Toolkit::_SetPos(Widget& w) {
  Props& p = *w.Props;
  const ParentArea area = _GetParentShape(w);
  const double scale = p.num("scale", 1);
  auto resolve = [&](const char* key, std::optional<double>& pos, double minV, double maxV, double areaSize,
                     double size, const char* low, const char* high, const char* axis) {
    const Value& v = p[key];
    const std::string text = v.toText();
    if (isAuto(v)) {
      if (!pos) pos = 0;
    } else if (v.isNumber()) {
      pos = v.asNumber();
    } else if (v.isText() && text == low) {
      pos = minV;
    } else if (v.isText() && text == "center") {
      pos = minV + areaSize * 0.5 - size * scale * 0.5;
    } else if (v.isText() && text == high) {
      pos = maxV - size * scale;
    } else if (v.isText() && text.find('%') != std::string::npos) {
      pos = minV + areaSize / 100 * percentOf(text);
    } else {
      error(std::string("!!! WIDGET ERROR: INVALID ") + axis + "-POS SPECIFIED FOR WIDGET '" + w.widgetName() + "'");
      p.set(key, 0);
      pos = 0;
    }
    pos = std::floor(*pos);
  };
  resolve("x", w.Shape.x, area.minX, area.maxX, area.w, w.Shape.W(), "left", "right", "X");
  resolve("y", w.Shape.y, area.minY, area.maxY, area.h, w.Shape.H(), "top", "bottom", "Y");
  w.x = w.Shape.X();
  w.y = w.Shape.Y();
}

// [SECTION] The parent

Value Toolkit::_SetWidgetParent(Widget& w, const Value& parent) {
  Props& p = *w.Props;
  const WidgetPtr self = w.self();
  const double zindex = p.num("zindex");

  // The window a parent names: by its name, or the window widget itself from an earlier check.
  WidgetPtr window;
  if (parent.isText()) window = GetHandle(parent.asText());
  else if (auto d = std::dynamic_pointer_cast<Widget>(parent.asDisplay())) window = d;
  const auto group = std::dynamic_pointer_cast<Group>(parent.asDisplay());

  // Already there: only the depth may change, so repeated checks are harmless.
  Group* current = w.parent();
  const bool inWindow = window && window->contentGroup() && current == window->contentGroup();
  if (current && (inWindow || (group && !window && current == group.get()))) {
    if (zindex > 0 && self) insertAt(*current, self, zindex);
    return parent;
  }

  p.set("myWindow", "");
  if (parent.isText() || window) {
    if (!window || !window->contentGroup() || w.contentGroup()) {
      // Said whatever the log level: the widget would silently land somewhere else.
      if (host_.console) host_.console("!!! WIDGET ERROR: Can't insert widget " + w.widgetName() + " into specified parent.");
      return {};
    }
    p.set("myWindow", window->widgetName());
    if (self) insertAt(*window->contentGroup(), self, zindex);
    print("--> Widgets: Inserted widget " + w.widgetName() + " to parent '" + window->widgetName() + "'.");
    return Value(DisplayObjectPtr(window));
  }
  GroupPtr target = group ? group : Stage;
  if (!target) return {};
  if (self) insertAt(*target, self, zindex);
  print("--> Widgets: Inserted widget " + w.widgetName() + " into display group or stage.");
  return Value(DisplayObjectPtr(target));
}

// [SECTION] Window layout

void Toolkit::_ArrangeWidgets(Widget& w, bool reposition) {
  if (!w.valid()) {
    error("!!! WIDGET ERROR: ArrangeWidgets(): Invalid widget handle.");
    return;
  }
  Group* content = w.contentGroup();
  if (!content) {
    _ArrangeWidget(w);
    return;
  }
  print("--> Widgets: Calculating layout for window " + w.widgetName());
  Props& p = *w.Props;
  const bool autoHeight = isAuto(p["height"]);
  double contentBottom = 0;
  // A copy: placing a child never changes the order, but a border's update may add to the group.
  const std::vector<DisplayObjectPtr> children = content->children();
  for (const DisplayObjectPtr& child : children) {
    auto widget = std::dynamic_pointer_cast<Widget>(child);
    if (!widget || !widget->valid() || !widget->Props->flag("includeInLayout")) continue;
    _ArrangeWidget(*widget);
    if (autoHeight) contentBottom = content->y + widget->Shape.Y() + widget->Shape.H();
  }
  if (autoHeight) {
    const double scale = p.num("scale", 1);
    contentBottom = std::max(contentBottom, p.num("minHeight") / scale);
    w.Shape.h = contentBottom + p.num("margin");
    if (reposition) _SetPos(w);
    w._update();
  }
  for (const DisplayObjectPtr& child : content->children()) {
    auto border = std::dynamic_pointer_cast<Widget>(child);
    if (border && border->valid() && border->typ == TYPE_BORDER && !border->Props->text("group").empty())
      border->_update();
  }
}

void Toolkit::_ArrangeWidget(Widget& w) {
  Widget* window = windowOf(w);
  Group* content = window ? window->contentGroup() : nullptr;
  if (!window || !content || !w.valid()) return;
  const Props& wp = *window->Props;
  const Props& p = *w.Props;
  const double m = wp.num("margin");
  const double rightLimit = window->Shape.W() - m;
  const bool fixedWidth = !isAuto(wp["width"]);
  const double lm = p.num("leftMargin"), tm = p.num("topMargin"), width = w.Shape.W();

  double x = m + lm, y = tm;
  bool nearest = true;
  for (int i = content->indexOf(&w) - 1; i >= 0; --i) {
    auto q = std::dynamic_pointer_cast<Widget>(content->childAt(size_t(i)));
    if (!q || !q->valid() || !q->Props->flag("includeInLayout")) continue;
    const WidgetShape& s = q->Shape;
    const Props& qp = *q->Props;
    if (nearest) {
      nearest = false;
      x = s.X() + s.W() + qp.num("rightMargin") + lm;
      y = s.Y() + tm;
      if (p.flag("newLayoutLine") || (fixedWidth && rightLimit < x + width)) {
        x = m + lm;
        y = s.Y() + s.H() + qp.num("bottomMargin") + tm;
      }
    } else if (y < s.Y() + s.H() && x < s.X() + s.W()) {
      // The corner lies above and left of an earlier widget's far corner: move past it.
      x = s.X() + s.W() + qp.num("rightMargin");
      if (fixedWidth && rightLimit < x + width) {
        x = m + lm;
        y = s.Y() + s.H() + qp.num("bottomMargin") + tm;
      }
    }
  }
  if (isAuto(p["x"])) {
    w.Shape.x = std::floor(x);
    w.x = *w.Shape.x;
  }
  if (isAuto(p["y"])) {
    w.Shape.y = std::floor(y);
    w.y = *w.Shape.y;
  }
}

// [SECTION] Caption shortening

void Toolkit::_WrapGadgetText(Text& text, double maxWidth) {
  const double limit = 2 * maxWidth;
  const std::string whole = text.text();
  if (whole.empty() || text.width() <= limit) return;
  // Grown one character at a time; the cut never splits a character.
  for (size_t n = boundaryAfter(whole, 1); n <= whole.size(); n = boundaryAfter(whole, n + 1)) {
    text.setText(whole.substr(0, n));
    if (text.width() > limit + 4) {
      const size_t keep = std::max<size_t>(boundaryBefore(whole, n >= 4 ? n - 3 : 1), 1);
      text.setText(whole.substr(0, boundaryAfter(whole, keep)) + "...");
      return;
    }
    if (n == whole.size()) break;
  }
  text.setText(whole);
}

}  // namespace kx
