// The title's falling bricks, on the whole app as the loader leaves it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../game/game_fixture.h"
#include "core/globals.h"
#include "screens/title.h"

namespace kx {
namespace {

using TitleBricksTest = testing::GameFixture;

std::vector<FallingBrickPtr> fallingBricks() {
  std::vector<FallingBrickPtr> out;
  if (!Title->GrpBricks) return out;
  for (const DisplayObjectPtr& child : Title->GrpBricks->children())
    if (auto brick = std::dynamic_pointer_cast<FallingBrick>(child)) out.push_back(brick);
  return out;
}

TEST_F(TitleBricksTest, EightBricksOfTheFirstSevenTypesAndTheFirstAgain) {
  ASSERT_TRUE(Title->built());
  const auto bricks = fallingBricks();
  ASSERT_EQ(bricks.size(), 8u);
  EXPECT_EQ(Title->GrpBricks->numChildren(), 8u);
  for (size_t i = 0; i < bricks.size(); ++i) {
    const BrickRecord data = getBrickData(i == 7 ? 1 : int(i) + 1);
    SCOPED_TRACE(i);
    EXPECT_EQ(int(bricks[i]->numChildren()), data.pieces);
    EXPECT_DOUBLE_EQ(bricks[i]->xScale, 1.25);
    EXPECT_DOUBLE_EQ(bricks[i]->yScale, 1.25);
    // Not centred cells, then the content centred on the group's origin.
    const Bounds box = bricks[i]->localBox();
    EXPECT_NEAR(box.xMin + box.xMax, 0, 0.6 * squareW);
    EXPECT_NEAR(box.yMin + box.yMax, 0, 0.6 * squareW);
    // A fresh brick waits above the screen, within its band of speeds, turns and directions.
    EXPECT_LT(bricks[i]->y, 0);
    EXPECT_GE(bricks[i]->x, 0);
    EXPECT_LE(bricks[i]->x, deviceW);
    EXPECT_GE(bricks[i]->spd, 2);
    EXPECT_LT(bricks[i]->spd, 5);
    EXPECT_GE(bricks[i]->vr, 0.5);
    EXPECT_LT(bricks[i]->vr, 2);
    EXPECT_LE(std::abs(bricks[i]->dir), 40 * M_PI / 180 + 1e-9);
  }
}

TEST_F(TitleBricksTest, BricksFallTurnAndComeBackAtTheTop) {
  auto bricks = fallingBricks();
  ASSERT_FALSE(bricks.empty());
  const FallingBrickPtr brick = bricks[0];
  frames(1);
  EXPECT_TRUE(brick->isVisible);

  // One frame moves it by spd along dir and turns it by vr.
  const double x0 = brick->x, y0 = brick->y, r0 = brick->rotation;
  frames(1);
  EXPECT_NEAR(brick->x - x0, std::sin(brick->dir) * brick->spd, 1e-9);
  EXPECT_NEAR(brick->y - y0, std::cos(brick->dir) * brick->spd, 1e-9);
  EXPECT_NEAR(brick->rotation - r0, brick->vr, 1e-9);

  // Put it just above the bottom edge, heading straight down: it leaves and starts again above the top.
  brick->dir = 0;
  brick->spd = 5;
  brick->x = centerX;
  brick->y = deviceH;
  bool cameBack = false;
  for (int i = 0; i < 200 && !cameBack; ++i) {
    frames(1);
    cameBack = brick->y < 0;
  }
  ASSERT_TRUE(cameBack) << "the brick never re-entered at the top";
  EXPECT_FALSE(brick->isVisible) << "hidden until its next step";
  EXPECT_GE(brick->x, 0);
  EXPECT_LE(brick->x, deviceW);
  frames(1);
  EXPECT_TRUE(brick->isVisible);

  // Left and right edges and the top count as well.
  for (double startX : {-3 * deviceW, 4 * deviceW}) {
    brick->x = startX;
    brick->y = centerY;
    frames(1);
    EXPECT_LT(brick->y, 0) << "from x = " << startX;
  }
}

TEST_F(TitleBricksTest, ReducedEffectsMakeNoBricksAndKeepTheRest) {
  const size_t withBricks = countObjects(Title->GrpScreen);
  const size_t brickObjects = countObjects(Title->GrpBricks) - 1;
  Options.minFX = true;
  Title->create();
  ASSERT_TRUE(Title->GrpBricks);
  EXPECT_EQ(Title->GrpBricks->numChildren(), 0u);
  EXPECT_EQ(countObjects(Title->GrpScreen), withBricks - brickObjects);
  frames(3);  // update copes with an empty group

  Options.minFX = false;
  Title->create();
  EXPECT_EQ(fallingBricks().size(), 8u);
}

TEST_F(TitleBricksTest, CleanUpRemovesTheBricks) {
  std::vector<std::weak_ptr<FallingBrick>> weak;
  for (const FallingBrickPtr& b : fallingBricks()) weak.emplace_back(b);
  ASSERT_EQ(weak.size(), 8u);
  Title->cleanUp();
  EXPECT_FALSE(Title->GrpBricks);
  for (const auto& w : weak) {
    auto b = w.lock();
    EXPECT_TRUE(!b || b->removed());
  }
  frames(2);
}

}  // namespace
}  // namespace kx
