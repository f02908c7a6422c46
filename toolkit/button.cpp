// The push button: NewButton, its three-piece frame, caption and icon layout, the pressed,
// dragged and released looks, and toggle groups.
#include "toolkit/button.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "toolkit/button_parts.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

constexpr Color kBlack{0, 0, 0, 1};

bool isAuto(const Value& v) { return v.isText() && v.asText() == "auto"; }

// The caption is drawn at twice its size and shown at half scale.
double shownWidth(const Text& t) { return t.width() * 0.5; }

}  // namespace

Button::Button(Toolkit& g) : Widget(g, TYPE_BUTTON) {}

// [SECTION] Creating

WidgetPtr Toolkit::NewButton(const PropsPtr& props) {
  // A null record is refused before the theme lookup, which reads from it.
  if (!props) return nullptr;
  // One theme frame high; adopt reports a theme that is not loaded.
  const Theme* th = theme(props->has("theme") ? props->text("theme") : defaultTheme);
  const double f = th ? th->widgetFrameSize : 0;
  auto button = std::make_shared<Button>(*this);
  // The limits are the least width and height, then the greatest. Both heights are one frame, so
  // the bar cannot grow taller. With a frame of 30 the button is at least 63 wide and exactly 30
  // high, before scaling.
  if (!adopt(button, props, "NewButton", 2.1 * f, f, 9999, f)) return nullptr;
  finish(button, "--> Widgets.NewButton(): Created new button '" + button->widgetName() + "'.");
  // Validity is tested again after finish, so the caller gets null instead of a button that did
  // not survive it.
  return button->valid() ? button : nullptr;
}

// [SECTION] Building

bool Button::built() const {
  // Layout and looks use the parts without further null checks, so they ask this first. The child
  // count covers the border group as well.
  return LeftCap && Middle && RightCap && Caption && Icon && numChildren() >= kParts;
}

// The parts are cleared first, so that a theme that cannot be found leaves built() false. The
// insertion order has to match the Part enum, because it is also the drawing order.
void Button::_build() {
  LeftCap = Middle = RightCap = Icon = nullptr;
  Caption = nullptr;
  const Theme* th = theme();
  if (!th) return;
  const double f = th->widgetFrameSize;
  insert(std::make_shared<Group>());
  auto piece = [&](const char* frame, double anchorX, double x) {
    SpritePtr s = gui.newSprite(th->Set, th->frameOf(frame));
    s->anchorX = anchorX;
    s->anchorY = 0;
    s->x = x;
    insert(s);
    return s;
  };
  // The right cap is anchored at its right edge, so the layout can set its x to the button's width
  // directly.
  LeftCap = piece("Frame_Button_L", 0, 0);
  Middle = piece("Frame_Button_M", 0, f);
  RightCap = piece("Frame_Button_R", 1, f);
  Caption = std::make_shared<Text>(" ", TextStyle{});
  Caption->anchorX = 0;
  Caption->anchorY = 0.5;
  // Halves the doubled font size from buttonCaptionStyle. Measurements of this text must be halved
  // too, as shownWidth does.
  Caption->xScale = Caption->yScale = 0.5;
  applyCaptionStyle();
  insert(Caption);
  Icon = gui.newSprite(th->SetIcons, 1);
  Icon->anchorX = Icon->anchorY = 0.5;
  insert(Icon);
}

void Button::applyCaptionStyle() {
  const Theme* th = theme();
  if (!Caption || !th || !valid()) return;
  TextStyle style = buttonCaptionStyle(*th, *Props);
  style.embossed = true;
  style.highlight = kBlack;
  style.shadow = kBlack;
  if (!sameStyle(style, Caption->style())) Caption->setStyle(style);
}

// [SECTION] Layout

void Button::_update() {
  const Theme* th = theme();
  if (!valid() || !th || !built()) return;
  kx::Props& p = *Props;
  const double f = th->widgetFrameSize;
  applyCaptionStyle();

  // The width follows the whole caption; the icon is not counted. The property check keeps the
  // kind's minimum and places the button again with its new width.
  if (isAuto(p["width"])) {
    // The caption is set unwrapped before it is measured. A text 122.8 wide shows as 61.4, so with
    // a frame of 30 and scale 1 the width becomes 61 + 30 + 4 = 95.
    Caption->setText(p.text("caption"));
    const double scale = p.num("scale", 1);
    p.set("width", (std::round(shownWidth(*Caption)) + f + 4) * scale);
    gui._CheckProps(*this);
    if (!valid()) return;
    // Putting "auto" back makes the next update measure again; otherwise a later caption would
    // keep this width.
    p.set("width", "auto");
  }
  // Read only after the check above, which may have changed the size.
  const double w = Shape.W();

  if (!isFading) alpha = restingAlpha();
  xScale = yScale = p.num("scale", 1);

  if (p.has("color")) {
    const Color c = p["color"].asColor();
    for (const SpritePtr& s : {LeftCap, Middle, RightCap}) s->setFillColor({c.r, c.g, c.b, 1});
  }

  gui._AddBorder(*this);

  for (const SpritePtr& s : {LeftCap, Middle, RightCap}) {
    s->setWidth(f);
    s->setHeight(f);
    s->y = 0;
  }
  LeftCap->x = 0;
  Middle->x = f;
  // At width 100 with a frame of 30, the middle runs from 30 to 70 and the right cap ends at 100.
  // The floor of zero covers a button narrower than its two caps.
  Middle->setWidth(std::max(0.0, w - 2 * f));
  RightCap->x = w;

  const int icon = int(p.num("icon"));
  const std::string& caption = p.text("caption");
  const std::string& align = p.text("textAlign");
  const double margin = th->MarginX;

  Caption->setText(caption);
  gui._WrapGadgetText(*Caption, icon != 0 ? w - f - 4 : w - 4);

  const double iconSize = p.num("iconSize", th->ButtonIconSize);
  // Without an icon the sprite still gets frame 1, a real frame to measure, and is then hidden.
  Icon->setFrameNumber(icon > 0 ? icon : 1);
  const double flipX = p.flag("flipIconX") ? -1 : 1, flipY = p.flag("flipIconY") ? -1 : 1;
  Icon->xScale = (Icon->width() > 0 ? iconSize / Icon->width() : 1) * flipX;
  Icon->yScale = (Icon->height() > 0 ? iconSize / Icon->height() : 1) * flipY;
  Icon->isVisible = icon > 0;
  const CaptionPlaces at =
      placeCaptionAndIcon(align, w, margin, shownWidth(*Caption), iconSize / 2, icon > 0 && !caption.empty());
  captionX = at.captionX;
  captionY = f / 2 + th->WidgetTextYOffset;
  iconX = at.iconX;
  iconY = f / 2;
  // A layout during a press keeps the pressed look. The other branch passes null, so laying out
  // never flips the toggle.
  if (isFocus && inside)
    pressedLook();
  else
    releasedLook(nullptr);
}

// [SECTION] Looks

void Button::showFrames(const char* l, const char* m, const char* r) {
  const Theme* th = theme();
  if (!th) return;
  LeftCap->setFrameNumber(th->frameOf(l));
  Middle->setFrameNumber(th->frameOf(m));
  RightCap->setFrameNumber(th->frameOf(r));
}

// Draws only and changes no state. Both positions are computed from the stored layout places, so
// repeated calls while dragging do not add up the offset.
void Button::pressedLook() {
  if (!valid() || !built()) return;
  if (Props->flag("toggleState"))
    showFrames("Frame_ButtonToggled_L", "Frame_ButtonToggled_M", "Frame_ButtonToggled_R");
  else
    showFrames("Frame_ButtonDown_L", "Frame_ButtonDown_M", "Frame_ButtonDown_R");
  const double offset = Props->flag("disableOffset") ? 0 : 1;
  Caption->x = captionX + offset;
  Caption->y = captionY + offset;
  Icon->x = iconX + offset;
  Icon->y = iconY + offset;
}

void Button::releasedLook(const WidgetEvent* touch) {
  if (!valid() || !built()) return;
  kx::Props& p = *Props;
  const bool toggles = p.flag("toggleButton");
  // Only a release inside the button flips the state. This comes before the group step and the
  // choice of frames, since both read the new value.
  if (touch && touch->inside && toggles) p.set("toggleState", !p.flag("toggleState"));

  if (touch && toggles && p.flag("toggleState") && p.has("toggleGroup"))
    untoggleGroup(*this, [](Widget& other) {
      // The null touch stops the other button from flipping its own state or starting another pass
      // over the group.
      if (auto* button = dynamic_cast<Button*>(&other))
        button->releasedLook(nullptr);
      else
        other._update();
    });

  if (p.flag("toggleState"))
    showFrames("Frame_ButtonToggled_L", "Frame_ButtonToggled_M", "Frame_ButtonToggled_R");
  else
    showFrames("Frame_Button_L", "Frame_Button_M", "Frame_Button_R");
  Caption->x = captionX;
  Caption->y = captionY;
  Icon->x = iconX;
  Icon->y = iconY;
}

void Button::_drawPressed(const WidgetEvent&) { pressedLook(); }

// Outside the button the event carries a false `inside`, so the released look appears without a
// flip. Dragging back in restores the pressed look.
void Button::_drawDragged(const WidgetEvent& e) {
  if (e.inside)
    pressedLook();
  else
    releasedLook(&e);
}

void Button::_drawReleased(const WidgetEvent& e) { releasedLook(&e); }

// [SECTION] Convenience

void Button::setCaption(const std::string& text) { set("caption", text); }

void Button::setIcon(int frame) { set("icon", frame); }

void Button::setToggleState(bool toggled) { set("toggleState", toggled); }

// An invalid button reports false, as its properties must not be read.
bool Button::getToggleState() const { return valid() && Props->flag("toggleState"); }

}  // namespace kx
