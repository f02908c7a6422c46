// The push button: a bar one theme frame high, drawn from three frames (left cap, stretched middle,
// right cap), with a one-line embossed caption and an optional icon from the theme's icon sheet.
// It can keep a toggled state, alone or in a group of which at most one member is toggled.
#pragma once

#include <string>

#include "toolkit/widget.h"

namespace kx {

class Button : public Widget {
 public:
  explicit Button(Toolkit& gui);

  void _build() override;
  void _update() override;
  void _drawPressed(const WidgetEvent& e) override;
  void _drawDragged(const WidgetEvent& e) override;
  void _drawReleased(const WidgetEvent& e) override;

  // Each goes through `set`, so the button is laid out again.
  void setCaption(const std::string& text);
  void setIcon(int frame);
  void setToggleState(bool toggled);
  bool getToggleState() const;

  // Display parts by position, bottom up: the border group comes first.
  enum Part : size_t { kBorder, kLeftCap, kMiddle, kRightCap, kCaption, kIcon, kParts };

  // The parts; null before the first build.
  SpritePtr LeftCap, Middle, RightCap, Icon;
  TextPtr Caption;

  // Where the last layout put caption and icon; the pressed look draws them offset from here.
  double captionX = 0, captionY = 0, iconX = 0, iconY = 0;

 private:
  bool built() const;
  // The three pieces show the normal, pressed or toggled frames.
  void showFrames(const char* l, const char* m, const char* r);
  void pressedLook();
  // The released look. `touch` is the releasing touch, or null when the button is only redrawn:
  // a redraw never changes the toggled state of this button or of its group.
  void releasedLook(const WidgetEvent* touch);
  // The caption's style: the widget font at twice the font size, embossed in black.
  void applyCaptionStyle();
};

}  // namespace kx
