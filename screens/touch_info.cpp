#include "screens/touch_info.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "core/texts.h"
#include "engine/engine.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

constexpr double kSlideTime = 500;
const Color kGrey{0.85f, 0.85f, 0.85f, 1};

std::string text(const char* key) { return Texts ? (*Texts)[key] : std::string(key); }

// A picture centred at (x, y), scaled uniformly to a width of w units.
ImagePtr picture(const GroupPtr& page, const std::string& file, double x, double y, double w) {
  ImagePtr image = newImage(page, file, x, y);
  if (image->width() > 0) image->xScale = image->yScale = w / image->width();
  return image;
}

// A white text widget of the page, at 4 % of the height.
void pageText(const GroupPtr& page, const char* name, const std::string& caption, const char* align, Value x,
              double y, double width) {
  if (!GUI) return;
  GUI->NewText(makeProps({{"name", name},
                          {"parentGroup", page},
                          {"theme", "theme_1"},
                          {"x", std::move(x)},
                          {"y", y},
                          {"width", width},
                          {"height", "auto"},
                          {"caption", caption},
                          {"textAlign", align},
                          {"textColor", Value::List{1.0, 1.0, 1.0}},
                          {"fontSize", 4 * vh}}));
}

// A rounded frame just behind the text widget `name`, so that it looks like a button (the whole
// panel takes the tap).
void buttonLook(const GroupPtr& page, const char* name) {
  const WidgetPtr widget = GUI ? GUI->GetHandle(name) : nullptr;
  const WidgetShape* shape = GUI ? GUI->GetShape(name) : nullptr;
  if (!widget || !shape) return;
  ShapePtr look = newRoundedRect(page, shape->X() + shape->W() / 2, shape->Y() + shape->H() / 2, shape->W(),
                                 shape->H(), 2.5 * vw);
  look->setFillColor({0, 0, 0, 0.25f});
  look->setStroke(0.5 * vw, kGrey);
  page->insert(size_t(page->indexOf(widget.get())), look);
}

}  // namespace

// [SECTION] Building

void TouchInfoOverlay::create(std::function<void()> onClosed) {
  if (shown()) tearDown();
  onClosed_ = std::move(onClosed);
  sliding_ = false;

  GrpTouchInfo = newGroup();
  GrpTouchInfo->name = "GrpTouchInfo";
  const double w = 90 * vw, h = 90 * vh, radius = 4 * vw;

  ShapePtr shadow = newRoundedRect(GrpTouchInfo, centerX + 4 * vw, centerY + 4 * vw, w, h, radius);
  shadow->setFillColor({0, 0, 0, 0.35f});

  ShapePtr stripes = newRoundedRect(GrpTouchInfo, centerX, centerY, w, h, radius);
  stripes->setFill(StripeFill{{4, 4, 4, 4}, 45, {1, 1, 1, 1}});
  stripes->blendMode = BlendMode::screen;
  stripes->alpha = 0.1;

  TouchBG = newRoundedRect(GrpTouchInfo, centerX, centerY, w, h, radius);
  TouchBG->name = "TouchBG";
  TouchBG->setFill(GradientFill{{1, 0.75f, 0.25f, 0.5f}, {0.75f, 0.25f, 0, 0.5f}, "right"});
  TouchBG->setStroke(vw, kGrey);
  TouchBG->setTapListener([this](const TapEvent&) {
    moveOut();
    return true;
  });
  // The panel holds the touches too: nothing of the game under it reacts while the player reads.
  TouchBG->setTouchListener([](const TouchEvent&) { return true; });

  buildGestures();
  buildRules();

  playSound("WOOSH3");
  slideIn();
}

void TouchInfoOverlay::buildGestures() {
  Grp1 = newGroup(GrpTouchInfo);
  Grp1->name = "Grp1";
  createOutlinedText(Grp1, text("MOVEMENT"), centerX, 5 * vh, 10 * vw);

  // Rotate: a tap that pulses.
  ImagePtr tap = picture(Grp1, "gfx/tap.png", 23 * vw, 15 * vh, 10 * vw);
  transition.to(tap, {.time = 500, .iterations = 999, .xScale = 2 * tap->xScale, .yScale = 2 * tap->yScale, .alpha = 0});
  picture(Grp1, "gfx/hand.png", 25 * vw, 20 * vh, 15 * vw);
  pageText(Grp1, "TXT1", text("MOVE_ROTATE"), "left", 35 * vw, 15 * vh, 60 * vw);

  // Move: the drag arrows.
  picture(Grp1, "gfx/drag.png", 23 * vw, 35 * vh, 17 * vw);
  picture(Grp1, "gfx/hand.png", 25 * vw, 40 * vh, 15 * vw);
  pageText(Grp1, "TXT2", text("MOVE_LEFT_RIGHT"), "left", 35 * vw, 32 * vh, 60 * vw);

  // Drop: a swipe that unrolls downwards from its top edge.
  ImagePtr swipe = picture(Grp1, "gfx/swipe.png", 26 * vw, 65 * vh, 17 * vw);
  swipe->anchorY = 0;
  // Unrolled, the arrow ends above the buttons' line at 75 % of the height, however tall the picture.
  const double fullY = swipe->height() > 0 ? std::min(swipe->yScale, 9 * vh / swipe->height()) : swipe->yScale;
  swipe->yScale = 0.1 * fullY;
  swipe->alpha = 0;
  transition.to(swipe, {.time = 750, .iterations = 999, .easing = easing::inOutBack, .yScale = fullY, .alpha = 1});
  picture(Grp1, "gfx/hand.png", 25 * vw, 60 * vh, 15 * vw);
  pageText(Grp1, "TXT3", text("MOVE_DROP"), "left", 35 * vw, 55 * vh, 60 * vw);

  pageText(Grp1, "TXT4", text("MOVE_BUTTONS"), "center", "center", 75 * vh, 90 * vw);
  pageText(Grp1, "TXT5", text("CONTINUE"), "center", "center", 87 * vh, 40 * vw);
  buttonLook(Grp1, "TXT5");
}

void TouchInfoOverlay::buildRules() {
  Grp2 = newGroup(GrpTouchInfo);
  Grp2->name = "Grp2";
  Grp2->isVisible = false;
  createOutlinedText(Grp2, text("INSTRUCTIONS"), centerX, 5 * vh, 10 * vw);
  pageText(Grp2, "TXT6", text("INSTRUCTIONS_TXT"), "left", 5 * vw, 10 * vh, 90 * vw);
  pageText(Grp2, "TXT7", text("START"), "center", "center", 87 * vh, 40 * vw);
  buttonLook(Grp2, "TXT7");
}

// [SECTION] Moving between the pages

void TouchInfoOverlay::slideIn() {
  sliding_ = true;
  GrpTouchInfo->x = deviceW;
  transition.to(GrpTouchInfo,
                {.time = kSlideTime, .easing = easing::outSine, .x = 0, .onComplete = [this] { sliding_ = false; }});
}

void TouchInfoOverlay::moveOut() {
  // One step per slide: a tap while the panel moves would run the next step twice.
  if (!shown() || sliding_) return;
  sliding_ = true;
  playSound("PRESS");
  playSound("WOOSH2");
  transition.to(GrpTouchInfo,
                {.time = kSlideTime, .easing = easing::outSine, .x = -deviceW, .onComplete = [this] { afterSlideOut(); }});
}

void TouchInfoOverlay::afterSlideOut() {
  if (Grp1 && Grp1->isVisible) {
    playSound("WOOSH3");
    Grp1->isVisible = false;
    Grp2->isVisible = true;
    slideIn();
    return;
  }
  cleanUp();
  Options.hideInstructions = true;
  saveSettings();
}

// [SECTION] Removing

void TouchInfoOverlay::tearDown() {
  if (TouchBG) {
    TouchBG->setTapListener(nullptr);
    TouchBG->setTouchListener(nullptr);
  }
  TouchBG.reset();
  // The page texts are TXT1, TXT2, ... with no gap.
  for (int i = 1; GUI; ++i) {
    const WidgetPtr widget = GUI->GetHandle("TXT" + std::to_string(i));
    if (!widget) break;
    widget->destroy();
  }
  delGroup(Grp1);
  delGroup(Grp2);
  delGroup(GrpTouchInfo);
  Grp1.reset();
  Grp2.reset();
  GrpTouchInfo.reset();
  sliding_ = false;
  onClosed_ = nullptr;
}

void TouchInfoOverlay::cleanUp() {
  if (!shown()) return;
  std::function<void()> onClosed = std::move(onClosed_);
  tearDown();
  if (onClosed) onClosed();
}

}  // namespace kx
