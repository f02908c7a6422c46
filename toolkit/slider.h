// The slider (`NewSlider`): picks a number between `minValue` and `maxValue` by dragging a knob
// along a track of theme frames. While the finger is down a bubble above the knob shows the value.
// Horizontal or vertical, optionally reversed, continuous or in steps, with optional tick marks.
//
// Properties the slider reads (besides the common ones): `minValue` (0), `maxValue` (1), `value`
// (kept within the range, not rounded), `step` (the grid touches snap to, toward `minValue`),
// `tickStep` (marks only when above 1), `vertical`, `reversed`, `textFormatter` (a function from
// value to the bubble's text), `alwaysShowBubble`, `hideBubble`, `textColor`, `fontSize`,
// `color` (tint of track and knob), `changeSound` (a theme sound), `onChange`.
// It writes `value` and `percent` (the knob position in whole percent).
//
// Events: `onChange` (Widget, Props, name, value) whenever the value differs from the last one
// reported, also after `set("value", …)`; the common onPress, onDrag, onRelease carry the value
// after the finger has been applied.
#pragma once

#include <functional>
#include <string>

#include "toolkit/widget.h"

namespace kx {

// The bubble's text for a value, as `textFormatter` takes it:
//   {"textFormatter", sliderFormatter([](double v) { return numberToText(v) + "%"; })}
// (a handler that gets the value in `value` and writes the text into the record `customData`
// under "text").
Value sliderFormatter(std::function<std::string(double value)> format);

class Slider : public Widget {
 public:
  Slider(Toolkit& gui, double initialValue);

  void _build() override;
  void _update() override;
  void _drawPressed(const WidgetEvent& e) override;
  void _drawDragged(const WidgetEvent& e) override;
  void _drawReleased(const WidgetEvent& e) override;

  // Clamps and stores the value, places knob and bubble, and reports a change.
  void _setValue(double v);
  // The finger at `t` along the track (widget units) to a value.
  void _setPosH(double t);
  void _setPosV(double t);

  // Display parts by position, bottom up; the bubble is a group of its three pieces and its text.
  enum Part : size_t { kBorder, kStartCap, kMiddle, kEndCap, kTicks, kKnob, kBubble, kParts };
  SpritePtr StartCap, Middle, EndCap, Knob, BubbleL, BubbleM, BubbleR;
  GroupPtr Ticks, Bubble;
  TextPtr BubbleText;

  // The value last reported through onChange (at first the one given at creation).
  double lastValue;

 private:
  bool built() const;
  bool vertical() const;
  // Along the track and across it, whatever the orientation.
  void place(DisplayObject& o, double along, double across) const;
  double length() const;
  void buildTicks();
  void placeBubble(double knobAlong);
  std::string bubbleTextFor(double v) const;
  TweenHandle bubbleFade;
};

}  // namespace kx
