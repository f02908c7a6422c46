// The next-brick preview, spawning, and putting the falling brick into the grid and taking it out
// again.
#include <algorithm>
#include <charconv>
#include <climits>
#include <random>
#include <string>

#include "core/globals.h"
#include "core/helpers.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/game.h"

namespace kx {

namespace {

bool inWell(int c, int r) { return c >= 0 && c < cols && r >= 0 && r < rows; }

}  // namespace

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

  auto enter = [this] {
    Brick->r = 1;
    if (isBlocked(Brick->c, Brick->r, Brick->cs, Brick->rs)) Brick->r = 0;
    return !isBlocked(Brick->c, Brick->r, Brick->cs, Brick->rs);
  };
  // The place is tested in the well as it stands, pending gaps and all. Should the rows coming down
  // fill the place, the shift runs now and the brick tries again in the closed well.
  if (enter() && awaitingLineShift &&
      blockedOnceClosed(pendingShiftRows, Brick->c, Brick->r, Brick->cs, Brick->rs)) {
    std::optional<BrickRecord> entering = std::move(Brick);
    Brick.reset();
    shiftNow();
    Brick = std::move(entering);
    enter();
  }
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
