// The shape button: a button of free width and height drawn from vector shapes instead of theme
// frames. Its body is the widget's border; while pressed (or toggled) a translucent rounded
// rectangle lies over it. It shows a one-line caption, an icon of the theme's icon sheet, or a
// picture from a file that fills the whole button. Events, toggling and the pressed offset are the
// push button's.
#pragma once

#include <string>

#include "toolkit/widget.h"

namespace kx {

class ShapeButton : public Widget {
 public:
  explicit ShapeButton(Toolkit& gui);

  void _build() override;
  void _update() override;
  void _drawPressed(const WidgetEvent& e) override;
  void _drawDragged(const WidgetEvent& e) override;
  void _drawReleased(const WidgetEvent& e) override;

  // Display parts by position, bottom up; the picture exists only while `image` names a file.
  enum Part : size_t { kBorder, kPress, kCaption, kIcon, kPicture };

  // The parts; null before the first build (Picture also while no file is named).
  GroupPtr PressGroup;
  ShapePtr PressOverlay, Shine;
  TextPtr Caption;
  SpritePtr Icon;
  ImagePtr Picture;

  // The file the shown picture came from ("" for none): a layout loads it again only when
  // `image` changes.
  const std::string& pictureName() const { return pictureName_; }

  // Where the last layout put caption and icon; the picture shares the icon's place.
  double captionX = 0, captionY = 0, iconX = 0, iconY = 0;

 private:
  bool built() const;
  void applyCaptionStyle();
  // The press overlay and, with a body, the shine, drawn anew for the current size.
  void drawPressGroup(double w, double h);
  // Replaces the picture when `image` names another file than the one shown.
  void updatePicture(double w, double h);
  void pressedLook();
  // `touch` is the releasing touch, or null when the button is only redrawn (no toggling then).
  void releasedLook(const WidgetEvent* touch);
  void placeParts(double offset);

  std::string pictureName_;
};

}  // namespace kx
