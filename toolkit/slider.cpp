// The slider: NewSlider, the track, ticks, knob and bubble, values from fingers, onChange.
#include "toolkit/slider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "toolkit/label.h"
#include "toolkit/toolkit.h"

namespace kx {

// Builds a slider from theme sprites and keeps its value, knob and bubble in step. Every change of
// value ends in _setValue: touches arrive through _drawPressed or _drawDragged and _setPosH, and a
// layout passes the stored value property through it again. There the value is clamped, written
// back to the properties, shown, and compared with lastValue to decide whether onChange runs.
// _build has to create the parts first; until then built() makes layout and value changes return
// early.
Slider::Slider(Toolkit& g, double initialValue) : Widget(g, TYPE_SLIDER), lastValue(initialValue) {}

// [SECTION] Creating

WidgetPtr Toolkit::NewSlider(const PropsPtr& props) {
  if (!props) return nullptr;
  const Theme* th = theme(props->has("theme") ? props->text("theme") : defaultTheme);
  const double f = th ? th->widgetFrameSize : 0;
  auto slider = std::make_shared<Slider>(*this, props->num("value", 0));
  const bool vertical = props->flag("vertical");
  // Across the track the minimum and maximum are both one frame, so the thickness is fixed. Along
  // it the minimum is three frames: two caps and a middle. With a frame of 60, a horizontal slider
  // is 180 to 9999 wide and 60 high.
  if (!adopt(slider, props, "NewSlider", vertical ? f : 3 * f, vertical ? 3 * f : f, vertical ? f : 9999,
             vertical ? 9999 : f))
    return nullptr;
  finish(slider, "--> Widgets.NewSlider(): Created new widget '" + slider->widgetName() + "'.");
  return slider->valid() ? slider : nullptr;
}

// [SECTION] Building

bool Slider::built() const { return StartCap && Knob && Bubble && BubbleText && numChildren() >= kParts; }

bool Slider::vertical() const { return valid() && Props->flag("vertical"); }

double Slider::length() const { return vertical() ? Shape.H() : Shape.W(); }

// Swaps the two coordinates for a vertical slider, so the layout code can be written once in track
// terms.
void Slider::place(DisplayObject& o, double along, double across) const {
  o.x = vertical() ? across : along;
  o.y = vertical() ? along : across;
}

void Slider::_build() {
  // Cleared before the theme check, so a build without a theme leaves built() false instead of
  // keeping old parts.
  StartCap = Middle = EndCap = Knob = BubbleL = BubbleM = BubbleR = nullptr;
  Ticks = Bubble = nullptr;
  BubbleText = nullptr;
  const Theme* th = theme();
  if (!th) return;
  const bool v = vertical();
  // This empty group holds position kBorder. The inserts below must follow the order of the Part
  // enum.
  insert(std::make_shared<Group>());
  // A vertical slider shows the horizontal frames turned a quarter and mirrored: the start cap
  // at the top, the end cap at the bottom, anchors along the track as before.
  auto piece = [&](const char* frame, double anchorX, double anchorY) {
    SpritePtr s = gui.newSprite(th->Set, th->frameOf(frame));
    s->anchorX = anchorX;
    s->anchorY = anchorY;
    if (v) {
      // Together the turn and the mirroring swap the two axes: a frame point at (10, 3) lands at
      // (3, 10).
      s->rotation = 90;
      s->yScale = -1;
    }
    return s;
  };
  StartCap = piece("Frame_Slider_L", 0, 0);
  Middle = piece("Frame_Slider_M", 0, 0);
  EndCap = piece("Frame_Slider_R", 1, 0);
  insert(StartCap);
  insert(Middle);
  insert(EndCap);
  Ticks = std::make_shared<Group>();
  insert(Ticks);
  Knob = piece("Frame_Slider_Button", 0.5, 0.5);
  insert(Knob);
  Bubble = std::make_shared<Group>();
  // The bubble pieces bypass piece(), so the bubble stays upright on a vertical slider.
  BubbleL = gui.newSprite(th->Set, th->frameOf("Frame_Tooltip_L"));
  BubbleM = gui.newSprite(th->Set, th->frameOf("Frame_Tooltip_M"));
  BubbleR = gui.newSprite(th->Set, th->frameOf("Frame_Tooltip_R"));
  BubbleL->anchorX = 1;
  BubbleM->anchorX = 0.5;
  BubbleR->anchorX = 0;
  for (const SpritePtr& s : {BubbleL, BubbleM, BubbleR}) {
    s->anchorY = 0.5;
    Bubble->insert(s);
  }
  BubbleText = std::make_shared<Text>(" ", TextStyle{});
  BubbleText->anchorX = BubbleText->anchorY = 0.5;
  BubbleText->xScale = BubbleText->yScale = 0.5;
  Bubble->insert(BubbleText);
  Bubble->alpha = Props->flag("alwaysShowBubble") ? 1 : 0;
  insert(Bubble);
}

// [SECTION] Layout

void Slider::_update() {
  const Theme* th = theme();
  if (!valid() || !th || !built()) return;
  const kx::Props& p = *Props;
  const double f = th->widgetFrameSize, len = length();
  // A running fade owns alpha, so a layout in the middle of it leaves alpha alone.
  if (!isFading) alpha = restingAlpha();
  xScale = yScale = p.num("scale", 1);
  if (p.has("color")) {
    const Color c = p["color"].asColor();
    for (const SpritePtr& s : {StartCap, Middle, EndCap, Knob}) s->setFillColor({c.r, c.g, c.b, 1});
  }

  gui._AddBorder(*this);

  // Sizes are the horizontal frames' own: along the track is their width.
  for (const SpritePtr& s : {StartCap, Middle, EndCap, Knob}) {
    s->setWidth(f);
    s->setHeight(f);
  }
  Middle->setWidth(std::max(0.0, len - 2 * f));
  place(*StartCap, 0, 0);
  place(*Middle, f, 0);
  place(*EndCap, len, 0);

  TextStyle style;
  style.font = th->WidgetFont;
  // Doubled because the bubble text is shown at half scale.
  style.size = 2 * p.num("fontSize", th->WidgetFontSize);
  style.color = p.has("textColor") ? p["textColor"].asColor() : th->colorOf("BubbleTextColor");
  restyle(*BubbleText, style);

  // Clamps again, since the range may have changed, and may run onChange. A handler can remove the
  // slider, hence the check before the ticks are built.
  _setValue(p.num("value"));
  if (!valid()) return;
  buildTicks();
}

void Slider::buildTicks() {
  const Theme* th = theme();
  while (Ticks->numChildren() > 0) Ticks->childAt(Ticks->numChildren() - 1)->removeSelf();
  const kx::Props& p = *Props;
  const double tickStep = p.num("tickStep"), range = p.num("maxValue", 1) - p.num("minValue");
  if (tickStep <= 1 || range <= 0) return;
  const double f = th->widgetFrameSize, len = length(), travel = len - f;
  // With a length of 300, a frame of 60, a range of 100 and a tickStep of 25, the travel is 240
  // and the spacing 60, giving marks at 30, 90, 150, 210 and 270. A spacing of zero would keep the
  // loop below from ending.
  const double spacing = travel / (range / tickStep);
  if (spacing <= 0) return;
  const double across = f / 2 + th->SliderTicksCenterOffset;
  // A little slack, so that the mark at the far end is not lost to rounding.
  for (double at = f / 2; at <= len - f / 2 + 1e-6; at += spacing) {
    auto mark = std::make_shared<kx::Shape>(vertical() ? 4 : 1, vertical() ? 1 : 4, 0);
    mark->setFillColor(th->colorOf("SliderTickFillColor"));
    mark->setStroke(1, th->colorOf("SliderTickStrokeColor"));
    place(*mark, std::floor(at), across);
    Ticks->insert(mark);
  }
}

// [SECTION] Values

Value sliderFormatter(std::function<std::string(double value)> format) {
  if (!format) return {};
  return Value(Handler([format = std::move(format)](const WidgetEvent& e) {
    if (PropsPtr out = e.customData.asRecord()) out->set("text", format(e.value.asNumber()));
  }));
}

std::string Slider::bubbleTextFor(double v) const {
  const Value& formatter = (*Props)["textFormatter"];
  if (!formatter.isHandler()) return numberToText(v);
  // Filled with the plain number beforehand, so a handler that writes no text still leaves
  // something to show.
  const PropsPtr out = makeProps({{"text", numberToText(v)}});
  WidgetEvent e;
  e.Props = Props;
  e.name = widgetName();
  e.value = v;
  e.customData = out;
  formatter.asHandler()(e);
  return (*out)["text"].toText();
}

void Slider::_setValue(double v) {
  const Theme* th = theme();
  if (!valid() || !th || !built()) return;
  kx::Props& p = *Props;
  const double lo = p.num("minValue"), hi = p.num("maxValue", 1);
  // The bounds are ordered first because std::clamp requires low <= high, and minValue may exceed
  // maxValue.
  v = std::clamp(v, std::min(lo, hi), std::max(lo, hi));
  // Only the percentage is rounded down, not the value: 0.999 in a range of 0 to 1 gives 99, and
  // the knob moves in whole percents. An empty range gives 0 instead of dividing by zero.
  const double percent = hi != lo ? std::floor((v - lo) / (hi - lo) * 100) : 0;
  p.set("percent", percent);
  p.set("value", v);

  const double f = th->widgetFrameSize, len = length(), travel = len - f;
  // For a length of 300 and a frame of 60, 25 percent puts the knob centre at 90, or at 210 when
  // reversed.
  const double along = p.flag("reversed") ? std::floor(len - f / 2 - percent / 100 * travel)
                                          : std::floor(f / 2 + percent / 100 * travel);
  place(*Knob, along, f / 2);
  BubbleText->setText(bubbleTextFor(v));
  placeBubble(along);

  if (v == lastValue) return;
  // Stored before the handler runs, so setting the same value again from inside onChange stops at
  // the comparison above.
  lastValue = v;
  if (p.has("changeSound") && !gui.muted) gui.playThemeSound(*th, p["changeSound"]);
  WidgetEvent e;
  e.Widget = self();
  e.Props = Props;
  e.name = widgetName();
  e.value = v;
  callHandler(p, "onChange", e);
}

void Slider::placeBubble(double knobAlong) {
  const Theme* th = theme();
  const double f = th->widgetFrameSize;
  // The text is drawn at twice its size: the pieces are as high as the drawn text, as wide as the
  // shown one.
  const double textW = BubbleText->width() * 0.5, bubbleH = BubbleText->height();
  // At least 1, so an empty text does not give the middle piece zero width.
  BubbleM->setWidth(std::max(1.0, textW));
  for (const SpritePtr& s : {BubbleL, BubbleM, BubbleR}) {
    s->setHeight(bubbleH);
    s->y = 0;
  }
  BubbleM->x = 0;
  BubbleL->x = -textW / 2;
  BubbleR->x = textW / 2;
  BubbleText->x = 0;
  BubbleText->y = -bubbleH / 2 + 0.4 * bubbleH;
  if (vertical()) {
    Bubble->x = f / 2;
    Bubble->y = knobAlong - 1.5 * f;
  } else {
    Bubble->x = knobAlong;
    Bubble->y = -1.5 * f;
  }
}

void Slider::_setPosH(double t) {
  const Theme* th = theme();
  if (!valid() || !th) return;
  const kx::Props& p = *Props;
  const double f = th->widgetFrameSize, len = length(), travel = len - f;
  const double lo = p.num("minValue"), hi = p.num("maxValue", 1), range = hi - lo;
  if (travel <= 0) return;
  // Distance from the minValue end of the knob's travel, which begins half a frame in. It may be
  // negative or exceed the travel; _setValue clamps the result.
  const double d = p.flag("reversed") ? len - t - f / 2 : t - f / 2;
  const double step = p.num("step");
  if (step > 0 && range != 0) {
    // Whole steps from minValue: counted on the step, so 10 × 7 is exactly 70.
    const double segment = travel / (range / step);
    // With a range of 0 to 100, a step of 10 and a travel of 240, a segment is 24; a distance of
    // 100 is 4 whole segments, so the value is 40.
    _setValue(lo + std::floor(d / segment) * step);
    return;
  }
  _setValue(lo + range * d / travel);
}

void Slider::_setPosV(double t) { _setPosH(t); }

// [SECTION] Touch

void Slider::_drawPressed(const WidgetEvent& e) {
  if (!valid() || !built()) return;
  if (!Props->flag("hideBubble")) {
    // The earlier fade is cancelled so that two transitions never drive the bubble's alpha
    // together.
    transition.cancel(bubbleFade);
    bubbleFade = transition.to(Bubble, {.time = 250, .alpha = 1.0});
  }
  // A press counts as a drag, so the knob jumps to the finger at once.
  _drawDragged(e);
}

void Slider::_drawDragged(const WidgetEvent& e) {
  if (!valid()) return;
  if (vertical())
    _setPosV(e.ly);
  else
    _setPosH(e.lx);
}

void Slider::_drawReleased(const WidgetEvent&) {
  if (!valid() || !built()) return;
  // Without this a fade still running would raise the alpha set below again.
  transition.cancel(bubbleFade);
  bubbleFade = {};
  Bubble->alpha = Props->flag("alwaysShowBubble") ? 1 : 0;
}

}  // namespace kx
