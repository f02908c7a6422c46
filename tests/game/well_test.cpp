// The game screen's life: what create builds, the get-ready phase, the background, and a tear-down
// that leaves nothing behind.
#include <string>
#include <vector>

#include "tests/game/game_fixture.h"

namespace kx::testing {
namespace {

using WellTest = GameFixture;

std::vector<std::string> childNames(const GroupPtr& g) {
  std::vector<std::string> out;
  for (const DisplayObjectPtr& o : g->children())
    if (!o->name.empty()) out.push_back(o->name);
  return out;
}

// Position of a named child of the game screen (-1 when absent).
int layer(const std::string& name) {
  const auto& kids = Game->GrpScreen->children();
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i]->name == name) return int(i);
  return -1;
}

TEST_F(WellTest, CreateLaysTheWellOutOnAPortraitScreen) {
  startGame(1, false);
  EXPECT_DOUBLE_EQ(squareW, 51);
  EXPECT_DOUBLE_EQ(Game->gameX, 105);
  EXPECT_NEAR(Game->gameY, 254.9, 1e-9);
  EXPECT_DOUBLE_EQ(Game->GrpSquares->x, 105);
  EXPECT_NEAR(Game->GrpScrollBG->y, 254.9, 1e-9);

  // 200 cells, hidden and empty, one cell apart.
  ASSERT_EQ(Game->Map.size(), 10u);
  EXPECT_EQ(Game->GrpSquares->numChildren(), 200u);
  for (int c = 0; c < 10; ++c) {
    ASSERT_EQ(Game->Map[size_t(c)].size(), 20u);
    for (int r = 0; r < 20; ++r) {
      const CellSprite& s = cell(c, r);
      EXPECT_FALSE(s.filled);
      EXPECT_FALSE(s.isVisible);
      EXPECT_DOUBLE_EQ(s.x, c * 51.0);
      EXPECT_DOUBLE_EQ(s.y, r * 51.0);
    }
  }
  // The well's background is as big as the well.
  const auto bg = std::dynamic_pointer_cast<Shape>(Game->GrpScrollBG->childAt(0));
  ASSERT_TRUE(bg);
  EXPECT_DOUBLE_EQ(bg->width(), 510);
  EXPECT_DOUBLE_EQ(bg->height(), 1020);

  // Bottom layer first.
  const std::vector<std::string> order{"bg_game",      "GrpCorners", "brickwindow", "Spiral",     "TouchArea",
                                       "GrpScrollBG",  "SprGridFlash", "Grid", "GrpBackFX", "GrpGhost",   "GrpSquares",
                                       "GrpPreview",   "GrpScoreCircle", "GrpStageCircle", "SCORE", "STAGE",
                                       "TxtScore",     "TxtStage"};
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_LT(layer(order[i - 1]), layer(order[i])) << order[i - 1] << " below " << order[i];
  // The big texts lie above the whole screen.
  const auto& top = engine_->stage()->children();
  EXPECT_GT(std::find(top.begin(), top.end(), Game->GrpScreenText) - top.begin(),
            std::find(top.begin(), top.end(), Game->GrpScreen) - top.begin());
  // Play starts at once (until the instructions overlay exists), so GET READY is already showing.
  EXPECT_TRUE(Game->GrpScreenText->isVisible);
  EXPECT_EQ(Game->GrpFrameFX->numChildren(), 5u);
  EXPECT_EQ(Game->TxtScore->text(), "0");
  EXPECT_EQ(Game->TxtStage->text(), "1");
}

TEST_F(WellTest, FieldsStartFreshForEveryGame) {
  startGame(3);
  Game->score = 999;
  Game->level = 4;
  Game->lines = 7;
  Game->currMoveDownInterval = 100;
  Game->tearDown();
  Game->autoRemoveCnt = 2;
  setDifficulty(3);
  Game->create();
  EXPECT_EQ(Game->score, 0);
  EXPECT_EQ(Game->level, 1);
  EXPECT_EQ(Game->lines, 0);
  EXPECT_EQ(Game->bricksToUse, 7);
  EXPECT_DOUBLE_EQ(Game->currMoveDownInterval, 850);
  EXPECT_DOUBLE_EQ(Game->lastLineTime, -9999);
  EXPECT_DOUBLE_EQ(Game->gameStart, now());
  EXPECT_EQ(Game->gameState, "");
  EXPECT_FALSE(Game->Brick);
  EXPECT_EQ(Game->nextBrickType, 0);
  EXPECT_GE(Game->bgNum, 1);
  EXPECT_LE(Game->bgNum, 9);
  // Kept from game to game.
  EXPECT_EQ(Game->autoRemoveCnt, 2);
}

TEST_F(WellTest, GridLinesOnlyWhereTheLevelShowsThem) {
  startGame(3, false);
  EXPECT_FALSE(Game->Grid);
  Game->tearDown();
  setDifficulty(1);
  Game->create();
  ASSERT_TRUE(Game->Grid);
  EXPECT_EQ(Game->Grid->numChildren(), 400u);
  const auto shade = std::dynamic_pointer_cast<Shape>(Game->Grid->childAt(0));
  const auto light = std::dynamic_pointer_cast<Shape>(Game->Grid->childAt(1));
  ASSERT_TRUE(shade && light);
  EXPECT_DOUBLE_EQ(shade->x, 1);
  EXPECT_FLOAT_EQ(shade->strokeColor().a, 0.15f);
  EXPECT_DOUBLE_EQ(light->x, 0);
  EXPECT_FLOAT_EQ(light->strokeColor().r, 1);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(light->fill()));
}

TEST_F(WellTest, ReducedEffectsLeaveOutTheCornerLightsAndTheSmoke) {
  startGame(1, false, [](OptionsRecord& o) { o.minFX = true; });
  EXPECT_FALSE(Game->GrpCorners);
  EXPECT_FALSE(Game->SmokeLayer);
  EXPECT_EQ(Game->GrpScrollBG->numChildren(), 1u);
  Game->tearDown();
  Options.minFX = false;
  Game->create();
  ASSERT_TRUE(Game->GrpCorners);
  EXPECT_EQ(Game->GrpCorners->numChildren(), 4u);
  EXPECT_EQ(childNames(Game->GrpScrollBG), (std::vector<std::string>{"wellBackground", "SmokeLayer"}));
}

TEST_F(WellTest, SetBackgroundReplacesOnlyThePictureUnderTheSmoke) {
  startGame(1, false);
  const DisplayObjectPtr old = Game->GrpScrollBG->childAt(0);
  Game->bgNum = 9;
  Game->setBackground();
  EXPECT_TRUE(old->removed());
  EXPECT_EQ(childNames(Game->GrpScrollBG), (std::vector<std::string>{"wellBackground", "SmokeLayer"}));
  EXPECT_NE(Game->GrpScrollBG->childAt(0), old);
}

// [SECTION] Start of play

TEST_F(WellTest, GetReadyLastsTwoSecondsAndDropsWhatWasPressedMeanwhile) {
  const int cheers = plays("cheers");
  startGame(1, false);
  const double created = now();
  EXPECT_EQ(plays("get_ready"), 1);
  EXPECT_EQ(plays("cheers"), cheers + 1);
  Game->keyDown = "left";
  while (now() + 1000.0 / 30 < created + 1999) {
    frames(1);
    ASSERT_EQ(Game->gameState, "");
    ASSERT_FALSE(Game->Brick);
  }
  frames(2);
  EXPECT_EQ(Game->gameState, "GAME");
  ASSERT_TRUE(Game->Brick);
  EXPECT_EQ(Game->keyDown, "");
  EXPECT_EQ(Game->currTrack, 1);
  EXPECT_EQ(plays("track_1"), 1);
}

// [SECTION] Tearing down

struct Counts {
  size_t objects, tweens, timers;
  bool operator==(const Counts&) const = default;
};
Counts counts(Engine& e) {
  return {countObjects(e.stage()), e.transitions().activeCount(), e.timers().activeCount()};
}
std::ostream& operator<<(std::ostream& os, const Counts& c) {
  return os << c.objects << " objects, " << c.tweens << " tweens, " << c.timers << " timers";
}

TEST_F(WellTest, TearDownLeavesNothingOfTheGameBehind) {
  Title->cleanUp();
  frames(30);  // the title's fade is over
  const Counts before = counts(*engine_);

  // A game in the middle of things: a landing that clears a row (the shift is pending), the cells
  // of the old preview flying, a stage-up's UFO on its way.
  setDifficulty(1);
  Game->create();
  for (int i = 0; i < 120 && Game->gameState != "GAME"; ++i) frames(1);
  holdFall();
  clearWell();
  fillRow(19, {4});
  Game->nextBrickType = 9;
  Game->newBrick();
  Game->lines = linesToGet - 1;
  Game->drop();
  frames(1);
  key("left");

  Game->tearDown();
  EXPECT_EQ(counts(*engine_), before);
  EXPECT_TRUE(Game->Map.empty());
  EXPECT_FALSE(Game->GrpScreen);
  EXPECT_FALSE(Game->Brick);
  EXPECT_EQ(Game->gameState, "");
  EXPECT_FALSE(muted);
  EXPECT_FALSE(engine_->audio().isPlaying(1));
  // Frames and keys no longer reach the game.
  Game->keyDown = "";
  key("left");
  frames(20);
  EXPECT_EQ(Game->keyDown, "");
  EXPECT_EQ(counts(*engine_), before);

  // Twice, and with nothing built, is harmless.
  Game->tearDown();
  EXPECT_EQ(counts(*engine_), before);
}

TEST_F(WellTest, CleanUpRestartsOrReturnsToTheTitle) {
  startGame();
  Game->score = 300;
  Game->cleanUp(true);
  EXPECT_TRUE(Game->GrpScreen);
  EXPECT_EQ(Game->score, 0);
  EXPECT_EQ(Game->gameState, "");
  EXPECT_FALSE(Title->built());

  Game->cleanUp();
  EXPECT_FALSE(Game->GrpScreen);
  EXPECT_TRUE(Title->built());
}

}  // namespace
}  // namespace kx::testing
