/*
 * Reads a toolkit widget without changing it, to name its kind, explain why it can't be seen and
 * find where a finger lands. The last two both climb the parent chain, one testing visibility
 * flags, the other cutting an area by clips. Neither calls the other, so a hidden widget can still
 * get a press point.
 */
#include "tools/sim/widgets.h"

namespace kx::sim {

namespace {

struct KindName {
  int typ;
  const char* name;
};

// A kind left out of this table reads as "unknown" in messages.
constexpr KindName kKindNames[] = {
    {TYPE_WINDOW, "window"},
    {TYPE_BORDER, "border"},
    {TYPE_BUTTON, "button"},
    {TYPE_SQUAREBUTTON, "squareButton"},
    {TYPE_CHECKBOX, "checkbox"},
    {TYPE_RADIO, "radio"},
    {TYPE_TEXT, "text"},
    {TYPE_PROGBAR, "progBar"},
    {TYPE_SWITCH, "switch"},
    {TYPE_SLIDER, "slider"},
    {TYPE_LIST, "list"},
    {TYPE_LABEL, "label"},
    {TYPE_INPUT, "input"},
    {TYPE_DRAGBUTTON, "dragButton"},
    {TYPE_IMAGE, "image"},
    {TYPE_ICONBAR, "iconBar"},
    {TYPE_SHAPEBUTTON, "shapeButton"},
    {TYPE_TEXT_SIMPLE, "textSimple"},
    {TYPE_CUSTOMLIST, "customList"},
    {TYPE_CALENDAR, "calendar"},
    {TYPE_SCROLLVIEW, "scrollView"},
    {TYPE_CONTAINER, "container"},
};

// A holder as a message names it: a widget by its kind and name, a group by its label.
std::string describe(const DisplayObject& o) {
  // A widget that is not valid() falls through and is described as a group.
  if (const auto* w = dynamic_cast<const Widget*>(&o); w && w->valid())
    return std::string(widgetKindName(w->typ)) + " " + w->widgetName();
  if (!o.name.empty()) return "group \"" + o.name + "\"";
  return "a group";
}

}  // namespace

const char* widgetKindName(int typ) {
  for (const KindName& k : kKindNames)
    if (k.typ == typ) return k.name;
  return "unknown";
}

std::string whyHidden(const Widget& w, const DisplayObject& stage) {
  if (w.removed()) return "it was removed";
  if (!w.isVisible) return "it is hidden";
  const DisplayObject* o = &w;
  // The nearest hidden holder is the one reported; otherwise o ends at the topmost ancestor, which
  // must be the stage itself.
  for (; o->parent(); o = o->parent()) {
    const Group& holder = *o->parent();
    if (!holder.isVisible) return describe(holder) + " holding it is hidden";
  }
  if (o != &stage) return "it is not on the stage";
  return {};
}

std::optional<Vec2> pressPoint(const Widget& w, const Bounds& screen) {
  const double width = w.Shape.W(), height = w.Shape.H();
  Bounds area =
      width > 0 && height > 0 ? w.contentTransform().mapBounds({0, 0, width, height}) : w.contentBounds();
  area = area.intersect(screen);
  // A clip cuts touches as it cuts drawing, the widget's own as well as its holders'.
  for (const Group* g = &w; g; g = g->parent())
    if (g->clip()) area = area.intersect(g->contentTransform().mapBounds(*g->clip()));
  if (area.empty()) return std::nullopt;
  // On a screen spanning x 0 to 720, a widget from 600 to 800 is cut to 600..720 and pressed at
  // 660, not 700.
  return Vec2{(area.xMin + area.xMax) / 2, (area.yMin + area.yMax) / 2};
}

}  // namespace kx::sim
