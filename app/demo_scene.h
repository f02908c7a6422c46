// A scene that shows every feature of the display engine at once: shapes and fills, pictures and
// sheet frames, texts, blend modes, tint, anchors, scale, rotation, clipping and tweens. It is what
// the game shows until its own screens exist, and a fixture for the engine's picture tests.
#pragma once

#include "engine/engine.h"

namespace kx::demo {

// Places the picture tests read (content units). Backdrop colour: dark blue (16, 20, 40).
inline constexpr Vec2 kAddOverlap{160, 1150};  // red + green additive rectangles overlap: yellow
inline constexpr Vec2 kAddRedOnly{60, 1150};
inline constexpr Vec2 kClipInside{400, 1170};   // inside a clipped group: its orange rectangle
inline constexpr Vec2 kClipOutside{400, 1230};  // the same rectangle, cut away by the clip
inline constexpr Vec2 kTinted{585, 1150};       // a white picture tinted blue
inline constexpr Vec2 kMultiply{615, 1150};     // the blue picture under a multiplied yellow: black

// Builds the scene on the current engine's stage; its animations start at once.
void build(Engine& engine);

}  // namespace kx::demo
