// What the sim reads of the toolkit's widgets: a readable name for each kind, whether a widget can
// be seen, and where a finger presses it.
#pragma once

#include <optional>
#include <string>

#include "engine/display.h"
#include "toolkit/widget.h"

namespace kx::sim {

// "window", "button", "shapeButton" ...; "unknown" for a code no kind has.
const char* widgetKindName(int typ);

// Why the widget cannot be seen ("it is hidden", "window WIN_MENU holding it is hidden", "it is not
// on the stage"), or "" when it and every group holding it are shown on `stage`.
std::string whyHidden(const Widget& w, const DisplayObject& stage);

// The centre of the part of the widget a finger can reach, in content units: its own area (its
// Shape, or its children's extent before it has one) cut to `screen` and to the clips of every
// group holding it. Nothing when no part is left.
std::optional<Vec2> pressPoint(const Widget& w, const Bounds& screen);

}  // namespace kx::sim
