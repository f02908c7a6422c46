// The label: NewLabel, its caption and icon layout, setText, and removal.
#include "toolkit/label.h"

#include <cmath>
#include <string>

#include "toolkit/toolkit.h"

namespace kx {

namespace {

// Tells the text "auto" from a number, which is a fixed width.
bool isAuto(const Value& v) { return v.isText() && v.asText() == "auto"; }

// The caption is drawn at twice its size and shown at half scale.
double shownWidth(const Text& t) { return t.width() * 0.5; }

}  // namespace

void restyle(Text& text, const TextStyle& style) {
  // Every field of the style has to be compared: one left out here would not take effect when it
  // alone changes.
  auto same = [](const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  const TextStyle& now = text.style();
  if (now.font == style.font && now.size == style.size && now.wrapWidth == style.wrapWidth &&
      now.align == style.align && now.embossed == style.embossed && same(now.color, style.color) &&
      same(now.highlight, style.highlight) && same(now.shadow, style.shadow))
    return;
  text.setStyle(style);
}

Label::Label(Toolkit& g) : Widget(g, TYPE_LABEL) {}

// [SECTION] Creating

WidgetPtr Toolkit::NewLabel(const PropsPtr& props) {
  if (!props) return nullptr;
  const Theme* th = theme(props->has("theme") ? props->text("theme") : defaultTheme);
  // The frame size has to be known before adopt, which receives it among its arguments; without a
  // theme it is 0.
  const double f = th ? th->widgetFrameSize : 0;
  auto label = std::make_shared<Label>(*this);
  if (!adopt(label, props, "NewLabel", f, f, 9999, f)) return nullptr;
  finish(label, "--> Widgets.NewLabel(): Created new label '" + label->widgetName() + "'.");
  return label->valid() ? label : nullptr;
}

// [SECTION] Building

bool Label::built() const { return Caption && Icon && numChildren() >= kParts; }

void Label::_build() {
  // Cleared first, so that without a theme built() is false and _update leaves the label alone.
  Caption = nullptr;
  Icon = nullptr;
  const Theme* th = theme();
  if (!th) return;
  // The empty group takes position kBorder, which puts the caption and the icon at kCaption and
  // kIcon. The order of the inserts must match the enum.
  insert(std::make_shared<Group>());
  Caption = std::make_shared<Text>(" ", TextStyle{});
  Caption->anchorX = 0;
  Caption->anchorY = 0.5;
  Caption->xScale = Caption->yScale = 0.5;
  insert(Caption);
  Icon = gui.newSprite(th->SetIcons, 1);
  Icon->anchorX = Icon->anchorY = 0.5;
  insert(Icon);
}

void Label::applyCaptionStyle() {
  const Theme* th = theme();
  if (!Caption || !th || !valid()) return;
  const kx::Props& p = *Props;
  TextStyle style;
  style.font = th->WidgetFont;
  style.size = 2 * p.num("fontSize", th->WidgetFontSize);
  style.color = p.has("textColor") ? p["textColor"].asColor() : th->colorOf("WidgetTextColor");
  style.embossed = true;
  style.highlight = {0, 0, 0, 1};
  style.shadow = {0, 0, 0, 1};
  // _update comes through here each time, so an unchanged style costs only the comparison.
  restyle(*Caption, style);
}

// [SECTION] Layout

void Label::_update() {
  const Theme* th = theme();
  if (!valid() || !th || !built()) return;
  kx::Props& p = *Props;
  const double f = th->widgetFrameSize;
  applyCaptionStyle();
  // During a fade, alpha is left as the fade has set it.
  if (!isFading) alpha = restingAlpha();
  xScale = yScale = p.num("scale", 1);

  // The width follows the whole caption; the check keeps the limits and places the label again.
  if (isAuto(p["width"])) {
    // The caption is measured unwrapped. A shown width of 100.4 with a frame of 32 and a scale of
    // 1 gives 100 + 32 + 4 = 136. The number stands in "width" only while _CheckProps runs; "auto"
    // is put back so that the next update measures again. If the label is no longer valid after
    // the check, its properties are not touched any more.
    Caption->setText(p.text("caption"));
    p.set("width", (std::round(shownWidth(*Caption)) + f + 4) * p.num("scale", 1));
    gui._CheckProps(*this);
    if (!valid()) return;
    p.set("width", "auto");
  }
  const double w = Shape.W();

  gui._AddBorder(*this);

  const std::string& caption = p.text("caption");
  const std::string& align = p.text("textAlign");
  const double margin = th->MarginX;
  Caption->setText(caption);
  gui._WrapGadgetText(*Caption, w - 8);
  // Measured after wrapping, since the alignment needs the width that is really shown.
  const double cw = shownWidth(*Caption);
  double cx = margin;
  if (align == "right")
    cx = w - cw - margin;
  else if (align == "center")
    cx = (w - cw) / 2;

  const int icon = int(p.num("icon"));
  const double iconSize = p.num("iconSize", th->ButtonIconSize);
  // Frame 1 only fills in while the icon is hidden.
  Icon->setFrameNumber(icon > 0 ? icon : 1);
  // A negative scale mirrors the icon about its centre anchor, so its position needs no
  // correction.
  const double flipX = p.flag("flipIconX") ? -1 : 1, flipY = p.flag("flipIconY") ? -1 : 1;
  Icon->xScale = (Icon->width() > 0 ? iconSize / Icon->width() : 1) * flipX;
  Icon->yScale = (Icon->height() > 0 ? iconSize / Icon->height() : 1) * flipY;
  Icon->isVisible = icon > 0;
  const double s = iconSize / 2;
  double ix = margin + s;
  if (align == "right")
    ix = w - s - margin;
  else if (align == "center")
    ix = w / 2;

  // Alone, either part keeps the place found above. The numbers below use w = 200, cw = 60, margin
  // = 10 and iconSize = 20, so s = 10.
  if (icon > 0 && !caption.empty()) {
    // Icon and caption side by side as the alignment puts them...
    if (align == "left") {
      // The icon covers 10 to 30 and the caption starts at 34.
      cx = ix + s + 4;
    } else if (align == "center") {
      // The caption moves from 70 to 82 and the icon's centre to 68, so the pair covers 58 to 142,
      // centred on 100.
      cx += s + 2;
      ix = cx - s - 4;
    } else if (align == "right") {
      ix = w - s - margin;
      // The icon covers 170 to 190; the caption moves from 130 to 102 and ends at 162.
      cx -= 2 * s + 8;
    }
    // ...unless the icon is pinned to a side: the caption then keeps its own place.
    const std::string& pin = p.text("iconAlign");
    if (pin == "left") {
      ix = margin + s;
      // Takes back the shift made for the icon: from 82 to 70 when centred, from 102 to 130 at the
      // right.
      if (align == "center") cx -= s + 2;
      else if (align == "right") cx += 2 * s + 8;
    } else if (pin == "right") {
      ix = w - s - margin;
      // Back from 34 to the margin, 10.
      if (align == "left") cx -= 2 * s + 4;
    }
  }

  Caption->x = cx;
  Caption->y = f / 2 + th->WidgetTextYOffset;
  Icon->x = ix;
  Icon->y = f / 2;
}

// [SECTION] Caption and removal

std::string Label::getText() const { return valid() ? Props->text("caption") : std::string(); }

void Label::setText(const std::string& text) {
  if (!valid()) return;
  std::string caption = text;
  // Line breaks are stored as '|', and getText returns them that way.
  for (char& c : caption)
    if (c == '\n') c = '|';
  Props->set("caption", caption);
  _update();
}

void Label::destroy() {
  if (!valid()) return;
  if (Props->flag("isContainer")) {
    setTapListener(nullptr);
    // Copied, because destroying the border may end this label too and its properties with it;
    // hence the second validity check. The comparison with this stops a label that names itself
    // from calling destroy without end.
    const std::string border = Props->text("borderName");
    if (WidgetPtr w = gui.GetHandle(border); w && w.get() != this) w->destroy();
    if (!valid()) return;
  }
  Widget::destroy();
}

}  // namespace kx
