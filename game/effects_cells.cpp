// Effects made of single cells and small lights: flares, rings, the line drops that burst removed
// rows, the removed-lines highlight, the coin burst and the UFO's beam. Every short-lived picture
// removes itself when its last tween ends. Delays are tweens too (never timers), so tearing the game
// screen down ends every one of them at once.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/globals.h"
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



// A whole number of units from a to b (cell sizes need not be whole).
int randomUnits(double a, double b) {
  // Both ends lose their fraction toward zero, so with a cell size of 20.7 a range of 0 to two
  // cells becomes 0 to 41.
  return device().randomInt(int(a), int(b));
}


// An additive picture of atlas 1, tinted when a colour is given.
ImagePtr lightImage(const GroupPtr& parent, const std::string& frame, double x, double y,
                    std::optional<Color> color = {}) {
  auto image = newImageFrame(parent, atlas1(), frame, x, y);
  image->blendMode = BlendMode::add;
  // Without a colour the picture keeps its frame's own colours.
  if (color) image->setTint(*color);
  return image;
}

constexpr Color kWhite{1, 1, 1, 1};

}  // namespace

// [SECTION] Flares and rings

void GameScreen::fx_flare(double x, double y, std::optional<Color> color) {
  // Unlike fx_ring, this runs even when Options.minFX is set, so effects that call it, such as
  // fx_dropLine2, still flare in that mode.
  if (!GrpBackFX || !GrpScreen || !Engine::current()) return;
  auto flare = lightImage(GrpBackFX, "flare", x, y, color);
  scaleToWidth(flare, 45 * vw);
  flare->alpha = 0;
  // Taken after scaleToWidth has set xScale, so the flare ends at 35% of its displayed size rather
  // than of its frame's size.
  const double shrunk = flare->xScale * 0.35;
  transition.to(flare, {.time = 250, .easing = easing::inQuad, .alpha = 1});
  // Starts as the fade-in ends and finishes last, at 1250 ms, which is why the removal hangs on
  // this tween and not on the first.
  transition.to(flare, {.time = 1000,
                        .delay = 250,
                        .easing = easing::outQuad,
                        .xScale = shrunk,
                        .yScale = shrunk,
                        .alpha = 0,
                        .rotation = 35,
                        .onComplete = removeWhenDone(flare)});

  // The streaks start scattered up to one cell to each side of the point.
  for (int i = 0; i < 11; ++i) {
    const double sx = x - squareW + randomUnits(0, 2 * squareW);
    const double sy = y - squareW + randomUnits(0, 2 * squareW);
    auto streak = lightImage(GrpScreen, "whitefade", sx, sy, color);
    // With the top edge as the anchor, the growing yScale lengthens the streak downward only.
    streak->anchorY = 0;
    stretchTo(streak, 1.5 * vw, 1 * vw);
    const double length = 20 * vh + randomUnits(0, 20 * vh);
    // Scale targets are factors of the frame's size, so the wanted length of 20 to 40 vh is
    // divided by the frame's height; xScale 0.1 is likewise a tenth of the frame's width, not a
    // tenth of the current one.
    transition.to(streak, {.time = 750,
                           .easing = easing::outQuad,
                           .xScale = 0.1,
                           .yScale = length / ownHeight(streak),
                           .alpha = 0,
                           .onComplete = removeWhenDone(streak)});
  }
}

void GameScreen::fx_ring(double x, double y, std::optional<Color> color) {
  if (Options.minFX || !GrpScreen || !Engine::current()) return;
  auto ring = lightImage(GrpScreen, "ring", x, y, color.value_or(kWhite));
  // Starts at the size of one cell and spreads to 80 vw in both directions while it fades.
  stretchTo(ring, squareW, squareW);
  transition.to(ring, {.time = 500,
                       .xScale = 80 * vw / ownWidth(ring),
                       .yScale = 80 * vw / ownHeight(ring),
                       .alpha = 0,
                       .onComplete = removeWhenDone(ring)});
}

// [SECTION] Line drops

CellSpritePtr GameScreen::flyingCopyOf(int c, int row) {
  // Nothing is checked here: the caller must have made sure that Map is filled and that both
  // indices lie in the well.
  CellSprite& cell = *Map[size_t(c)][size_t(row)];
  // A filled place here is the falling brick's, drawn back into the row: it stays seen.
  if (!cell.filled) cell.isVisible = false;
  auto piece = createSquareSprite(cell.getColor(), GrpScreen, true);
  // The position is the cell's middle: with a cell size of 20, column 3 lands at gameX + 70.
  // Callers use this point as the cell's centre for flares and beams.
  piece->x = gameX + c * squareW + squareW * 0.5;
  piece->y = gameY + row * squareW + squareW * 0.5;
  return piece;
}

// Each cell of the row hops up and falls while turning, and a column of light shoots up behind it.
// Only pictures change: the cells' filled flags and colours in Map stay as they are.
void GameScreen::fx_dropLine(int row, bool flares) {
  if (row < 0 || row >= rows || Map.empty() || !GrpScreen || !GrpBackFX || !Engine::current()) return;
  Device& dev = device();
  for (int c = 0; c < cols; ++c) {
    auto piece = flyingCopyOf(c, row);
    const Color color = piece->getColor();
    const double cx = piece->x, cy = piece->y;
    const double v = 300 + dev.randomInt(0, 250);
    const double rise = randomUnits(2 * squareW, 4 * squareW);
    // The turn spans the rise and the fall together. With v = 400 it runs for 650 ms, the rise
    // takes the first 250 and the fall the remaining 400.
    transition.to(piece,
                  {.time = 250 + v, .easing = easing::outQuint, .rotation = double(dev.randomInt(0, 360))});
    transition.to(piece, {.time = 250, .easing = easing::outCubic, .y = cy - rise});
    transition.to(piece, {.time = v,
                          .delay = 250,
                          .easing = easing::inCubic,
                          .y = cy + 3 * squareW,
                          .onComplete = removeWhenDone(piece)});

    // About one cell in three flares, and without a colour, so the light is not tinted like the
    // brick.
    if (flares && dev.randomInt(1, 3) == 3) fx_flare(cx, cy);

    auto column =
        lightImage(GrpBackFX, "whitefade_strong", gameX + c * squareW, gameY + (row + 1) * squareW, color);
    // Anchored at the cell's lower left corner, so the column grows upward from the row's bottom
    // edge.
    column->anchorX = 0;
    column->anchorY = 1;
    scaleToWidth(column, squareW);
    const double growth = dev.randomInt(15, 25);
    transition.to(column, {.time = 650,
                           .easing = easing::outSine,
                           .yScale = column->yScale * growth,
                           .alpha = 0,
                           .onComplete = removeWhenDone(column)});
  }
}

// A stronger version of fx_dropLine: the cells fly 6 to 15 cells up, sink by four and burst into a
// flare of their own colour, each trailed by a beam.
void GameScreen::fx_dropLine2(int row) {
  if (row < 0 || row >= rows || Map.empty() || !GrpScreen || !GrpBackFX || !Engine::current()) return;
  Device& dev = device();
  playSound("WOOSH4", 0, 1);
  for (int c = 0; c < cols; ++c) {
    auto piece = flyingCopyOf(c, row);
    const Color color = piece->getColor();
    const double cx = piece->x, cy = piece->y;
    const double bottom = gameY + (row + 1) * squareW;
    const double targetY = cy - randomUnits(6 * squareW, 15 * squareW);
    const double v = 250 + dev.randomInt(0, 500);

    // A tween without properties is a delay that tearDown ends with the screen.
    const double bang = dev.randomInt(int(v) + 500, int(v) + 1250);
    // One explosion sound per column. The piece bursts at v + 500 and the sound comes at that
    // moment or up to 750 ms later: for v = 300 the burst is at 800 ms and the sound between 800
    // and 1550.
    transition.to(GrpBackFX, {.time = bang, .onComplete = [] { playSound("EXPLODE1", 0, 5); }});

    transition.to(
        piece,
        {.time = v, .easing = easing::outQuad, .y = targetY, .rotation = double(dev.randomInt(0, 360))});
    std::weak_ptr<CellSprite> weakPiece = piece;
    transition.to(piece, {.time = 500,
                          .delay = v,
                          .easing = easing::inQuad,
                          .y = targetY + 4 * squareW,
                          .rotation = double(dev.randomInt(0, 360)),
                          .onComplete = [this, weakPiece, color] {
                            auto p = weakPiece.lock();
                            if (!p) return;
                            // The flare takes the piece's place at the end of its flight, so it
                            // must be read before the piece is removed.
                            fx_flare(p->x, p->y, color);
                            p->removeSelf();
                          }});

    auto beam = lightImage(GrpBackFX, "whitefade_strong", cx, bottom, color);
    beam->anchorY = 0;
    stretchTo(beam, squareW, squareW);
    // The top edge climbs with the piece, using the same time and easing, while the height grows
    // to match. The lower edge therefore ends on the row's bottom edge, and the beam spans the
    // whole flight.
    transition.to(beam, {.time = v,
                         .easing = easing::outQuad,
                         .y = targetY,
                         .yScale = (bottom - targetY) / ownHeight(beam),
                         .alpha = 0.5});
    // Begins when the climb ends, narrowing and fading the beam in place.
    transition.to(beam,
                  {.time = 750, .delay = v, .xScale = 0.1, .alpha = 0, .onComplete = removeWhenDone(beam)});
  }
}

// [SECTION] The removed-lines highlight

void GameScreen::fx_showRemovedLines(const std::vector<int>& removedRows) {
  if (Options.minFX || Map.empty() || !GrpScreen || !Engine::current()) return;
  // A second clearing within the half second replaces the first highlight.
  if (SprRemovedLines) delGroup(SprRemovedLines);
  SprRemovedLines = newGroup(GrpScreen);
  // The group sits at the well's corner, so the squares inside use plain cell coordinates.
  SprRemovedLines->x = gameX;
  SprRemovedLines->y = gameY;
  SprRemovedLines->name = "SprRemovedLines";
  for (int r : removedRows) {
    if (r < 0 || r >= rows) continue;
    for (int c = 0; c < cols; ++c) {
      // The colour is read from Map at the call, so the removed rows must still be in place. The
      // inset leaves a one-unit rim: a cell of 20 gets a square of 18.
      auto square = lightImage(SprRemovedLines, "whitesquare", c * squareW + 1, r * squareW + 1,
                               Map[size_t(c)][size_t(r)]->getColor());
      square->anchorX = square->anchorY = 0;
      stretchTo(square, squareW - 2, squareW - 2);
    }
  }
  // A tween without properties times the drop, so it ends with the group.
  std::weak_ptr<Group> weak = SprRemovedLines;
  transition.to(SprRemovedLines, {.time = 500, .onComplete = [this, weak] {
                                    auto group = weak.lock();
                                    if (!group) return;
                                    // The member is cleared only if it still points to this group,
                                    // so a newer highlight is not lost.
                                    if (SprRemovedLines == group) SprRemovedLines.reset();
                                    delGroup(group);
                                  }});
}

// [SECTION] Coins

void GameScreen::fx_coins(double x, double y) {
  if (Options.minFX || !GrpScreen || !Engine::current()) return;
  Device& dev = device();
  for (int i = 0; i < 6; ++i) {
    auto coin = newImageFrame(GrpScreen, atlas1(), "coin", x + randomUnits(-squareW, squareW), y);
    // Almost invisible until its delay is over, then it pops up to two cells wide as it rises.
    coin->xScale = coin->yScale = 0.01;
    const double d = dev.randomInt(0, 250);
    // The sideways drift covers the rise and the fall. With d = 100 it runs from 100 to 850 ms,
    // the rise until 350 and the fall from there to 850.
    transition.to(coin, {.time = 750,
                         .delay = d,
                         .easing = easing::outQuad,
                         .x = coin->x + randomUnits(-2 * squareW, 2 * squareW)});
    transition.to(coin, {.time = 250,
                         .delay = d,
                         .easing = easing::outQuad,
                         .y = y - randomUnits(squareW, 4 * squareW),
                         .xScale = 2 * squareW / ownWidth(coin),
                         .yScale = 2 * squareW / ownHeight(coin)});
    transition.to(coin, {.time = 500,
                         .delay = d + 250,
                         .easing = easing::inQuad,
                         .y = deviceH,
                         .alpha = 0,
                         .onComplete = removeWhenDone(coin)});
  }
}

// [SECTION] The UFO's beam

void GameScreen::fx_ufoFire() {
  if (!GrpScreen || !Engine::current()) return;
  auto beam = lightImage(GrpScreen, "beam", centerX, gameY, Color{1, 0.5f, 0, 1});
  // The beam hangs from the well's top edge and covers its full height; only its width shrinks.
  beam->anchorY = 0;
  stretchTo(beam, 4 * squareW, rows * squareW);
  transition.to(beam,
                {.time = 450, .easing = easing::outSine, .xScale = 0.01, .onComplete = removeWhenDone(beam)});
}

}  // namespace kx
