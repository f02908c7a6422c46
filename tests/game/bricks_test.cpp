// The brick catalogue, cell sprites, the random draw and spawning.
#include <map>
#include <set>

#include "core/atlas_sheets.h"
#include "tests/game/game_fixture.h"

namespace kx::testing {
namespace {

using BricksTest = GameFixture;

// [SECTION] Catalogue

TEST_F(BricksTest, CatalogueEntriesGiveTheirCellsColourAndPivot) {
  struct Case {
    int index, pieces, colour, pivot;
    std::vector<int> cs, rs;
  };
  const Case cases[] = {
      {1, 4, 5, 2, {0, 1, 2, 3}, {0, 0, 0, 0}},  {6, 4, 7, 1, {0, 1, 0, 1}, {0, 0, 1, 1}},
      {8, 2, 8, 1, {0, 1}, {0, 0}},              {11, 3, 3, 2, {0, 1, 2}, {1, 0, 0}},
      {14, 5, 6, 3, {0, 1, 0, 0, 1}, {0, 0, 1, 2, 2}}, {17, 5, 8, 3, {0, 1, 1, 1, 2}, {0, 0, 1, 2, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    const BrickRecord b = getBrickData(k.index);
    EXPECT_EQ(b.typ, k.index);
    EXPECT_EQ(b.pieces, k.pieces);
    EXPECT_EQ(b.cs, k.cs);
    EXPECT_EQ(b.rs, k.rs);
    EXPECT_EQ(b.rot, k.pivot);
    EXPECT_EQ(b.c, 0);
    EXPECT_EQ(b.r, 0);
    const Color want = brickColors[size_t(k.colour) - 1];
    EXPECT_FLOAT_EQ(b.color.r, want.r);
    EXPECT_FLOAT_EQ(b.color.g, want.g);
    EXPECT_FLOAT_EQ(b.color.b, want.b);
  }
  // Every entry a draw can give parses into a pivot that is one of its cells.
  for (int i = 1; i <= 17; ++i) {
    const BrickRecord b = getBrickData(i);
    EXPECT_GE(b.pieces, 1) << i;
    EXPECT_EQ(int(b.cs.size()), b.pieces) << i;
    EXPECT_GE(b.rot, 1) << i;
    EXPECT_LE(b.rot, b.pieces) << i;
  }
}

TEST_F(BricksTest, BadCatalogueIndexOrEntryGivesAnEmptyBrick) {
  EXPECT_EQ(getBrickData(0).pieces, 0);
  EXPECT_EQ(getBrickData(19).pieces, 0);
  EXPECT_EQ(getBrickData(-3).pieces, 0);
  // The never-drawn entry 18: one white cell.
  EXPECT_EQ(getBrickData(18).pieces, 1);
  const auto saved = brickData;
  for (const char* broken : {"0 1|0|3|1", "0 x|0 0|3|1", "0 1|0 0|3", "", "0  1|0 0|3|1"}) {
    brickData[0] = broken;
    EXPECT_EQ(getBrickData(1).pieces, 0) << broken;
  }
  brickData = saved;
}

// [SECTION] Cell sprites

TEST_F(BricksTest, SquareSpriteHasAScaledShadowAndATintedFaceOfTheChosenDesign) {
  Options.brickStyle = 4;
  auto parent = newGroup();
  auto sprite = createSquareSprite(Color{0.25f, 1, 0.25f, 1}, parent);
  ASSERT_EQ(sprite->parent(), parent.get());
  ASSERT_EQ(sprite->numChildren(), 2u);
  EXPECT_EQ(sprite->childAt(0), sprite->shadow);
  EXPECT_EQ(sprite->childAt(1), sprite->face);

  EXPECT_NEAR(sprite->shadow->width() * sprite->shadow->xScale, 1.3 * squareW, 1e-9);
  EXPECT_NEAR(sprite->shadow->height() * sprite->shadow->yScale, 1.3 * squareW, 1e-9);
  EXPECT_DOUBLE_EQ(sprite->shadow->alpha, 0.65);
  EXPECT_DOUBLE_EQ(sprite->shadow->x, 0.1 * squareW);
  EXPECT_DOUBLE_EQ(sprite->shadow->y, 0.1 * squareW);
  EXPECT_DOUBLE_EQ(sprite->shadow->anchorX, 0);
  EXPECT_NEAR(sprite->face->width() * sprite->face->xScale, squareW, 1e-9);
  EXPECT_DOUBLE_EQ(sprite->face->anchorY, 0);
  const Bounds want = Sheet1Tex->frame("brick4");
  EXPECT_DOUBLE_EQ(sprite->face->frame().xMin, want.xMin);
  EXPECT_DOUBLE_EQ(sprite->face->frame().yMin, want.yMin);
  EXPECT_FLOAT_EQ(sprite->face->tint().g, 1);
  EXPECT_FLOAT_EQ(sprite->face->tint().r, 0.25f);

  sprite->setColor({1, 0.5f, 0, 1});
  EXPECT_FLOAT_EQ(sprite->getColor().g, 0.5f);
  EXPECT_FLOAT_EQ(sprite->face->tint().g, 0.5f);

  auto centred = createSquareSprite({}, nullptr, true, 0.3 * squareW);
  EXPECT_DOUBLE_EQ(centred->face->anchorX, 0.5);
  EXPECT_DOUBLE_EQ(centred->shadow->anchorY, 0.5);
  EXPECT_DOUBLE_EQ(centred->shadow->x, 0.3 * squareW);
  EXPECT_FLOAT_EQ(centred->getColor().b, 1);
  centred->removeSelf();
  parent->removeSelf();
}

// [SECTION] The draw and the preview

TEST_F(BricksTest, ClassicLevelsDrawOnlyTheSevenClassicBricks) {
  for (int difficulty : {1, 3}) {
    startGame(difficulty, false);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
      Game->newPreviewBrick(false);
      seen.insert(Game->nextBrickType);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6, 7})) << difficulty;
    Game->tearDown();
  }
  startGame(4, false);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    Game->newPreviewBrick(false);
    seen.insert(Game->nextBrickType);
  }
  EXPECT_EQ(seen.size(), 17u);
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 17);
}

class BrickSequenceTest : public GameFixture {
 protected:
  // The bricks of a game as the player meets them, dropped one after the other; `noise` draws from
  // the device's generator (as effects and decorations make) come between two bricks.
  std::vector<int> play(int count, int noise) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
      // An empty well each time, so the game never ends and no row is ever completed.
      clearWell();
      placeBrick(9, 0, 10);
      Game->drop();
      if (!Game->Brick) break;
      out.push_back(Game->Brick->typ);
      for (int k = 0; k < noise; ++k) engine_->device().randomInt(0, 100);
    }
    return out;
  }
};

TEST_F(BrickSequenceTest, TheSameSeedPlaysTheSameBricksWhateverTheEffectsDraw) {
  startGame(4);
  const uint64_t seedA = Game->brickSeed;
  const std::vector<int> first = play(40, 0);
  ASSERT_EQ(first.size(), 40u);

  boot(7);
  startGame(4);
  EXPECT_EQ(Game->brickSeed, seedA);
  EXPECT_EQ(play(40, 3), first);

  boot(8);
  startGame(4);
  EXPECT_NE(Game->brickSeed, seedA);
  EXPECT_NE(play(40, 0), first);
}

TEST_F(BricksTest, PreviewShowsTheNextBrickCentredInItsWindowAndTintsTheSpiral) {
  startGame(4);
  const BrickRecord next = getBrickData(Game->nextBrickType);
  ASSERT_EQ(int(Game->GrpPreview->numChildren()), next.pieces);
  frames(30);  // the cells have dropped into place
  const Bounds box = Game->GrpPreview->contentBounds();
  // The faces decide the centre; the shadows reach a little further right and down.
  int minC = 99, maxC = -99, minR = 99, maxR = -99;
  for (int i = 0; i < next.pieces; ++i) {
    minC = std::min(minC, next.cs[size_t(i)]);
    maxC = std::max(maxC, next.cs[size_t(i)]);
    minR = std::min(minR, next.rs[size_t(i)]);
    maxR = std::max(maxR, next.rs[size_t(i)]);
  }
  EXPECT_NEAR(Game->GrpPreview->x + (minC + maxC + 1) * 0.5 * squareW, centerX, 1e-9);
  EXPECT_NEAR(Game->GrpPreview->y + (minR + maxR + 1) * 0.5 * squareW, 2.5 * squareW, 1e-9);
  EXPECT_NEAR(box.xMin, Game->GrpPreview->x + minC * squareW, 1e-6);
  EXPECT_FLOAT_EQ(Game->Spiral->tint().r, next.color.r);
  EXPECT_FLOAT_EQ(Game->Spiral->tint().b, next.color.b);
}

// [SECTION] Spawning

TEST_F(BricksTest, FirstBrickHasNoFlyInAndLaterOnesDo) {
  // Cells flying from the preview sit directly in the game screen.
  auto flying = [] {
    int n = 0;
    for (const DisplayObjectPtr& o : Game->GrpScreen->children())
      if (std::dynamic_pointer_cast<CellSprite>(o)) ++n;
    return n;
  };
  startGame();
  EXPECT_EQ(flying(), 0);
  const int newBrickSounds = plays("new_brick");

  Game->drop();
  ASSERT_TRUE(Game->Brick);
  EXPECT_EQ(plays("new_brick"), newBrickSounds + 1);
  // The old preview showed the brick that now falls; its cells head for that brick's cells.
  EXPECT_EQ(flying(), Game->Brick->pieces);
  frames(12);
  EXPECT_EQ(flying(), 0);
}

TEST_F(BricksTest, SpawnEntersAtRowOneFallsBackToRowZeroAndEndsTheGameWhenBothAreBlocked) {
  startGame();
  clearWell();
  Game->nextBrickType = 1;  // the bar: columns 4 to 7 of one row
  Game->newBrick();
  ASSERT_TRUE(Game->Brick);
  EXPECT_EQ(Game->Brick->c, 4);
  EXPECT_EQ(Game->Brick->r, 1);
  EXPECT_EQ(filledCells(), (std::set<std::pair<int, int>>{{4, 1}, {5, 1}, {6, 1}, {7, 1}}));
  EXPECT_DOUBLE_EQ(Game->lastMoveDown, now());

  clearWell();
  fill(6, 1);
  Game->nextBrickType = 1;
  Game->newBrick();
  ASSERT_TRUE(Game->Brick);
  EXPECT_EQ(Game->Brick->r, 0);
  EXPECT_EQ(Game->gameState, "GAME");

  clearWell();
  fill(6, 1);
  fill(7, 0);
  Game->nextBrickType = 1;
  Game->newBrick();
  EXPECT_EQ(Game->gameState, "GAMEOVER");
  // The blocked brick never entered the grid.
  EXPECT_EQ(filledCells(), (std::set<std::pair<int, int>>{{6, 1}, {7, 0}}));
}

TEST_F(BricksTest, LiftAndDrawMoveTheBrickOutOfAndIntoTheGrid) {
  startGame();
  clearWell();
  placeBrick(4, 2, 7);  // XX./.PX
  const std::set<std::pair<int, int>> at{{2, 7}, {3, 7}, {3, 8}, {4, 8}};
  EXPECT_EQ(filledCells(), at);
  for (auto [c, r] : at) {
    EXPECT_TRUE(cell(c, r).isVisible);
    EXPECT_FLOAT_EQ(cell(c, r).getColor().g, brickColors[0].g);
  }
  Game->lift();
  EXPECT_TRUE(filledCells().empty());
  for (auto [c, r] : at) EXPECT_FALSE(cell(c, r).isVisible);
}

}  // namespace
}  // namespace kx::testing
