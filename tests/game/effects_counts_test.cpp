// Short-lived effect images remove themselves: once the effects of a clearing have ended, the game
// has as many display objects as before it.
#include <gtest/gtest.h>

#include <string>

#include "core/globals.h"
#include "game/game.h"
#include "game_fixture.h"

namespace kx {
namespace {

// Everything on the stage except the big text, whose glyphs stay (hidden) until the next text
// replaces them, so its count follows the length of the last text shown.
size_t liveObjects(const Engine& engine) {
  size_t n = countObjects(engine.stage());
  if (Game->GrpScreenText) n -= countObjects(Game->GrpScreenText);
  return n;
}

class EffectsCountsTest : public testing::GameFixture {
 protected:
  // Rows 19 up to 20 - n full but for column 0; an upright four-cell brick in column 0 is set on the
  // bottom and lands, completing them. Rows above them hold loose cells so that the UFO has cells to
  // burst after a stage-up.
  static void landIntoFullRows(int n) {
    clearWell();
    for (int r = rows - n; r < rows; ++r) fillRow(r, {0});
    for (int r = rows - n - 3; r < rows - n; ++r) fillRow(r, {0, 4, 7});
    Game->lift();
    BrickRecord b = getBrickData(1);
    b.cs = {0, 0, 0, 0};
    b.rs = {0, 1, 2, 3};
    b.c = 0;
    b.r = rows - 4;
    Game->Brick = b;
    Game->draw();
    Game->move(0, 1);
  }
};

struct ClearingCase {
  const char* name;
  int rows;
  bool stageUp;  // the clearing reaches the quota and calls the UFO
  bool minFX;
};

TEST_F(EffectsCountsTest, EveryClearingLeavesTheObjectCountWhereItWas) {
  const ClearingCase cases[] = {
      {"single", 1, false, false},         {"double", 2, false, false},
      {"triple", 3, false, false},         {"ultra", 4, false, false},
      {"ultra, stage-up", 4, true, false}, {"ultra, stage-up, reduced", 4, true, true},
  };
  for (const ClearingCase& k : cases) {
    SCOPED_TRACE(k.name);
    startGame(1, true, [&](OptionsRecord& o) { o.minFX = k.minFX; });
    if (HasFatalFailure()) return;
    Game->level = 2;
    Game->lines = k.stageUp ? linesToGet - k.rows : 0;
    // Let the spawn's flare and ring end first.
    frames(60);
    const size_t before = liveObjects(*engine_);

    const double clearedAt = now();
    landIntoFullRows(k.rows);
    size_t peak = 0;
    for (int i = 0; i < 12; ++i) {
      frames(1);
      peak = std::max(peak, liveObjects(*engine_));
    }
    EXPECT_GT(peak, before + size_t(cols)) << "the clearing made no effect images";
    if (k.stageUp) {
      // The UFO's visit: it arrives, clears its rows and leaves again within a few seconds.
      bool arrived = false;
      for (int i = 0; i < 150 && !arrived; ++i, frames(1)) arrived = Game->GrpUfo != nullptr;
      EXPECT_TRUE(arrived) << "the stage-up brought no UFO";
      for (int i = 0; i < 300 && Game->GrpUfo; ++i) frames(1);
      EXPECT_FALSE(Game->GrpUfo) << "the UFO never left";
    }
    // The longest effects (the explosive drop's beams and falling cells) end within 2.5 s; the
    // bonus dial lights a ring at each step until its window has run out.
    frames(90);
    while (now() < clearedAt + lineBonusTime + 600) frames(1);
    EXPECT_EQ(liveObjects(*engine_), before);
    EXPECT_FALSE(Game->SprRemovedLines);
    Game->tearDown();
  }
}

}  // namespace
}  // namespace kx
