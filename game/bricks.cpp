// The brick catalogue, cell sprites, the next-brick preview, spawning, and putting the falling brick
// into the grid and taking it out again.
#include <algorithm>
#include <charconv>
#include <climits>
#include <random>
#include <string>

#include "app/globals.h"
#include "core/helpers.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/game.h"

namespace kx {

namespace {

// Stands in for atlas 1 before the loader has cut it: its frames draw nothing.
const ImageSheet kNoSheet{};

const ImageSheet& atlas1() { return Sheet1Tex ? *Sheet1Tex : kNoSheet; }

// A whole number, or nullopt for anything else ("", "1x", "9999999999").
std::optional<int> toInt(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::vector<int>> toInts(const std::string& field) {
  auto pieces = explode(" ", field);
  if (!pieces) return std::nullopt;
  std::vector<int> out;
  for (const std::string& piece : *pieces) {
    auto n = toInt(piece);
    if (!n) return std::nullopt;
    out.push_back(*n);
  }
  return out;
}

// Scales a picture to w × h units; an empty picture (a frame that is missing) keeps its scale.
void stretchTo(const ImagePtr& image, double w, double h) {
  if (image->width() > 0 && image->height() > 0) {
    image->xScale = w / image->width();
    image->yScale = h / image->height();
  }
}

bool inWell(int c, int r) { return c >= 0 && c < cols && r >= 0 && r < rows; }

}  // namespace

// [SECTION] Catalogue

BrickRecord GameScreen::getBrickData(int index) {
  BrickRecord brick;
  brick.typ = index;
  if (index < 1 || index > int(brickData.size())) {
    diag("getBrickData(): no catalogue entry " + std::to_string(index));
    return brick;
  }
  auto fields = explode("|", brickData[size_t(index) - 1]);
  std::optional<std::vector<int>> cs, rs;
  std::optional<int> colour, pivot;
  if (fields && fields->size() == 4) {
    cs = toInts((*fields)[0]);
    rs = toInts((*fields)[1]);
    colour = toInt((*fields)[2]);
    pivot = toInt((*fields)[3]);
  }
  if (!cs || !rs || !colour || !pivot || cs->size() != rs->size()) {
    diag("getBrickData(): catalogue entry " + std::to_string(index) + " is malformed: " +
         brickData[size_t(index) - 1]);
    return brick;
  }
  brick.pieces = int(cs->size());
  brick.cs = std::move(*cs);
  brick.rs = std::move(*rs);
  // Entry 18 has colour 0 and pivot 0: it keeps white and pivots on its one cell.
  if (*colour >= 1 && *colour <= int(brickColors.size())) brick.color = brickColors[size_t(*colour) - 1];
  brick.rot = std::clamp(*pivot, 1, std::max(1, brick.pieces));
  return brick;
}

// [SECTION] Cell sprites

void CellSprite::setColor(Color c) {
  color_ = c;
  if (face) face->setTint(c);
}

CellSpritePtr GameScreen::createSquareSprite(std::optional<Color> color, const GroupPtr& parent, bool centred,
                                             std::optional<double> shadowOffset) {
  auto sprite = std::make_shared<CellSprite>();
  if (parent) parent->insert(sprite);
  else if (Engine* engine = Engine::current()) engine->stage()->insert(sprite);

  const double anchor = centred ? 0.5 : 0;
  const double offset = shadowOffset.value_or(0.1 * squareW);
  sprite->shadow = newImageFrame(sprite, atlas1(), "brickshadow", offset, offset);
  sprite->shadow->anchorX = sprite->shadow->anchorY = anchor;
  stretchTo(sprite->shadow, 1.3 * squareW, 1.3 * squareW);
  sprite->shadow->alpha = 0.65;

  // The design is read now, so a changed setting shows from the next game on.
  sprite->face = newImageFrame(sprite, atlas1(), "brick" + std::to_string(Options.brickStyle));
  sprite->face->anchorX = sprite->face->anchorY = anchor;
  stretchTo(sprite->face, squareW, squareW);
  if (color) sprite->setColor(*color);
  return sprite;
}

// [SECTION] Preview and spawning

void GameScreen::newPreviewBrick(bool show) {
  nextBrickType = std::uniform_int_distribution<int>(1, std::max(1, bricksToUse))(brickRandom);
  if (!show || !GrpPreview || !GrpScreen) return;
  playSound("NEWBRICK");
  Device& device = Engine::current()->device();

  // The old preview shows the brick that has just started to fall: its cells fly to that brick's
  // cells in the well and fade on the way.
  std::vector<DisplayObjectPtr> old(GrpPreview->children().begin(), GrpPreview->children().end());
  for (size_t i = 0; i < old.size(); ++i) {
    const DisplayObjectPtr& cell = old[i];
    if (!Brick || i >= Brick->cs.size()) {
      transition.cancel(cell);
      cell->removeSelf();
      continue;
    }
    const Vec2 at = cell->localToContent(0, 0);
    const Vec2 local = GrpScreen->contentToLocal(at.x, at.y);
    GrpScreen->insert(cell);
    cell->x = local.x;
    cell->y = local.y;
    std::weak_ptr<DisplayObject> weak = cell;
    transition.to(cell, {.time = 150.0 + device.randomInt(0, 150),
                         .x = gameX + (Brick->c + Brick->cs[i]) * squareW,
                         .y = gameY + (Brick->r + Brick->rs[i]) * squareW,
                         .alpha = 0,
                         .onComplete = [weak] {
                           if (auto c = weak.lock()) c->removeSelf();
                         }});
  }

  const BrickRecord next = getBrickData(nextBrickType);
  int minC = INT_MAX, maxC = INT_MIN, minR = INT_MAX, maxR = INT_MIN;
  for (int i = 0; i < next.pieces; ++i) {
    auto sprite = createSquareSprite(next.color, GrpPreview);
    sprite->x = next.cs[size_t(i)] * squareW;
    sprite->y = next.rs[size_t(i)] * squareW;
    // Both pictures drop in from eight cells above, one cell after the other.
    for (const ImagePtr& image : {sprite->shadow, sprite->face}) {
      const double place = image->y;
      image->y = place - 8 * squareW;
      transition.to(image, {.time = 500, .delay = i * 50.0, .easing = easing::outBack, .y = place});
    }
    minC = std::min(minC, next.cs[size_t(i)]);
    maxC = std::max(maxC, next.cs[size_t(i)]);
    minR = std::min(minR, next.rs[size_t(i)]);
    maxR = std::max(maxR, next.rs[size_t(i)]);
  }
  if (Spiral) Spiral->setTint(next.color);

  // Centred by where the cells will rest, not where they are while they drop in.
  if (next.pieces > 0) {
    GrpPreview->x = centerX - (minC + maxC + 1) * 0.5 * squareW;
    GrpPreview->y = 2.5 * squareW - (minR + maxR + 1) * 0.5 * squareW;
  }
}

void GameScreen::newBrick() {
  if (Map.empty()) return;
  if (nextBrickType == 0) newPreviewBrick(false);
  BrickRecord brick = getBrickData(nextBrickType);
  brick.c = cols / 2 - 1;
  brick.r = 1;
  Brick = brick;
  newPreviewBrick();

  if (isBlocked(Brick->c, Brick->r, Brick->cs, Brick->rs)) Brick->r = 0;
  if (isBlocked(Brick->c, Brick->r, Brick->cs, Brick->rs)) {
    // The blocked brick never enters the grid; without it nothing can lift cells it does not own.
    Brick.reset();
    gameOver();
    return;
  }
  draw();
  const size_t pivot = size_t(Brick->rot - 1);
  const double px = gameX + (Brick->c + Brick->cs[pivot]) * squareW + squareW * 0.5;
  const double py = gameY + (Brick->r + Brick->rs[pivot]) * squareW + squareW * 0.5;
  fx_flare(px, py);
  fx_ring(px, py, Brick->color);
  lastMoveDown = Engine::current()->now();
}

// [SECTION] The falling brick in the grid

void GameScreen::lift() {
  if (!Brick || Map.empty()) return;
  for (int i = 0; i < Brick->pieces; ++i) {
    const int c = Brick->c + Brick->cs[size_t(i)], r = Brick->r + Brick->rs[size_t(i)];
    if (!inWell(c, r)) continue;
    const CellSpritePtr& cell = Map[size_t(c)][size_t(r)];
    cell->filled = false;
    cell->isVisible = false;
  }
}

void GameScreen::draw(bool noGuide) {
  if (!Brick || Map.empty()) return;
  for (int i = 0; i < Brick->pieces; ++i) {
    const int c = Brick->c + Brick->cs[size_t(i)], r = Brick->r + Brick->rs[size_t(i)];
    if (!inWell(c, r)) continue;
    const CellSpritePtr& cell = Map[size_t(c)][size_t(r)];
    cell->filled = true;
    cell->isVisible = true;
    cell->setColor(Brick->color);
  }
  if (!noGuide) drawGhost();
}

}  // namespace kx
