// Collision, one-cell steps, landing, rotation about the pivot cell, the instant drop and the drop
// guide. The falling brick sits in the grid like settled cells, so every test lifts it out first and
// draws it back afterwards.
#include <algorithm>
#include <string>

#include "core/globals.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "game/game.h"

namespace kx {

bool GameScreen::isBlocked(int c, int r, const std::vector<int>& cs, const std::vector<int>& rs) const {
  const size_t n = std::min(cs.size(), rs.size());
  for (size_t i = 0; i < n; ++i) {
    const int col = c + cs[i], row = r + rs[i];
    if (col < 0 || col >= cols || row < 0 || row >= rows) return true;
    // Without a well there is nowhere to go.
    if (size_t(col) >= Map.size() || size_t(row) >= Map[size_t(col)].size()) return true;
    if (Map[size_t(col)][size_t(row)]->filled) return true;
  }
  return false;
}

bool GameScreen::move(int dc, int dr, bool silent) {
  if (!Brick) return false;
  lift();
  const bool free = placeFree(Brick->c + dc, Brick->r + dr, Brick->cs, Brick->rs);
  if (free) {
    // The trail marks where the brick was.
    fx_fadeBrick(*Brick);
    Brick->c += dc;
    Brick->r += dr;
  }
  draw();
  if (dr > 0) {
    // Every downward step restarts the fall interval, whoever made it.
    lastMoveDown = Engine::current()->now();
    if (!free) {
      // Only a blocked downward step settles a brick: its cells stay filled and join the well.
      const size_t pivot = size_t(Brick->rot - 1);
      const double px = gameX + (Brick->c + Brick->cs[pivot]) * squareW;
      const double py = gameY + (Brick->r + Brick->rs[pivot]) * squareW;
      fx_rumbleBrick();
      fx_ring(px, py, Brick->color);
      // The brick settles into a well whose gaps have closed: it rests where it stopped.
      shiftNow();
      lineCheck();
      newBrick();
    }
  }
  if (free && !silent) playSound("BRICKMOVE");
  return free;
}

void GameScreen::drop() {
  if (!Brick) return;
  const BrickRecord start = *Brick;
  int landingRow = Brick->r;
  // The blocked step at the end lands the brick and spawns the next one.
  while (move(0, 1, true)) landingRow = Brick->r;
  fx_brickDrop(start, landingRow);
  fx_shake(GrpScreen);
}

bool GameScreen::rotate(int direction) {
  if (!Brick || Brick->typ == 6) return false;
  if (Brick->rot < 1 || Brick->rot > int(Brick->cs.size())) return false;
  lift();
  const int pc = Brick->cs[size_t(Brick->rot - 1)], pr = Brick->rs[size_t(Brick->rot - 1)];
  std::vector<int> cs(Brick->cs.size()), rs(Brick->rs.size());
  for (size_t i = 0; i < cs.size(); ++i) {
    // Rows count downward, so (dx, dy) about the pivot goes to (-dy, dx) clockwise on the screen.
    if (direction > 0) {
      cs[i] = pc + pr - Brick->rs[i];
      rs[i] = pr - pc + Brick->cs[i];
    } else {
      cs[i] = pc - pr + Brick->rs[i];
      rs[i] = pc + pr - Brick->cs[i];
    }
  }
  // No kicks: a turn that does not fit where the brick is does not happen.
  const bool turned = placeFree(Brick->c, Brick->r, cs, rs);
  if (turned) {
    fx_fadeBrick(*Brick);
    Brick->cs = std::move(cs);
    Brick->rs = std::move(rs);
    playSound("BRICKTURN");
  }
  draw();
  return turned;
}

void GameScreen::drawGhost() {
  if (!showGhost || !GrpGhost) return;
  while (GrpGhost->numChildren() > 0) GrpGhost->childAt(0)->removeSelf();
  if (!Brick) return;

  lift();
  // Where the brick would land: in the well as it stands until a pending shift would make a
  // difference on the way down, from there on in the well with the rows closed (see placeFree).
  int guideRow = -1;
  bool closed = false;
  for (int row = Brick->r; row < rows; ++row) {
    bool blocked = isBlocked(Brick->c, row, Brick->cs, Brick->rs);
    if (awaitingLineShift) {
      const bool blockedClosed = blockedOnceClosed(pendingShiftRows, Brick->c, row, Brick->cs, Brick->rs);
      if (closed || blockedClosed != blocked) {
        closed = true;
        blocked = blockedClosed;
      }
    }
    if (blocked) break;
    guideRow = row;
  }
  draw(true);
  if (guideRow < 0) return;

  for (int i = 0; i < Brick->pieces; ++i) {
    // Always the plain design, whatever the bricks wear.
    auto image = newImageFrame(GrpGhost, atlas1(), "brick5", (Brick->c + Brick->cs[size_t(i)]) * squareW,
                               (guideRow + Brick->rs[size_t(i)]) * squareW);
    image->anchorX = image->anchorY = 0;
    if (image->width() > 0) image->xScale = squareW / image->width();
    if (image->height() > 0) image->yScale = squareW / image->height();
    image->blendMode = BlendMode::add;
  }
}

}  // namespace kx
