// What the push button and the shape button share: the caption's style, where caption and icon
// sit for each alignment, and toggle groups.
#pragma once

#include <string>

#include "engine/display.h"
#include "toolkit/theme.h"
#include "toolkit/value.h"
#include "toolkit/widget.h"

namespace kx {

// The caption's font at twice `fontSize`, coloured by `textColor`, else the theme's button text
// colour, else its widget text colour.
TextStyle buttonCaptionStyle(const Theme& theme, const Props& p);
// Whether two styles draw alike; changing a text's style draws it again, so only a change does.
bool sameStyle(const TextStyle& a, const TextStyle& b);

// A caption's left edge and an icon's centre in a width `w`, for `align` ("left", "center",
// "right"), the theme's margin, the caption's shown width `cw` and half the icon's size `s`. With
// `paired` (a caption and an icon both shown) the two sit together, 4 units apart.
struct CaptionPlaces {
  double captionX = 0, iconX = 0;
};
CaptionPlaces placeCaptionAndIcon(const std::string& align, double w, double margin, double cw, double s,
                                  bool paired);

// Un-toggles every other registered widget of `w`'s kind that is a toggle button, is toggled and
// has `w`'s toggle group, and redraws it with `redraw` (no events).
void untoggleGroup(Widget& w, void (*redraw)(Widget&));

}  // namespace kx
