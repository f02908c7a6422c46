// The window: NewWindow, its frame and title bar, slides, the close button and resize grip, the
// modal backdrop, and destroy.
#include "toolkit/window.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/engine.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

// Frame group children by position, bottom up.
enum FramePart : size_t {
  kBackground,
  kRightEdge,
  kLeftEdge,
  kTopEdge,
  kBottomEdge,
  kCornerBR,
  kCornerTL,
  kCornerTR,
  kCornerBL,
  kGradient,
  kCloseButton,
  kResizeButton,
  kIcon,
  kCaption,
  kFrameParts
};

struct PartSpec {
  const char* frame;
  double anchorX, anchorY;
};

// The nine sprites of the frame, in the order of FramePart.
constexpr PartSpec kNineParts[] = {
    {"Frame_Win_BG", 0, 0}, {"Frame_Win_R", 1, 0},  {"Frame_Win_L", 0, 0},
    {"Frame_Win_T", 0, 0},  {"Frame_Win_B", 0, 1},  {"Frame_Win_BR", 1, 1},
    {"Frame_Win_TL", 0, 0}, {"Frame_Win_TR", 1, 0}, {"Frame_Win_BL", 0, 1},
};

void clear(Group& g) {
  while (g.numChildren() > 0) g.childAt(g.numChildren() - 1)->removeSelf();
}

bool isLeft(const std::string& direction) {
  return direction == "left";
}

}  // namespace

// The groups exist from the start: the property check already knows the window as a container,
// so it never places a window inside another one.
Window::Window(Toolkit& g)
    : Widget(g, TYPE_WINDOW),
      ShadowGroup(std::make_shared<Group>()),
      FrameGroup(std::make_shared<Group>()),
      WidgetsGroup(std::make_shared<Group>()) {}

// [SECTION] Creating

WidgetPtr Toolkit::NewWindow(const PropsPtr& props) {
  if (!props) return nullptr;
  // The kind's limits are three frames of the theme; adopt reports a theme that is not loaded.
  const Theme* th = theme(props->has("theme") ? props->text("theme") : defaultTheme);
  const double f = th ? th->widgetFrameSize : 0;
  auto window = std::make_shared<Window>(*this);
  if (!adopt(window, props, "NewWindow", 3 * f, 3 * f, 9999, 9999)) return nullptr;

  for (const GroupPtr& g : {window->ShadowGroup, window->FrameGroup, window->WidgetsGroup}) window->insert(g);
  std::weak_ptr<Window> weak = window;
  window->FrameGroup->setTouchListener([this, weak](const TouchEvent& e) {
    auto w = weak.lock();
    if (!w || !w->valid()) return false;
    return _OnWindowTouch(*w, e);
  });

  finish(window, "--> Widgets.NewWindow(): Created new window '" + window->widgetName() + "'.");
  if (!window->valid()) return nullptr;

  const bool modal = (*props)["modal"].isTrue();
  if (modal) ++numModals;
  // A backdrop that exists stays under the modal layers, also when this window is not one.
  if (modal || Fader) raiseFader();
  return window;
}

// [SECTION] Building and drawing

void Window::_build() {
  const Theme* th = theme();
  if (!th || !FrameGroup) return;
  clear(*FrameGroup);
  auto sprite = [&](const ThemeSheet& sheet, int frame, double ax, double ay) {
    SpritePtr s = gui.newSprite(sheet, frame);
    s->anchorX = ax;
    s->anchorY = ay;
    FrameGroup->insert(s);
    return s;
  };
  for (const PartSpec& part : kNineParts)
    sprite(th->Set, th->frameOf(part.frame), part.anchorX, part.anchorY);
  newGroup(FrameGroup);

  CloseButton = sprite(th->Set, th->frameOf("Frame_Win_CloseButton"), 1, 0);
  CloseButton->xScale = CloseButton->yScale = th->CloseButtonScale;
  std::weak_ptr<Window> weak = std::static_pointer_cast<Window>(self());
  CloseButton->setTouchListener([weak](const TouchEvent& e) {
    auto w = weak.lock();
    return w && w->valid() && w->_OnWindowClose(e);
  });
  ResizeButton = sprite(th->Set, th->frameOf("Frame_Win_ResizeButton"), 1, 1);
  ResizeButton->setTouchListener([weak](const TouchEvent& e) {
    auto w = weak.lock();
    return w && w->valid() && w->_OnWindowResize(e);
  });
  Icon = sprite(th->SetIcons, 1, 0.5, 0.5);
  // Drawn at twice the size and shown at half scale, for sharp text.
  Caption = gui.createOutlinedText(FrameGroup, " ", 0, 0, th->WindowCaptionFont, 2 * th->WindowFontSize);
  Caption->xScale = Caption->yScale = 0.5;
}

void Window::_update() {
  const Theme* th = theme();
  if (!valid() || !th || !FrameGroup || FrameGroup->numChildren() < kFrameParts) return;
  const kx::Props& p = *Props;
  const double w = Shape.W(), h = Shape.H(), f = th->widgetFrameSize;
  auto part = [&](size_t i) { return FrameGroup->childAt(i); };

  if (!isFading) alpha = restingAlpha();
  xScale = yScale = p.num("scale", 1);
  WidgetsGroup->y = f;
  FrameGroup->alpha = p["windowAlpha"].isNumber() ? p["windowAlpha"].asNumber() : th->WindowFrameAlpha;

  if (p.has("color")) {
    const Color c = p["color"].asColor();
    for (const DisplayObjectPtr& child : FrameGroup->children())
      if (child->kind() == DisplayObject::Kind::image) child->setFillColor({c.r, c.g, c.b, 1});
  }

  // A shadow of the same size is kept: making it anew would rasterise it again on the next frame.
  auto oldShadow = ShadowGroup->numChildren() == 1 ? std::dynamic_pointer_cast<kx::Shape>(ShadowGroup->childAt(0)) : nullptr;
  const bool sameShadow = oldShadow && oldShadow->width() == w && oldShadow->height() == h &&
                          oldShadow->cornerRadius() == th->WindowShadowCornerSize;
  if (!p["shadow"].truthy() || !sameShadow) clear(*ShadowGroup);
  if (p["shadow"].truthy()) {
    const double off = th->WindowShadowOffset;
    auto shadow = sameShadow ? oldShadow : newRoundedRect(ShadowGroup, off, off, w, h, th->WindowShadowCornerSize);
    shadow->anchorX = shadow->anchorY = 0;
    shadow->x = shadow->y = off;
    if (!sameShadow) shadow->setFillColor({0, 0, 0, float(th->WindowShadowAlpha)});
  }

  auto place = [&](size_t i, double x, double y, std::optional<double> pw, std::optional<double> ph) {
    const DisplayObjectPtr o = part(i);
    o->x = x;
    o->y = y;
    o->setWidth(pw.value_or(f));
    o->setHeight(ph.value_or(f));
  };
  const double innerW = std::max(0.0, w - 2 * f), innerH = std::max(0.0, h - 2 * f);
  place(kBackground, f, f, innerW, innerH);
  place(kRightEdge, w, f, {}, innerH);
  place(kLeftEdge, 0, f, {}, innerH);
  place(kTopEdge, f, 0, innerW, {});
  place(kBottomEdge, f, h, innerW, {});
  place(kCornerBR, w, h, {}, {});
  place(kCornerTL, 0, 0, {}, {});
  place(kCornerTR, w, 0, {}, {});
  place(kCornerBL, 0, h, {}, {});

  auto gradient = std::static_pointer_cast<Group>(part(kGradient));
  clear(*gradient);
  if (p.has("gradientColor1") && p.has("gradientColor2")) {
    const double m = th->WindowGradientMargin;
    auto panel = newRoundedRect(gradient, m, m, std::max(0.0, w - 2 * m), std::max(0.0, h - 2 * m), 8);
    panel->anchorX = panel->anchorY = 0;
    panel->setFill(GradientFill{p["gradientColor1"].asColor(), p["gradientColor2"].asColor(),
                                p.text("gradientDirection").empty() ? "left" : p.text("gradientDirection")});
  }

  CloseButton->x = w + th->CloseButtonXOffset;
  CloseButton->y = th->CloseButtonYOffset;
  CloseButton->isVisible = p["closeButton"].truthy();

  ResizeButton->x = w;
  ResizeButton->y = h;
  ResizeButton->isVisible = p["resizable"].truthy();

  const double iconSize = p.num("iconSize", th->WindowIconSize);
  const int icon = int(p.num("icon"));
  if (Icon->width() > 0) Icon->xScale = iconSize / Icon->width();
  if (Icon->height() > 0) Icon->yScale = iconSize / Icon->height();
  Icon->x = f * 0.5 + th->WindowIconOffsetX;
  Icon->y = f * 0.5 + th->WindowCaptionOffsetY;
  if (icon > 0) Icon->setFrameNumber(icon);
  Icon->isVisible = icon > 0;

  const std::string& caption = p.text("caption");
  Caption->setText(caption, th->colorOf("WindowCaptionColor1"));
  Caption->x = w * 0.5;
  Caption->y = f * 0.5 + th->WindowCaptionOffsetY;
  Caption->isVisible = true;
  if (!caption.empty()) {
    // Drawn at twice its size: a quarter of the drawn width is half the shown one.
    const double half = Caption->width() * 0.25;
    const std::string& align = p.text("textAlign");
    if (align == "left")
      Caption->x = 4 + (Icon->isVisible ? iconSize + 4 : 0) + half;
    else if (align == "right")
      Caption->x = w - 4 - (CloseButton->isVisible ? f + 4 : 0) - half;
  }

  if (p["noTitle"].isTrue()) {
    WidgetsGroup->y = 0;
    CloseButton->isVisible = Icon->isVisible = Caption->isVisible = false;
  }
}

// [SECTION] Dragging inside an area

void Window::_keepInsideArea() {
  if (!valid()) return;
  const kx::Props& p = *Props;
  const double scale = p.num("scale", 1);
  const double w = Shape.W() * scale, h = Shape.H() * scale;
  double ax = 0, ay = 0, aw = gui.screenW, ah = gui.screenH;
  const Value& area = p["dragArea"];
  if (area.isList()) {
    const Value::List& l = area.asList();
    auto at = [&](size_t i) { return i < l.size() ? l[i].asNumber() : 0.0; };
    ax = at(0);
    ay = at(1);
    aw = at(2);
    ah = at(3);
  } else {
    // Larger than the screen: draggable until its far edge meets the screen's edge.
    if (h > gui.screenH) {
      ay = -(h - gui.screenH) - gui.top;
      ah = h + std::abs(ay) + gui.top;
    }
    if (w > gui.screenW) {
      ax = -(w - gui.screenW) - gui.left;
      aw = w + std::abs(ax) + gui.left;
    }
  }
  if (x < ax)
    x = ax;
  else if (x + w > ax + aw)
    x = ax + aw - w;
  if (y < ay)
    y = ay;
  else if (y + h > ay + ah)
    y = ay + ah - h;
}

// [SECTION] Slides

void Window::stopMotion() {
  if (isFading) {
    isFading = false;
    FadeTrans = {};
    alpha = restingAlpha();
  }
  transition.cancel(self());
}

void Window::slideIn(const std::string& direction, std::optional<double> delay) {
  if (!valid()) return;
  const WidgetPtr me = self();
  // Owned by the window: no sound once it is gone.
  const auto play = gui.host().playSound;
  if (play) timer.performWithDelay(250, std::bind(play, "WOOSH2"), 1, me);
  stopMotion();
  show(true);
  const double w = Shape.W() * xScale;
  const double target = gui.host().centerX - w * 0.5;
  x = isLeft(direction) ? -w : gui.host().deviceW;
  std::weak_ptr<Widget> weak = me;
  transition.to(me, {.time = 500,
                     .delay = delay.value_or(250),
                     .easing = easing::outBack,
                     .x = target,
                     .onComplete = [weak] {
                       if (auto win = weak.lock(); win && win->valid()) win->Shape.x = win->x;
                     }});
}

void Window::slideOut(const std::string& direction, std::optional<double> delay, bool destroyAfter) {
  if (!valid()) return;
  const WidgetPtr me = self();
  if (gui.host().playSound) gui.host().playSound("WOOSH3");
  stopMotion();
  const double w = Shape.W() * xScale;
  const double target = isLeft(direction) ? -w : gui.host().deviceW;
  std::weak_ptr<Widget> weak = me;
  transition.to(me, {.time = 500,
                     .delay = delay.value_or(0),
                     .easing = easing::outQuad,
                     .x = target,
                     .onComplete = [weak, destroyAfter] {
                       auto win = weak.lock();
                       if (!win || !win->valid()) return;
                       win->Shape.x = win->x;
                       if (destroyAfter)
                         win->destroy();
                       else
                         win->show(false);
                     }});
}

// [SECTION] Close button and resize grip

bool Window::_OnWindowClose(const TouchEvent& e) {
  const WidgetPtr me = self();
  if (!me || !valid()) return true;
  if (!gui.Input.expired() && gui.closeInput) gui.closeInput();
  if (!valid()) return true;
  const Theme* th = theme();
  if (!th) return true;
  const int normal = th->frameOf("Frame_Win_CloseButton"), down = th->frameOf("Frame_Win_CloseButtonDown");
  Engine* engine = Engine::current();

  if (e.phase == TouchPhase::began) {
    if (!(*Props)["enabled"].truthy()) return true;
    const Value& tap = (*Props)["tapSound"];
    if (tap.isNumber() && tap.asNumber() > 0 && !gui.muted) gui.playThemeSound(*th, tap);
    if ((*Props)["tapToFront"].isTrue()) toFront();
    closeHeld = true;
    if (engine) engine->input().setFocus(CloseButton, e.id);
    CloseButton->setFrameNumber(down);
    if (gui.Highlight) gui._ShowTouch(e.x, e.y);
    return true;
  }
  if (!closeHeld) return true;

  // Over the button: within one frame size, square, around its centre.
  const Bounds box = CloseButton->localBox();
  const Vec2 centre =
      CloseButton->localTransform().apply({(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2});
  const Vec2 at = FrameGroup->contentToLocal(e.x, e.y);
  const double f = th->widgetFrameSize;
  const bool over = std::abs(at.x - centre.x) <= f / 2 && std::abs(at.y - centre.y) <= f / 2;
  CloseButton->setFrameNumber(over ? down : normal);
  if (e.phase == TouchPhase::moved) return true;

  closeHeld = false;
  if (engine && engine->input().focus(e.id) == CloseButton.get()) engine->input().releaseFocus(e.id);
  if (CloseButton->getFrame() == down) {
    const Value& release = (*Props)["releaseSound"];
    if (release.isNumber() && release.asNumber() > 0 && !gui.muted) gui.playThemeSound(*th, release);
    close();
    // onClose may have destroyed the window; the button object outlives it harmlessly.
    CloseButton->setFrameNumber(normal);
  }
  return true;
}

bool Window::_OnWindowResize(const TouchEvent&) {
  if (!gui.Input.expired() && gui.closeInput) gui.closeInput();
  // Not handled: the frame behind takes the touch.
  return false;
}

// [SECTION] The modal backdrop

void coverScreen(const GroupPtr& fader, double w, double h) {
  clear(*fader);
  auto rect = newRect(fader, 0, 0, w, h);
  rect->anchorX = rect->anchorY = 0;
  rect->setFillColor({0, 0, 0, 0.5f});
}

void Toolkit::raiseFader() {
  if (!Stage) return;
  if (!Fader) {
    Fader = newGroup(Stage);
    Fader->x = left;
    Fader->y = top;
    coverScreen(Fader, screenW, screenH);
    // Swallows everything behind the modal layers; a touch there still ends text entry.
    Fader->setTouchListener([this](const TouchEvent&) {
      if (!Input.expired() && closeInput) closeInput();
      return true;
    });
    Fader->setTapListener([this](const TapEvent&) {
      if (!Input.expired() && closeInput) closeInput();
      return true;
    });
    Fader->alpha = 0;
    transition.to(Fader, {.time = 750, .alpha = 1.0});
  }
  // Exactly the modal layers lie above it; the touch marker is an overlay and does not count.
  size_t above = 0, index = Stage->numChildren();
  while (index > 0 && above < size_t(std::max(numModals, 0))) {
    const DisplayObject* o = Stage->childAt(index - 1).get();
    if (o != Fader.get() && o != Highlight.get()) ++above;
    --index;
  }
  // `index` counts the fader itself when it lies below: insert() takes it out first.
  const int at = Stage->indexOf(Fader.get());
  if (at >= 0 && size_t(at) < index) --index;
  Stage->insert(index, Fader);
}

void Toolkit::releaseModal() {
  numModals = std::max(0, numModals - 1);
  if (numModals == 0 && Fader) {
    transition.cancel(Fader);
    Fader->removeSelf();
    Fader.reset();
  }
}

// [SECTION] Destroying

void Window::destroy() {
  if (!valid() || destroying_) return;
  destroying_ = true;
  const WidgetPtr keep = self();
  if ((*Props)["modal"].isTrue()) gui.releaseModal();
  // The lowest first, until none is left: a widget's removal may take others with it.
  while (WidgetsGroup && WidgetsGroup->numChildren() > 0) {
    const DisplayObjectPtr child = WidgetsGroup->childAt(0);
    if (auto w = std::dynamic_pointer_cast<Widget>(child); w && w->valid()) w->destroy();
    if (WidgetsGroup->childAt(0) == child) child->removeSelf();
  }
  if (FrameGroup) FrameGroup->setTouchListener(nullptr);
  for (const GroupPtr& g : {WidgetsGroup, ShadowGroup, FrameGroup})
    if (g) g->removeSelf();
  if (glideTimer) timer.cancel(glideTimer);
  glideTimer = {};
  // The plain removal; the name is copied, as the removal empties the record that holds it.
  const std::string name = widgetName();
  gui._RemoveWidget(name);
  destroying_ = false;
}

}  // namespace kx
