// Collision, steps, landing, rotation, the drop and the drop guide, on a real game screen.
#include <map>
#include <set>

#include "tests/game/game_fixture.h"

namespace kx::testing {
namespace {

using Cells = std::set<std::pair<int, int>>;

// Runs the falling brick through collision, steps, landing, turns, the drop and the drop guide by
// direct calls on a real game screen. Each test starts from an empty well, puts a brick or settled
// cells where it needs them, calls move, rotate or drop, and compares the cells of the well with a
// worked result. Those cells include the falling brick's own, so a failed step has to leave the
// set unchanged. Columns run from 0 to 9 and rows from 0 at the top to 19.
class MovementTest : public GameFixture {
 protected:
  // The order matters: the well belongs to the game that startGame opens, so it can only be
  // emptied afterwards.
  void SetUp() override {
    GameFixture::SetUp();
    startGame();
    clearWell();
  }
};

// [SECTION] Collision

TEST_F(MovementTest, BlockedOutsideEveryWallAndOnFilledCells) {
  fill(3, 12);
  // A single cell with offset 0, so that c and r in the table are the tested cell itself.
  const std::vector<int> oneCell{0};
  struct Case {
    int c, r;
    bool blocked;
  };
  // Each wall gets a cell just outside it, and the settled cell (3, 12) is tested together with
  // its free neighbours above and to the left.
  const Case cases[] = {
      {0, 0, false},  {9, 19, false}, {-1, 5, true}, {10, 5, true}, {4, -1, true},
      {4, 20, true},  {3, 12, true},  {3, 11, false}, {2, 12, false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(Game->isBlocked(k.c, k.r, oneCell, oneCell), k.blocked) << k.c << "," << k.r;
  // Any one cell decides: the bar reaching one column past the right wall.
  EXPECT_TRUE(Game->isBlocked(7, 3, {0, 1, 2, 3}, {0, 0, 0, 0}));
  // From column 6 the bar covers 6 to 9 and just fits.
  EXPECT_FALSE(Game->isBlocked(6, 3, {0, 1, 2, 3}, {0, 0, 0, 0}));
  // Columns 0 to 3 of row 12: only the last cell meets the settled one, and that is enough.
  EXPECT_TRUE(Game->isBlocked(0, 12, {0, 1, 2, 3}, {0, 0, 0, 0}));
}

TEST_F(MovementTest, StepsStopAtEveryWallWithoutSoundAndLeaveTheBrickAsItWas) {
  struct Case {
    const char* wall;
    int c, r, dc, dr;
  };
  // Brick 9 is a column of three cells: rows r..r+2.
  const Case cases[] = {{"left", 0, 5, -1, 0}, {"right", 9, 5, 1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.wall);
    clearWell();
    placeBrick(9, k.c, k.r);
    // Holds the brick's own three cells too, so a brick lifted out of the well and not put back
    // would show.
    const Cells before = filledCells();
    const int moves = plays("brick_move");
    EXPECT_FALSE(Game->move(k.dc, k.dr));
    EXPECT_EQ(Game->Brick->c, k.c);
    EXPECT_EQ(filledCells(), before);
    EXPECT_EQ(plays("brick_move"), moves);
  }
  // Against a settled cell the same.
  clearWell();
  placeBrick(9, 4, 5);
  // Beside the middle cell of the column, which covers rows 5 to 7; its top and bottom cells are
  // free to move.
  fill(5, 6);
  EXPECT_FALSE(Game->move(1, 0));
  EXPECT_EQ(Game->Brick->c, 4);

  // A free step moves the cells and is heard unless silent.
  clearWell();
  placeBrick(9, 4, 5);
  const int moves = plays("brick_move");
  EXPECT_TRUE(Game->move(1, 0));
  EXPECT_EQ(filledCells(), (Cells{{5, 5}, {5, 6}, {5, 7}}));
  EXPECT_TRUE(Game->move(-1, 0, true));
  EXPECT_EQ(filledCells(), (Cells{{4, 5}, {4, 6}, {4, 7}}));
  frames(1);
  // Two steps but one sound, as the step back was silent.
  EXPECT_EQ(plays("brick_move"), moves + 1);
}

// [SECTION] Landing

TEST_F(MovementTest, OnlyABlockedDownwardStepLandsTheBrick) {
  // A bar lying on the floor: sideways steps and turns never settle it.
  placeBrick(1, 2, 19);
  // The bar goes from columns 2 to 5 to columns 3 to 6, where it later lands.
  EXPECT_TRUE(Game->move(1, 0));
  EXPECT_FALSE(Game->rotate(1));  // would reach row 20
  EXPECT_EQ(Game->Brick->typ, 1);
  EXPECT_EQ(Game->Brick->r, 19);

  // The player's own "down" lands it too, and the next brick comes in the same call.
  frames(3);
  // Read before the step, since the landing must set lastMoveDown to the time of the call.
  const double t = now();
  // False means that the brick did not move down, though the call has settled it and brought the
  // next one.
  EXPECT_FALSE(Game->move(0, 1));
  EXPECT_DOUBLE_EQ(Game->lastMoveDown, t);
  ASSERT_TRUE(Game->Brick);
  EXPECT_EQ(Game->Brick->r, 1);
  EXPECT_EQ(Game->Brick->c, 4);
  const Cells landed{{3, 19}, {4, 19}, {5, 19}, {6, 19}};
  for (auto cellAt : landed) EXPECT_TRUE(filledCells().count(cellAt));
  // The new brick is in the well already, so its cells add to the four that landed.
  EXPECT_EQ(filledCells().size(), landed.size() + size_t(Game->Brick->pieces));
}

TEST_F(MovementTest, EveryDownwardStepRestartsTheFallInterval) {
  placeBrick(9, 4, 2);
  frames(2);
  // A silent step restarts the interval as well.
  EXPECT_TRUE(Game->move(0, 1, true));
  EXPECT_DOUBLE_EQ(Game->lastMoveDown, now());
  frames(2);
  // A sideways step must leave the interval alone. The two frames before it move the clock on, so
  // that lastMoveDown lies in the past unless the step touched it.
  EXPECT_TRUE(Game->move(1, 0));
  EXPECT_LT(Game->lastMoveDown, now());
}

TEST_F(MovementTest, DropFromSpawnLandsOnTheFloorAndSpawnsTheNextBrickInOneCall) {
  Game->nextBrickType = 2;  // XPX/..X
  Game->newBrick();
  ASSERT_EQ(Game->Brick->typ, 2);
  ASSERT_EQ(Game->Brick->r, 1);
  // The frame count must stay the same over the drop, which shows that the whole fall happens
  // inside the call.
  const long long frame = engine_->frameCount();
  Game->drop();
  EXPECT_EQ(engine_->frameCount(), frame);
  ASSERT_TRUE(Game->Brick);
  EXPECT_EQ(Game->Brick->r, 1);
  // The brick spawns with cells in rows 1 and 2. Its lower cell stops on row 19, so the three
  // others end on row 18.
  const Cells landed{{4, 18}, {5, 18}, {6, 18}, {6, 19}};
  // This local set hides the clock function now() for the rest of the test.
  const Cells now = filledCells();
  for (auto at : landed) EXPECT_TRUE(now.count(at)) << at.first << "," << at.second;
  EXPECT_EQ(now.size(), landed.size() + size_t(Game->Brick->pieces));

  // A brick that cannot move at all lands where it is.
  clearWell();
  // Rows 17 to 19: the column stands on the floor already.
  placeBrick(9, 0, 17);
  Game->drop();
  EXPECT_TRUE(filledCells().count({0, 19}));
  EXPECT_EQ(Game->Brick->r, 1);
}

// [SECTION] Rotation

TEST_F(MovementTest, EveryBrickTurnsAboutItsPivotAndFourTurnsRestoreIt) {
  for (int typ = 1; typ <= 17; ++typ) {
    // The square is left out because it refuses to turn; it has its own test.
    if (typ == 6) continue;
    for (int d : {1, -1}) {
      SCOPED_TRACE("brick " + std::to_string(typ) + (d > 0 ? " clockwise" : " counter-clockwise"));
      clearWell();
      placeBrick(typ, 4, 8);
      const BrickRecord start = *Game->Brick;
      // rot counts the cells from 1, while cs and rs are indexed from 0.
      const size_t pivot = size_t(start.rot - 1);
      const std::pair<int, int> pivotCell{start.c + start.cs[pivot], start.r + start.rs[pivot]};
      for (int turn = 1; turn <= 4; ++turn) {
        // A copy of the state before this turn, because each turn is checked against the one
        // before it and not against the start.
        const BrickRecord before = *Game->Brick;
        ASSERT_TRUE(Game->rotate(d));
        const BrickRecord& after = *Game->Brick;
        EXPECT_EQ(after.c, start.c);
        EXPECT_EQ(after.r, start.r);
        EXPECT_EQ(std::make_pair(after.c + after.cs[pivot], after.r + after.rs[pivot]), pivotCell);
        // Each cell i goes from (dx, dy) to (-dy, dx) clockwise, (dy, -dx) the other way.
        for (size_t i = 0; i < before.cs.size(); ++i) {
          // Offsets are taken from the pivot, with rows growing downward. A cell right of it, (1,
          // 0), goes to (0, 1) below it clockwise and to (0, -1) above it the other way.
          const int dx = before.cs[i] - before.cs[pivot], dy = before.rs[i] - before.rs[pivot];
          const int nx = after.cs[i] - after.cs[pivot], ny = after.rs[i] - after.rs[pivot];
          EXPECT_EQ(nx, d > 0 ? -dy : dy);
          EXPECT_EQ(ny, d > 0 ? dx : -dx);
        }
        EXPECT_EQ(filledCells(), cellsOf(after));
      }
      // Compared as lists, so each cell must return to its own index and not just the shape to its
      // place.
      EXPECT_EQ(Game->Brick->cs, start.cs);
      EXPECT_EQ(Game->Brick->rs, start.rs);
    }
  }
}

TEST_F(MovementTest, TheBarTurnsAboutItsSecondCell) {
  placeBrick(1, 3, 5);
  const int turns = plays("brick_turn");
  ASSERT_TRUE(Game->rotate(1));
  EXPECT_EQ(Game->Brick->cs, (std::vector<int>{1, 1, 1, 1}));
  // The first cell was one column left of the pivot and is now one row above it, hence the -1. The
  // origin stays at (3, 5), so the bar covers rows 4 to 7 of column 4.
  EXPECT_EQ(Game->Brick->rs, (std::vector<int>{-1, 0, 1, 2}));
  EXPECT_EQ(filledCells(), (Cells{{4, 4}, {4, 5}, {4, 6}, {4, 7}}));
  frames(1);
  EXPECT_EQ(plays("brick_turn"), turns + 1);
}

TEST_F(MovementTest, TheSquareNeverTurns) {
  placeBrick(6, 4, 8);
  const BrickRecord start = *Game->Brick;
  EXPECT_FALSE(Game->rotate(1));
  EXPECT_FALSE(Game->rotate(-1));
  EXPECT_EQ(Game->Brick->cs, start.cs);
  EXPECT_EQ(Game->Brick->rs, start.rs);
}

TEST_F(MovementTest, TurnsThatDoNotFitFailWithoutKicks) {
  struct Case {
    const char* what;
    int typ, c, r, d;
    std::vector<std::pair<int, int>> filled;
  };
  // The first three would fit if shifted by one row or column, so they would succeed if rotate
  // tried other positions.
  const Case cases[] = {
      {"bar at the top would reach row -1", 1, 3, 0, 1, {}},
      {"column at the left wall would reach column -1", 9, 0, 5, 1, {}},
      {"column at the right wall would reach column 10", 9, 9, 5, -1, {}},
      {"corner-touching brick 10 on a filled cell", 10, 4, 8, 1, {{4, 9}}},
      {"corner-touching brick 16 on a filled cell", 16, 4, 8, -1, {{6, 7}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clearWell();
    for (auto [c, r] : k.filled) fill(c, r);
    placeBrick(k.typ, k.c, k.r);
    const BrickRecord start = *Game->Brick;
    const Cells before = filledCells();
    const int turns = plays("brick_turn");
    EXPECT_FALSE(Game->rotate(k.d));
    // The column must not shift. A shift in the row would show in the comparison of the cells
    // below.
    EXPECT_EQ(Game->Brick->c, start.c);
    EXPECT_EQ(Game->Brick->cs, start.cs);
    EXPECT_EQ(Game->Brick->rs, start.rs);
    EXPECT_EQ(filledCells(), before);
    frames(1);
    EXPECT_EQ(plays("brick_turn"), turns);
  }
}

// [SECTION] The drop guide

TEST_F(MovementTest, GuideShowsWhereTheBrickWouldLand) {
  ASSERT_TRUE(showGhost);
  // The listed columns stay open: only 5 to 9 are filled, which leaves column 4 free down to the
  // floor for the last check.
  fillRow(19, {0, 1, 2, 3, 4});
  fill(5, 18);
  placeBrick(9, 5, 3);  // column at 5: stops on (5, 18)
  ASSERT_EQ(Game->GrpGhost->numChildren(), 3u);
  std::set<std::pair<double, double>> at;
  for (const DisplayObjectPtr& o : Game->GrpGhost->children()) {
    auto image = std::dynamic_pointer_cast<Image>(o);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->blendMode, BlendMode::add);
    // The picture's own width times its scale is the width on screen, which must be one square.
    EXPECT_NEAR(image->width() * image->xScale, squareW, 1e-9);
    EXPECT_DOUBLE_EQ(image->frame().xMin, Sheet1Tex->frame("brick5").xMin);
    at.insert({image->x, image->y});
  }
  // The column rests on (5, 18) and so covers rows 15 to 17. A set is used because the order of
  // the images does not matter here.
  EXPECT_EQ(at, (std::set<std::pair<double, double>>{
                    {5 * squareW, 15 * squareW}, {5 * squareW, 16 * squareW}, {5 * squareW, 17 * squareW}}));
  // Every step rebuilds it.
  EXPECT_TRUE(Game->move(-1, 0));
  ASSERT_EQ(Game->GrpGhost->numChildren(), 3u);
  // In the open column 4 the brick would reach the floor, so the third image, the lowest, is on
  // row 19.
  EXPECT_DOUBLE_EQ(Game->GrpGhost->childAt(2)->y, 19 * squareW);
}

using MovementGuideTest = GameFixture;

// Uses the plain fixture, as MovementTest would already have started a game with the guide. Here
// GrpGhost is null, and both move and drop have to work without it.
TEST_F(MovementGuideTest, LevelsWithoutTheGuideMakeNoGuideImages) {
  startGame(2);
  EXPECT_FALSE(Game->GrpGhost);
  Game->move(1, 0);
  Game->drop();
  EXPECT_FALSE(Game->GrpGhost);
}

}  // namespace
}  // namespace kx::testing
