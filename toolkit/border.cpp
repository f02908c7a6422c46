// NewBorder: a border shape standing by itself, or fitted around the visible members of a group.
#include "toolkit/border.h"

#include <algorithm>
#include <memory>
#include <string>

#include "toolkit/toolkit.h"

namespace kx {

Border::Border(Toolkit& g) : Widget(g, TYPE_BORDER) {}

WidgetPtr Toolkit::NewBorder(const PropsPtr& props) {
  if (!props) return nullptr;
  // adopt reports a theme that is not loaded; the limits only matter once it is.
  const Theme* th = theme(props->has("theme") ? props->text("theme") : defaultTheme);
  const double f = th ? th->widgetFrameSize : 0;
  auto border = std::make_shared<Border>(*this);
  if (!adopt(border, props, "NewBorder", f, f, 9999, 9999)) return nullptr;
  finish(border, "--> Widgets.NewBorder(): Created new widget '" + border->widgetName() + "'.");
  return border->valid() ? border : nullptr;
}

void Border::_build() {
  insert(std::make_shared<Group>());
}

std::optional<Bounds> Border::membersBox() const {
  if (!valid()) return std::nullopt;
  const std::string& group = Props->text("group");
  std::optional<Bounds> box;
  for (const auto& [name, w] : gui.Widgets) {
    if (!w->valid() || w.get() == this || !w->isVisible || w->parent() != parent()) continue;
    const std::string& memberGroup = w->Props->text("group");
    // A border that follows a group is no member of another: two of them would hold each other
    // at their old size, and one without members yet would stretch the other to its own corner.
    if (w->typ == TYPE_BORDER && !memberGroup.empty()) continue;
    if (group != "auto" && memberGroup != group) continue;
    const double scale = w->Props->num("scale", 1);
    const Bounds b{w->x, w->y, w->x + w->Shape.W() * scale, w->y + w->Shape.H() * scale};
    if (!box) {
      box = b;
      continue;
    }
    box->xMin = std::min(box->xMin, b.xMin);
    box->yMin = std::min(box->yMin, b.yMin);
    box->xMax = std::max(box->xMax, b.xMax);
    box->yMax = std::max(box->yMax, b.yMax);
  }
  return box;
}

void Border::_update() {
  if (!valid()) return;
  kx::Props& p = *Props;
  if (!isFading) alpha = restingAlpha();
  const double scale = p.num("scale", 1) != 0 ? p.num("scale", 1) : 1;
  xScale = yScale = scale;
  p.set("includeInLayout", false);

  if (!p.text("group").empty()) {
    p.set("x", 0);
    p.set("y", 0);
    const std::optional<Bounds> box = membersBox();
    if (!box) {
      // Nothing to surround: nothing is drawn until an update finds members.
      if (auto drawing = std::dynamic_pointer_cast<Group>(childAt(0)))
        while (drawing->numChildren() > 0) drawing->childAt(drawing->numChildren() - 1)->removeSelf();
      return;
    }
    Shape.x = box->xMin;
    Shape.y = box->yMin;
    // The spans are in the parent's units; the border's own units are those over its scale.
    Shape.w = box->width() / scale;
    Shape.h = box->height() / scale;
    x = *Shape.x;
    y = *Shape.y;
  }
  gui._AddBorder(*this);
}

}  // namespace kx
