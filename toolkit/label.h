// The label (`NewLabel`): a one-line caption one theme frame high, with an optional icon from the
// theme's icon sheet and an optional border shape. It takes no touches.
//
// Properties the label reads (besides the common ones): `caption`, `textAlign` ("left", "center",
// "right"; `align` is not read), `textColor`, `fontSize`, `icon` (0: none), `iconSize`, `iconAlign`
// ("left" or "right" pins the icon to that side), `flipIconX`, `flipIconY`, `border`, `width`
// ("auto" fits the caption), `fadeInTime`.
#pragma once

#include <string>

#include "toolkit/widget.h"

namespace kx {

// Gives a text a style unless it has it already: a change rasterises the text again.
void restyle(Text& text, const TextStyle& style);

class Label : public Widget {
 public:
  explicit Label(Toolkit& gui);

  bool reactsToTouch() const override { return false; }
  void _build() override;
  void _update() override;

  // The caption as stored.
  std::string getText() const;
  // Stores the caption and lays the label out again (a label of "auto" width refits itself);
  // the defaults are not applied again.
  void setText(const std::string& text);
  // A label that titles a container (`isContainer`) also destroys the border widget named by
  // `borderName`.
  void destroy() override;

  // Display parts by position, bottom up.
  enum Part : size_t { kBorder, kCaption, kIcon, kParts };
  TextPtr Caption;
  SpritePtr Icon;

 private:
  bool built() const;
  void applyCaptionStyle();
};

}  // namespace kx
