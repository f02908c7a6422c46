/*
 * Computes a button caption's style, places caption and icon along the button's width, and clears
 * the toggled state of other widgets in a group. The style and placement functions only return
 * values, which the caller applies to its own display parts. Clearing a group does change other
 * widgets: it writes their properties, then hands each to the caller's redraw function.
 */
#include "toolkit/button_parts.h"

#include <vector>

#include "toolkit/toolkit.h"

namespace kx {

namespace {

bool sameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

TextStyle buttonCaptionStyle(const Theme& theme, const Props& p) {
  TextStyle style;
  style.font = theme.WidgetFont;
  style.size = 2 * p.num("fontSize", theme.WidgetFontSize);
  if (p.has("textColor"))
    style.color = p["textColor"].asColor();
  else
    style.color = theme.colors.count("ButtonTextColor") ? theme.colorOf("ButtonTextColor")
                                                         : theme.colorOf("WidgetTextColor");
  return style;
}

bool sameStyle(const TextStyle& a, const TextStyle& b) {
  return a.font == b.font && a.size == b.size && a.wrapWidth == b.wrapWidth && a.align == b.align &&
         a.embossed == b.embossed && sameColor(a.color, b.color) && sameColor(a.highlight, b.highlight) &&
         sameColor(a.shadow, b.shadow);
}

CaptionPlaces placeCaptionAndIcon(const std::string& align, double w, double margin, double cw, double s,
                                  bool paired) {
  CaptionPlaces at{margin, margin + s};
  if (align == "right") {
    at.captionX = w - margin - cw;
    at.iconX = w - s - margin;
  } else if (align == "center") {
    at.captionX = (w - cw) / 2;
    at.iconX = w / 2;
  }
  if (!paired) return at;
  if (align == "left") {
    at.captionX = at.iconX + s + 4;
  } else if (align == "center") {
    // At width 100, caption width 40 and half icon size 10, the caption moves from 30 to 42 and
    // the icon's centre to 28. Together they span 18 to 82, centred on 50.
    at.captionX += s + 2;
    at.iconX = at.captionX - s - 4;
  } else if (align == "right") {
    at.captionX -= 2 * s + 4;
  }
  return at;
}

void untoggleGroup(Widget& w, void (*redraw)(Widget&)) {
  if (!w.valid()) return;
  const Value group = (*w.Props)["toggleGroup"];
  // A snapshot: redrawing a widget could change the registry.
  std::vector<WidgetPtr> all;
  // The copied pointers also keep a widget alive if a redraw removes it; the validity test then
  // skips it.
  for (const auto& entry : w.gui.Widgets) all.push_back(entry.second);
  for (const WidgetPtr& other : all) {
    if (other.get() == &w || !other->valid() || other->typ != w.typ) continue;
    Props& op = *other->Props;
    if (!op.flag("toggleButton") || !op.flag("toggleState") || !op.has("toggleGroup") || !(op["toggleGroup"] == group))
      continue;
    // Must come before the redraw, which picks its frames from this property.
    op.set("toggleState", false);
    redraw(*other);
  }
}

}  // namespace kx
