// The property check every constructor runs, and Set, rotation and widgets that measure themselves
// run again: defaults, the parent, the limits, then size and position.
#include <string>

#include "toolkit/toolkit.h"

namespace kx {

namespace {

// Line feeds in a caption are line breaks, written "|".
std::string captionText(const Value& caption) {
  std::string text = caption.toText();
  for (char& c : text)
    if (c == '\n') c = '|';
  return text;
}

}  // namespace

void Toolkit::_CheckProps(Widget& w) {
  Props& p = *w.Props;
  const Theme* th = theme(p.text("theme"));
  if (!th) {
    error("!!! WIDGET ERROR: _CheckProps(): Unknown theme '" + p["theme"].toText() + "' for widget '" +
          p["name"].toText() + "'.");
    return;
  }

  // Defaults that depend on the widget.
  if (!p.has("name") || p["name"].isEmptyText()) p.set("name", "Widget" + std::to_string(widgetCount));
  for (auto [limit, kind] : {std::pair{"minWidth", "minW"}, {"maxWidth", "maxW"}, {"minHeight", "minH"},
                             {"maxHeight", "maxH"}})
    if (!p.has(limit) || p[limit].isEmptyText()) p.set(limit, p[kind]);
  if (!p.has("color")) p.set("color", th->color);
  for (const auto& [key, value] : Defaults.fields())
    if (!p.has(key) || p[key].isEmptyText()) p.set(key, value);
  if (!p.has("fontSize")) p.set("fontSize", th->WidgetFontSize);
  if (!p.has("iconSize")) {
    const bool list = w.typ == TYPE_LIST || w.typ == TYPE_CUSTOMLIST;
    p.set("iconSize", list ? th->ListIconSize : w.typ == TYPE_WINDOW ? th->WindowIconSize : th->ButtonIconSize);
  }

  p.set("parentGroup", _SetWidgetParent(w, p["parentGroup"]));

  p.set("caption", captionText(p["caption"]));

  // Limits below the kind's or crossed over each other are put right, comparing as they stand.
  const double scale = p.num("scale", 1);
  if (p.num("minWidth") < p.num("minW")) p.set("minWidth", p.num("minW") * scale);
  if (p.num("minHeight") < p.num("minH")) p.set("minHeight", p.num("minH") * scale);
  if (p.num("maxWidth") < p.num("minWidth"))
    p.set("maxWidth", p.num("minWidth") * scale);
  else if (p.num("maxWidth") > p.num("maxW"))
    p.set("maxWidth", p.num("maxW") * scale);
  if (p.num("maxHeight") < p.num("minHeight"))
    p.set("maxHeight", p.num("minHeight") * scale);
  else if (p.num("maxHeight") > p.num("maxH"))
    p.set("maxHeight", p.num("maxH") * scale);

  _SetSize(w);
  _SetPos(w);
}

}  // namespace kx
