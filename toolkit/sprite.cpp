// Sprites: one numbered frame of a theme sheet, drawn at the frame's size.
#include "engine/engine.h"
#include "toolkit/theme.h"
#include "toolkit/toolkit.h"
#include "toolkit/widget.h"

namespace kx {

namespace {

// An Image given an empty rectangle would show the whole bitmap; a frame outside the sheet shows
// nothing instead.
BitmapPtr bitmapFor(const ThemeSheet& sheet, const Bounds& frame) {
  return frame.empty() ? nullptr : sheet.bitmap;
}

}  // namespace

Sprite::Sprite(const ThemeSheet& sheet, int frame)
    : Image(bitmapFor(sheet, sheet.frame(frame)), sheet.frame(frame)), sheet_(sheet), frame_(frame) {}

void Sprite::setFrameNumber(int frame) {
  const Bounds r = sheet_.frame(frame);
  // A number outside the sheet keeps the frame shown.
  if (r.empty()) return;
  frame_ = frame;
  setFrame(r);
}

SpritePtr Toolkit::newSprite(const ThemeSheet& sheet, int frame) {
  auto sprite = std::make_shared<Sprite>(sheet, frame);
  // Like every display object made without a parent, it starts on the stage.
  if (Stage) Stage->insert(sprite);
  return sprite;
}

}  // namespace kx
