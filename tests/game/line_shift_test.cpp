// The delayed row shift against everything that can happen while it waits: bricks landing in the
// gap, a second clearing, the UFO's own shift, a brick moving under cells that are about to come
// down, and the end of the game. Whatever happens, the well must end up as if the rows had closed
// at the moment they were cleared, and the falling brick is never moved or overwritten.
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
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r) EXPECT_EQ(cell(c, r).isVisible, cell(c, r).filled) << c << "," << r;
    if (Game->Brick)
      for (const auto& [c, r] : cellsOf(*Game->Brick)) EXPECT_TRUE(cell(c, r).filled) << c << "," << r;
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

}  // namespace
}  // namespace kx::testing
