// Effects that light up the screen and the well as a whole: the corner lights, the big texts, the
// light rings, the well flash, the shake, and the brick's own trails, landing bounce and drop
// streaks. Every short-lived picture removes itself when its last tween ends.
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/atlas_sheet2.h"
#include "core/helpers.h"
#include "core/sounds.h"
#include "engine/easing.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/effects_common.h"
#include "game/game.h"

namespace kx {

namespace {

using namespace fx;




Color randomBrickColor() {
  if (brickColors.empty()) return {1, 1, 1, 1};
  return brickColors[size_t(device().randomInt(1, int(brickColors.size())) - 1)];
}

// One round of a corner light: dark, a new colour, a slow glow up and down, then again.
void cornerCycle(const std::weak_ptr<DisplayObject>& weak) {
  auto glow = weak.lock();
  if (!glow || glow->removed()) return;
  transition.cancel(glow);
  glow->alpha = 0;
  glow->setTint(randomBrickColor());
  Device& dev = device();
  const double d = dev.randomInt(0, 4000);
  const double t = dev.randomInt(2000, 4000);
  const double peak = 0.4 + dev.randomFraction() * 0.3;
  const double out = dev.randomInt(1000, 3000);
  transition.to(glow, {.time = t, .delay = d, .alpha = peak});
  transition.to(glow, {.time = out, .delay = d + t, .alpha = 0, .onComplete = [weak] { cornerCycle(weak); }});
}

// Latin-1 codes of a UTF-8 text (the glyph set is single-byte); anything else gives -1.
std::vector<int> glyphCodes(const std::string& text) {
  std::vector<int> codes;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      codes.push_back(b);
      i += 1;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size()) {
      codes.push_back(((b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      i += 2;
    } else {
      codes.push_back(-1);
      i += 1;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
  }
  for (int& code : codes) {
    if (code >= 'a' && code <= 'z') code -= 32;
    // ä ö ü
    if (code == 228 || code == 246 || code == 252) code -= 32;
  }
  return codes;
}

}  // namespace

// [SECTION] Corner lights

void GameScreen::fx_corners() {
  if (Options.minFX || !GrpCorners || !Engine::current()) return;
  for (const DisplayObjectPtr& glow : GrpCorners->children()) cornerCycle(glow);
}

// [SECTION] Big text

void GameScreen::showBigText(const std::string& text, std::optional<double> size,
                             std::optional<double> shadowOffset) {
  if (!GrpScreenText || !Engine::current()) return;
  const double glyphSize = size.value_or(12 * vw);
  const double offset = shadowOffset.value_or(2 * vw);
  const double scale = glyphSize / 60;

  // A new text replaces the old one at once.
  while (GrpScreenText->numChildren() > 0) {
    DisplayObjectPtr child = GrpScreenText->childAt(0);
    transition.cancel(child);
    child->removeSelf();
  }

  const ImageSheet& atlas = atlas2();
  double pen = 0;
  int position = 0;
  for (int code : glyphCodes(text)) {
    ++position;
    if (code == ' ') {
      pen += glyphSize;
      continue;
    }
    const std::string frame = std::to_string(code);
    if (code < 0 || !atlas.hasFrame(frame)) {
      diag("Game: no big-text glyph for code " + std::to_string(code));
      pen += glyphSize;
      continue;
    }
    const double delay = position * 100;
    auto shadow = newImageFrame(GrpScreenText, atlas, frame, pen + offset, offset);
    auto glyph = newImageFrame(GrpScreenText, atlas, frame, pen, 0);
    for (const ImagePtr& image : {shadow, glyph}) {
      image->anchorX = 0;
      image->anchorY = 0.5;
      image->xScale = scale;
      // Upside down, then flipping upright with a wobble.
      image->yScale = -scale;
      transition.to(image, {.time = 1250, .delay = delay, .easing = easing::outElastic, .yScale = scale});
    }
    shadow->blendMode = BlendMode::multiply;
    shadow->setTint({0, 0, 0, 1});
    shadow->alpha = 0.75;
    // Letters overlap.
    pen += 0.75 * glyph->width() * scale;
  }
  centerContent(GrpScreenText);

  auto flare = newImageFrame(nullptr, atlas1(), "flare", 0, -2 * vh);
  flare->blendMode = BlendMode::add;
  flare->alpha = 0.85;
  scaleToWidth(flare, 0.7 * deviceW);
  GrpScreenText->insert(0, flare);
  transition.to(flare, {.time = 2250, .rotation = 90});

  GrpScreenText->x = centerX;
  GrpScreenText->y = 40 * vh;
  GrpScreenText->xScale = GrpScreenText->yScale = 4;
  GrpScreenText->isVisible = true;
  transition.cancel(GrpScreenText);
  std::weak_ptr<Group> weak = GrpScreenText;
  transition.to(GrpScreenText,
                {.time = 500, .easing = easing::outBack, .xScale = 1, .yScale = 1, .onComplete = [weak] {
                   auto group = weak.lock();
                   if (!group) return;
                   transition.to(group, {.time = 500,
                                         .delay = 1500,
                                         .easing = easing::inBack,
                                         .xScale = 0.01,
                                         .yScale = 0.01,
                                         .onComplete = [weak] {
                                           if (auto g = weak.lock()) g->isVisible = false;
                                         }});
                 }});
}

// [SECTION] Light rings and the well flash

void GameScreen::fx_frame(std::optional<Color> color, const std::string& sound, double delay) {
  if (Options.minFX || !GrpFrameFX || !Engine::current()) return;
  const Color tint = color ? *color : randomBrickColor();
  // The sound waits on a tween of the rings' group rather than a timer, so that it dies with the
  // screen instead of sounding after the game has gone.
  if (delay > 0) {
    transition.to(GrpFrameFX, {.time = delay, .onComplete = [sound] { playSound(sound); }});
  } else {
    playSound(sound);
  }
  const auto& rings = GrpFrameFX->children();
  for (size_t k = 0; k < rings.size() && k < 5; ++k) {
    const DisplayObjectPtr& ring = rings[k];
    // The innermost ring first: a wave from the middle of the well out to its border.
    const double start = delay + double(4 - int(k)) * 100;
    ring->alpha = 0;
    if (auto bars = std::dynamic_pointer_cast<Group>(ring))
      for (const DisplayObjectPtr& bar : bars->children()) bar->setTint(tint);
    transition.cancel(ring);
    transition.to(ring, {.time = 250, .delay = start, .alpha = 0.85});
    transition.to(ring, {.time = 500, .delay = start + 250, .alpha = 0});
  }
}

void GameScreen::fx_gridFlash() {
  if (!SprGridFlash || !Engine::current()) return;
  transition.cancel(SprGridFlash);
  SprGridFlash->alpha = 0.65;
  transition.to(SprGridFlash, {.time = 500, .alpha = 0});
}

// [SECTION] Shake

double GameScreen::shakeReach() { return 4 * vw; }

void GameScreen::fx_shake(const GroupPtr& group) {
  const GroupPtr& target = group ? group : GrpScreen;
  if (!target || !Engine::current()) return;
  transition.cancel(target);
  Device& dev = device();
  target->x = (dev.randomInt(0, 1) ? 1 : -1) * shakeReach();
  target->y = (dev.randomInt(0, 1) ? 1 : -1) * shakeReach();
  transition.to(target, {.time = 500, .easing = easing::outElastic, .x = 0, .y = 0});
}

// [SECTION] The brick's trail, landing and drop

void GameScreen::fx_fadeBrick(const BrickRecord& brick) {
  if (Options.minFX || !GrpBackFX || !Engine::current()) return;
  const size_t n = std::min(brick.cs.size(), brick.rs.size());
  for (size_t i = 0; i < n; ++i) {
    const double x = gameX + (brick.c + brick.cs[i]) * squareW + squareW * 0.5;
    const double y = gameY + (brick.r + brick.rs[i]) * squareW + squareW * 0.5;
    auto square = newImageFrame(GrpBackFX, atlas1(), "whitesquare", x, y);
    stretchTo(square, 1.25 * squareW, 1.25 * squareW);
    square->blendMode = BlendMode::add;
    square->setTint(brick.color);
    transition.to(square, {.time = 400, .alpha = 0, .onComplete = removeWhenDone(square)});
  }
}

void GameScreen::fx_rumbleBrick() {
  if (Options.minFX || !Brick || Map.empty() || !Engine::current()) return;
  playSound("BRICKSET");
  Device& dev = device();
  const size_t n = std::min(Brick->cs.size(), Brick->rs.size());
  for (size_t i = 0; i < n; ++i) {
    const int c = Brick->c + Brick->cs[i], r = Brick->r + Brick->rs[i];
    if (c < 0 || c >= cols || r < 0 || r >= rows || size_t(c) >= Map.size() ||
        size_t(r) >= Map[size_t(c)].size())
      continue;
    const CellSpritePtr& cell = Map[size_t(c)][size_t(r)];
    const double rest = r * squareW;
    transition.cancel(cell);
    cell->y = rest;
    const double rise = dev.randomInt(int(2 * squareW), int(4 * squareW));
    transition.to(cell, {.time = 150, .easing = easing::outQuad, .y = rest - rise});
    transition.to(
        cell,
        {.time = double(dev.randomInt(300, 500)), .delay = 150, .easing = easing::outBounce, .y = rest});
  }
}

void GameScreen::fx_brickDrop(const BrickRecord& copy, int landingRow) {
  if (!GrpScreen || !Engine::current()) return;
  playSound("BRICKDROP");
  Device& dev = device();
  const double bottom = gameY + landingRow * squareW;
  const size_t n = std::min(copy.cs.size(), copy.rs.size());
  for (size_t i = 0; i < n; ++i) {
    const double cx = gameX + (copy.c + copy.cs[i]) * squareW + squareW * 0.5;
    const double y0 = gameY + (copy.r - 1 + copy.rs[i]) * squareW;
    for (int k = 0; k < 2; ++k) {
      const double x = cx - 0.5 * squareW + dev.randomInt(0, int(squareW));
      const double y = y0 - 0.5 * squareW + dev.randomInt(0, int(squareW));
      auto streak = newImageFrame(GrpScreen, atlas1(), "whitefade", x, y);
      streak->anchorY = 0;
      // A cell below its origin's landing row has nothing to streak over.
      stretchTo(streak, 4 * vw, std::max(0.0, bottom - y0));
      streak->setTint(copy.color);
      streak->alpha = 0.5 + dev.randomFraction() * 0.5;
      streak->blendMode = BlendMode::add;
      transition.to(streak, {.time = 500.0 + dev.randomInt(0, 500),
                             .xScale = 0.1,
                             .alpha = 0,
                             .onComplete = removeWhenDone(streak)});
    }
  }
}

}  // namespace kx
