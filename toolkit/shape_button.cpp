// NewShapeButton: the body from the border, the press overlay and shine, caption, icon and
// picture layout, the pressed and released looks, and toggle groups of shape buttons.
#include "toolkit/shape_button.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "toolkit/button_parts.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

bool isAuto(const Value& v) { return v.isText() && v.asText() == "auto"; }

// The caption is drawn at twice its size and shown at half scale.
double shownWidth(const Text& t) { return t.width() * 0.5; }

// A rounded rectangle from its top-left corner, never of negative size.
ShapePtr roundedFromCorner(const GroupPtr& group, double x, double y, double w, double h, double radius) {
  auto r = newRoundedRect(group, x, y, std::max(w, 0.0), std::max(h, 0.0), radius);
  r->anchorX = r->anchorY = 0;
  return r;
}

// `pressColor` as it is stored: opaque black when absent, a missing opacity given as 100.
Value::List storedPressColor(const Value& v) {
  Value::List c = v.isList() ? v.asList() : Value::List{0.0, 0.0, 0.0, 100.0};
  while (c.size() < 3) c.push_back(0.0);
  if (c.size() < 4) c.push_back(100.0);
  return c;
}

// The stored colour as drawn: an opacity above 1 counts as fully opaque.
Color drawnColor(const Value::List& c) {
  return {float(c[0].asNumber()), float(c[1].asNumber()), float(c[2].asNumber()),
          float(std::min(c[3].asNumber(1), 1.0))};
}

// The picture's file: `image` in `baseDir`, or in the app's resource folder without one.
std::string picturePath(const Props& p) {
  const std::string& image = p.text("image");
  if (!p.has("baseDir")) return image;
  std::string dir = p["baseDir"].toText();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + image;
}

}  // namespace

ShapeButton::ShapeButton(Toolkit& g) : Widget(g, TYPE_SHAPEBUTTON) {}

// [SECTION] Creating

WidgetPtr Toolkit::NewShapeButton(const PropsPtr& props) {
  if (!props) return nullptr;
  auto button = std::make_shared<ShapeButton>(*this);
  if (!adopt(button, props, "NewShapeButton", 16, 16, 9999, 9999)) return nullptr;
  finish(button, "--> Widgets.NewShapeButton(): Created new shape button '" + button->widgetName() + "'.");
  return button->valid() ? button : nullptr;
}

// [SECTION] Building

bool ShapeButton::built() const { return PressGroup && Caption && Icon && numChildren() >= kPicture; }

void ShapeButton::_build() {
  PressGroup = nullptr;
  PressOverlay = Shine = nullptr;
  Caption = nullptr;
  Icon = nullptr;
  Picture = nullptr;
  pictureName_.clear();
  const Theme* th = theme();
  if (!th) return;
  insert(std::make_shared<Group>());
  PressGroup = std::make_shared<Group>();
  insert(PressGroup);
  Caption = std::make_shared<Text>(" ", TextStyle{});
  Caption->anchorX = 0;
  Caption->anchorY = 0.5;
  Caption->xScale = Caption->yScale = 0.5;
  applyCaptionStyle();
  insert(Caption);
  Icon = gui.newSprite(th->SetIcons, 1);
  Icon->anchorX = Icon->anchorY = 0.5;
  const double iconSize = Props->num("iconSize", th->ButtonIconSize);
  if (Icon->width() > 0 && Icon->height() > 0) {
    Icon->xScale = iconSize / Icon->width();
    Icon->yScale = iconSize / Icon->height();
  }
  insert(Icon);
}

void ShapeButton::applyCaptionStyle() {
  const Theme* th = theme();
  if (!Caption || !th || !valid()) return;
  // A plain text, not embossed.
  const TextStyle style = buttonCaptionStyle(*th, *Props);
  if (!sameStyle(style, Caption->style())) Caption->setStyle(style);
}

// [SECTION] Layout

void ShapeButton::drawPressGroup(double w, double h) {
  while (PressGroup->numChildren() > 0) PressGroup->childAt(PressGroup->numChildren() - 1)->removeSelf();
  PressOverlay = roundedFromCorner(PressGroup, 4, 4, w - 8, h - 8, 4);
  PressOverlay->setFillColor(drawnColor((*Props)["pressColor"].asList()));
  Shine = nullptr;
  if (!(*Props)["border"].asList().empty()) {
    Shine = roundedFromCorner(PressGroup, 4, 4, w - 8, h / 2 - 8, 4);
    Shine->setFillColor({1, 1, 1, float(Props->num("shineAlpha", 0.125))});
  }
}

void ShapeButton::updatePicture(double w, double h) {
  const kx::Props& p = *Props;
  const std::string& image = p.text("image");
  if (image != pictureName_) {
    if (Picture) Picture->removeSelf();
    Picture = nullptr;
    pictureName_ = image;
    Engine* engine = Engine::current();
    // A file that cannot be read gives an empty picture (the engine says which file and why): the
    // button keeps its size, body and touches.
    if (!image.empty() && engine) {
      Picture = std::make_shared<Image>(engine->loadBitmap(picturePath(p)), Bounds{});
      Picture->name = image;
      insert(Picture);
    }
  }
  if (!Picture) return;
  Icon->isVisible = false;
  Picture->anchorX = Picture->anchorY = 0.5;
  Picture->setWidth(w);
  Picture->setHeight(h);
  Picture->xScale = p.flag("flipIconX") ? -1 : 1;
  Picture->yScale = p.flag("flipIconY") ? -1 : 1;
}

void ShapeButton::_update() {
  const Theme* th = theme();
  if (!valid() || !th || !built()) return;
  kx::Props& p = *Props;
  const double f = th->widgetFrameSize;

  p.set("pressColor", storedPressColor(p["pressColor"]));
  applyCaptionStyle();

  // The width follows the caption; the check keeps the kind's limits and places it again.
  if (isAuto(p["width"])) {
    Caption->setText(p.text("caption"));
    p.set("width", (std::round(shownWidth(*Caption)) + f + 4) * p.num("scale", 1));
    gui._CheckProps(*this);
    if (!valid()) return;
    p.set("width", "auto");
  }
  const double w = Shape.W(), h = Shape.H();

  if (!isFading) alpha = restingAlpha();
  xScale = yScale = p.num("scale", 1);

  gui._AddBorder(*this);
  drawPressGroup(w, h);

  const std::string& caption = p.text("caption");
  const std::string& align = p.text("textAlign");
  const double margin = th->MarginX;
  Caption->setText(caption);
  gui._WrapGadgetText(*Caption, w - f - 4);
  const double cy = h / 2 + th->WidgetTextYOffset;

  const int icon = int(p.num("icon"));
  Icon->setFrameNumber(icon > 0 ? icon : 1);
  Icon->isVisible = icon > 0;
  const double flipX = p.flag("flipIconX") ? -1 : 1, flipY = p.flag("flipIconY") ? -1 : 1;
  auto scaleIcon = [&](double iw, double ih) {
    Icon->xScale = (Icon->width() > 0 ? iw / Icon->width() : 1) * flipX;
    Icon->yScale = (Icon->height() > 0 ? ih / Icon->height() : 1) * flipY;
  };
  const double iconSize = p.num("iconSize", th->ButtonIconSize);
  const CaptionPlaces at = placeCaptionAndIcon(align, w, margin, shownWidth(*Caption), iconSize / 2, icon > 0 && !caption.empty());
  captionX = at.captionX;
  captionY = cy;
  if (!caption.empty()) {
    scaleIcon(iconSize, iconSize);
    iconX = at.iconX;
    iconY = cy;
  } else {
    // Without a caption the icon fills the button.
    scaleIcon(w - 8, h - 8);
    iconX = w / 2;
    iconY = h / 2;
  }
  updatePicture(w, h);
  if (isFocus && inside)
    pressedLook();
  else
    releasedLook(nullptr);
}

// [SECTION] Looks

void ShapeButton::placeParts(double offset) {
  Caption->x = captionX + offset;
  Caption->y = captionY + offset;
  Icon->x = iconX + offset;
  Icon->y = iconY + offset;
  if (Picture) {
    Picture->x = iconX + offset;
    Picture->y = iconY + offset;
  }
}

void ShapeButton::pressedLook() {
  if (!valid() || !built()) return;
  if (PressOverlay) PressOverlay->alpha = 1;
  placeParts(Props->flag("disableOffset") ? 0 : 1);
}

void ShapeButton::releasedLook(const WidgetEvent* touch) {
  if (!valid() || !built()) return;
  kx::Props& p = *Props;
  const bool toggles = p.flag("toggleButton");
  if (touch && touch->inside && toggles) p.set("toggleState", !p.flag("toggleState"));

  if (touch && toggles && p.flag("toggleState") && p.has("toggleGroup"))
    untoggleGroup(*this, [](Widget& other) {
      if (auto* button = dynamic_cast<ShapeButton*>(&other)) button->releasedLook(nullptr);
    });

  // Hidden by its opacity, not its visibility: a button without a body takes its touches on it.
  if (PressOverlay) PressOverlay->alpha = p.flag("toggleState") ? 1 : 0;
  placeParts(0);
}

void ShapeButton::_drawPressed(const WidgetEvent&) { pressedLook(); }

void ShapeButton::_drawDragged(const WidgetEvent& e) {
  if (e.inside)
    pressedLook();
  else
    releasedLook(&e);
}

void ShapeButton::_drawReleased(const WidgetEvent& e) { releasedLook(&e); }

}  // namespace kx
