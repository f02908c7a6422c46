// The delayed row shift against everything that can happen while it waits: bricks landing in the
// gap, a second clearing, the UFO's own shift, a brick moving under cells that are about to come
// down, and the end of the game. Whatever happens, the well must end up as if the rows had closed
// at the moment they were cleared, and the falling brick is never moved or overwritten.
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/game_fixture.h"

namespace kx::testing {
namespace {

using Cells = std::set<std::pair<int, int>>;

// Catalogue entries used below.
constexpr int kSquare = 6;    // 2 × 2
constexpr int kUpright = 9;   // three cells in a column
constexpr int kSingle = 18;   // one cell

class LineShiftTest : public GameFixture {
 protected:
  // A running game at `difficulty` with an empty well and no fall by the clock.
  void play(int difficulty = 1) {
    startGame(difficulty);
    clearWell();
  }

  static Cells settledCells() {
    Cells out = filledCells();
    if (Game->Brick)
      for (const auto& c : cellsOf(*Game->Brick)) out.erase(c);
    return out;
  }

  // Drops a brick of the catalogue from (c, r) and makes sure the next one is a single cell at the
  // spawn place, out of the way of what follows.
  static void dropBrick(int typ, int c, int r) {
    placeBrick(typ, c, r);
    Game->nextBrickType = kSingle;
    Game->drop();
  }

  // Every sprite shows exactly when its cell is filled, and the falling brick is in the grid.
  static void expectSoundGrid() {
    for (int c = 0; c < cols; ++c) {
      for (int r = 0; r < rows; ++r) {
        EXPECT_EQ(cell(c, r).isVisible, cell(c, r).filled) << c << "," << r;
      }
    }
    if (Game->Brick) {
      for (const auto& [c, r] : cellsOf(*Game->Brick)) {
        EXPECT_TRUE(cell(c, r).filled) << c << "," << r;
      }
    }
  }

  // Lets every pending shift and the UFO finish.
  void settle() { frames(150); }
};

// [SECTION] Landings and clearings within the half second

TEST_F(LineShiftTest, ABrickDroppedIntoTheGapKeepsItsCells) {
  play();
  for (int r : {17, 18, 19}) fillRow(r, {0});
  fill(3, 15);
  fill(7, 14);
  dropBrick(kUpright, 0, 5);  // clears rows 17 to 19
  ASSERT_TRUE(Game->awaitingLineShift);

  // At once, before the shift is due: the square falls into the emptied rows.
  dropBrick(kSquare, 4, 2);
  settle();
  EXPECT_FALSE(Game->awaitingLineShift);
  EXPECT_EQ(settledCells(), (Cells{{3, 18}, {7, 17}, {4, 18}, {5, 18}, {4, 19}, {5, 19}}));
  expectSoundGrid();
}

TEST_F(LineShiftTest, ASecondClearingRemovesTheRightRowAndLeavesNoEmptyRow) {
  play();
  fillRow(19, {0});
  fill(1, 18);
  fill(2, 18);
  fill(9, 18);
  fillRow(17, {0, 9});
  fill(5, 16);
  fill(2, 10);
  // Fills column 0 of rows 17 to 19: row 19 goes.
  dropBrick(kUpright, 0, 5);
  ASSERT_EQ(Game->lines, 1);
  // Column 9 is open down to row 17 only once row 19 has closed: the cell completes former row 17.
  dropBrick(kSingle, 9, 2);
  EXPECT_EQ(Game->lines, 2);
  settle();
  EXPECT_EQ(settledCells(), (Cells{{0, 19}, {1, 19}, {2, 19}, {9, 19}, {5, 18}, {2, 12}}));
  expectSoundGrid();
}

TEST_F(LineShiftTest, AClearingWithinTheUfosShiftRemovesTheRightRow) {
  play(3);  // one removal per visit
  fill(3, 19);
  fill(4, 19);
  fillRow(18, {0});
  fill(1, 17);
  fill(6, 12);
  Game->autoRemoveLines();
  // The UFO has taken the bottom row; its shift is due 250 ms later.
  for (int i = 0; i < 60 && Game->autoRemoveCnt == 0; ++i) frames(1);
  ASSERT_EQ(Game->autoRemoveCnt, 1);
  ASSERT_TRUE(Game->awaitingLineShift);

  // Column 0 down to the bottom: it completes former row 18.
  dropBrick(kUpright, 0, 5);
  EXPECT_EQ(Game->lines, 1);
  // The clearing's shift is still to come: the UFO must wait for it, not take it for its own.
  EXPECT_TRUE(Game->awaitingLineShift);
  settle();
  EXPECT_FALSE(Game->GrpUfo);
  EXPECT_EQ(settledCells(), (Cells{{0, 19}, {1, 19}, {0, 18}, {6, 14}}));
  expectSoundGrid();
}

// [SECTION] The falling brick and the cells that come down

TEST_F(LineShiftTest, ABrickCannotMoveWhereCellsAreAboutToComeDown) {
  play();
  fillRow(19);
  Game->lineCheck();
  ASSERT_TRUE(Game->awaitingLineShift);
  // Row 10 holds a cell that will come down into (5, 11).
  fill(5, 10);
  placeBrick(kSquare, 3, 11);

  // Free in the well as it stands, not once row 19 has closed: the shift runs, the step does not.
  EXPECT_FALSE(Game->move(1, 0));
  EXPECT_FALSE(Game->awaitingLineShift);
  EXPECT_EQ(Game->Brick->c, 3);
  EXPECT_EQ(settledCells(), (Cells{{5, 11}}));
  // Later moves never take the cell along.
  EXPECT_TRUE(Game->move(0, 1));
  EXPECT_TRUE(Game->move(-1, 0));
  frames(20);
  EXPECT_EQ(settledCells(), (Cells{{5, 11}}));
  expectSoundGrid();
}

TEST_F(LineShiftTest, ABrickMayMoveWhereCellsAreAboutToLeave) {
  play();
  fillRow(19);
  Game->lineCheck();
  // (5, 12) moves down to (5, 13): the square's step right is blocked now, free once closed.
  fill(5, 12);
  placeBrick(kSquare, 3, 11);
  EXPECT_TRUE(Game->move(1, 0));
  EXPECT_FALSE(Game->awaitingLineShift);
  EXPECT_EQ(settledCells(), (Cells{{5, 13}}));
  expectSoundGrid();
}

TEST_F(LineShiftTest, TheDropGuideShowsWhereTheBrickWillReallyLand) {
  play();
  fillRow(19);
  fill(4, 15);
  Game->lineCheck();
  // As the well stands, the square would rest on (4, 15) at rows 13 and 14; the cell comes down
  // to (4, 16) before the brick gets there, so it lands a row lower.
  placeBrick(kSquare, 4, 2);
  ASSERT_TRUE(Game->awaitingLineShift);
  ASSERT_TRUE(Game->GrpGhost);
  double guideTop = 1e9;
  for (const DisplayObjectPtr& image : Game->GrpGhost->children()) guideTop = std::min(guideTop, image->y);
  EXPECT_DOUBLE_EQ(guideTop, 14 * squareW);

  Game->nextBrickType = kSingle;
  Game->drop();
  EXPECT_EQ(settledCells(), (Cells{{4, 16}, {4, 14}, {5, 14}, {4, 15}, {5, 15}}));
}

TEST_F(LineShiftTest, ABrickEnteringWhereCellsComeDownEndsTheGame) {
  play();
  // Row 0 holds a cell above the spawn place of the square's lower left cell.
  fill(4, 0);
  fill(6, 0);
  fillRow(19, {0});
  Game->nextBrickType = kSquare;
  placeBrick(kSingle, 0, 5);
  Game->drop();
  // The square would enter at row 1 as the well stands; the cell coming down into (4, 1) blocks
  // it in the closed well, at both rows.
  EXPECT_EQ(Game->gameState, "GAMEOVER");
  EXPECT_FALSE(Game->awaitingLineShift);
  EXPECT_EQ(settledCells(), (Cells{{4, 1}, {6, 1}}));
}

// [SECTION] The end of the game

TEST_F(LineShiftTest, GameOverClosesThePendingGaps) {
  play();
  // A tower in column 4 blocks the spawn place at rows 1 and 0.
  for (int r = 1; r < 19; ++r) fill(4, r);
  fillRow(19, {0, 4});
  fill(4, 19);
  Game->nextBrickType = kSquare;
  placeBrick(kSingle, 0, 5);
  Game->drop();
  ASSERT_EQ(Game->gameState, "GAMEOVER");
  EXPECT_FALSE(Game->awaitingLineShift);
  Cells tower;
  for (int r = 2; r < 20; ++r) tower.insert({4, r});
  EXPECT_EQ(filledCells(), tower);
  settle();
  EXPECT_EQ(filledCells(), tower);
  expectSoundGrid();
}

// [SECTION] Random play against the rule

// The well as the rule has it: a landed brick joins it, complete rows close at once, and the UFO's
// removal closes the bottom row when it takes something.
struct ClosedWell {
  Cells cells;

  bool blocked(const BrickRecord& b, int dc, int dr) const {
    for (size_t i = 0; i < b.cs.size(); ++i) {
      const int c = b.c + b.cs[i] + dc, r = b.r + b.rs[i] + dr;
      if (c < 0 || c >= cols || r >= rows || cells.count({c, r})) return true;
    }
    return false;
  }
  void closeRow(int row) {
    Cells out;
    for (auto [c, r] : cells)
      if (r != row) out.insert({c, r < row ? r + 1 : r});
    cells = std::move(out);
  }
  void land(const BrickRecord& b) {
    for (size_t i = 0; i < b.cs.size(); ++i) cells.insert({b.c + b.cs[i], b.r + b.rs[i]});
    for (int r = rows - 1; r >= 0;) {
      int n = 0;
      for (int c = 0; c < cols; ++c) n += int(cells.count({c, r}));
      if (n == cols) closeRow(r);  // the row above now sits here: look again
      else --r;
    }
  }
};

TEST_F(LineShiftTest, RandomPlayKeepsTheWellAsIfRowsClosedAtOnce) {
  std::mt19937 random(20261223);
  auto chance = [&](int n) { return int(random() % uint32_t(n)); };
  int landings = 0, clearings = 0, ufoRemovals = 0, earlyShifts = 0;
  for (int game = 0; game < 24; ++game) {
    SCOPED_TRACE("game " + std::to_string(game));
    play(1 + game % 4);
    // Frequent stage-ups bring the UFO often.
    linesToGet = 2;
    // A low stack of rows with one hole each, and small bricks aimed at the holes, so that rows
    // clear often and bricks fall into the gaps while their shifts wait.
    ClosedWell rule;
    for (int r = 12; r < rows; ++r) {
      const int hole = chance(cols);
      for (int c = 0; c < cols; ++c)
        if (c != hole) {
          fill(c, r);
          rule.cells.insert({c, r});
        }
    }
    auto nextType = [&] {
      const int pick = chance(5);
      return pick < 2 ? kSingle : pick < 4 ? kUpright : 1 + chance(17);
    };
    Game->nextBrickType = nextType();
    Game->newBrick();
    for (int brick = 0; brick < 40 && Game->gameState == "GAME" && Game->Brick; ++brick) {
      Game->nextBrickType = nextType();
      // Mostly the deepest column of the rule's well (a hole), sometimes anywhere.
      int target = chance(cols), deepest = -1;
      const bool aim = chance(5) > 0;
      for (int c = 0; c < cols && aim; ++c) {
        int top = 0;
        while (top < rows && !rule.cells.count({c, top})) ++top;
        if (top > deepest) deepest = top, target = c;
      }
      for (int turns = chance(4); turns > 0; --turns) Game->rotate(1);
      for (int step = 0; step < 60 && Game->Brick; ++step) {
        const BrickRecord before = *Game->Brick;
        const bool pending = Game->awaitingLineShift;
        const int lines = Game->lines;
        bool landed = false;
        if (before.c != target && chance(4)) {
          Game->move(before.c < target ? 1 : -1, 0);
        } else if (!Game->move(0, 1)) {
          // Landed: it rests on the rule's well and takes no cell of it.
          landed = true;
          ++landings;
          EXPECT_TRUE(rule.blocked(before, 0, 1));
          for (const auto& p : cellsOf(before)) EXPECT_FALSE(rule.cells.count(p));
          rule.land(before);
          clearings += Game->lines > lines ? 1 : 0;
        }
        if (pending && !Game->awaitingLineShift && !landed) ++earlyShifts;
        // Time passes: shifts fall due and the UFO works.
        for (int f = chance(4) ? 0 : chance(18); f > 0; --f) {
          const int removals = Game->autoRemoveCnt;
          const Cells before = settledCells();
          frames(1);
          if (Game->autoRemoveCnt > removals) {
            ++ufoRemovals;
            bool any = false;
            for (auto [c, r] : before) any = any || r == rows - 1;
            if (any) rule.closeRow(rows - 1);
          }
        }
        if (Game->Brick) {
          for (const auto& [c, r] : cellsOf(*Game->Brick)) {
            ASSERT_TRUE(cell(c, r).filled);
          }
        }
        if (!Game->awaitingLineShift) {
          ASSERT_EQ(settledCells(), rule.cells) << "brick " << brick;
        }
        if (landed) break;
      }
    }
    Game->tearDown();
  }
  // The run must have gone through what it is about.
  EXPECT_GT(landings, 400);
  EXPECT_GT(clearings, 25);
  EXPECT_GT(ufoRemovals, 20);
  EXPECT_GT(earlyShifts, 4);
  std::printf("random play: %d landings, %d clearings, %d UFO removals, %d early shifts\n", landings, clearings,
              ufoRemovals, earlyShifts);
}

}  // namespace
}  // namespace kx::testing
