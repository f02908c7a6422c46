/*
 * Pages through the instructions over a newly created game and checks that play is held back until
 * both pages have been turned. A tap on the panel or the back key leads from page 1 to page 2 and
 * then closes them. Each step starts a slide during which a tap does not count, so the tests
 * settle before the next one. Closing saves the setting and starts the game's timer, after which
 * the state turns to GAME.
 */
#include "screens/touch_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "../game/game_fixture.h"
#include "core/globals.h"
#include "core/settings.h"
#include "toolkit/toolkit.h"

namespace kx {
namespace {

// The whole app with a game built on a fresh folder, the instructions not yet gone through.
class TouchInfoTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Must be cleared before Game->create, which decides then whether the instructions open.
    Options.hideInstructions = false;
    Title->cleanUp();
    Game->create();
    settle();
  }
  // Until the slide that runs has ended.
  void settle() {
    // The limit of 60 frames lets a slide that never ends fail the test instead of hanging it.
    for (int i = 0; i < 60 && TouchInfo->sliding(); ++i) engine_->frame();
  }
  void tap(double x, double y) {
    touch(TouchPhase::began, x, y);
    touch(TouchPhase::ended, x, y);
    frames(1);
  }
  void tapPanel() { tap(centerX, centerY); }
  // The group is null once the instructions are closed, so that counts as not visible.
  static bool page1() { return TouchInfo->Grp1 && TouchInfo->Grp1->isVisible; }
  static bool page2() { return TouchInfo->Grp2 && TouchInfo->Grp2->isVisible; }
  bool savedHideInstructions() const {
    std::ifstream in(settingsPath());
    const nlohmann::json saved = nlohmann::json::parse(in, nullptr, false);
    // A missing or unreadable file, or one without the key, counts as not saved.
    return !saved.is_discarded() && saved.value("hideInstructions", false);
  }
  // Frames until play has begun (or two seconds and a half have passed).
  void runGetReady() {
    for (int i = 0; i < 80 && Game->gameState != "GAME"; ++i) engine_->frame();
  }
};

TEST_F(TouchInfoTest, TheFirstGameShowsPage1AndWaits) {
  ASSERT_TRUE(TouchInfo->shown());
  EXPECT_TRUE(page1());
  EXPECT_FALSE(page2());
  EXPECT_EQ(TouchInfo->GrpTouchInfo->x, 0);
  for (const char* name : {"TXT1", "TXT2", "TXT3", "TXT4", "TXT5", "TXT6", "TXT7"})
    EXPECT_TRUE(GUI->GetHandle(name)) << name;
  EXPECT_EQ(GUI->Get("TXT5", "caption").toText(), "NEXT");
  EXPECT_EQ(GUI->Get("TXT7", "caption").toText(), "START");
  // However long the player reads, play does not begin.
  frames(150);
  EXPECT_EQ(Game->gameState, "");
  EXPECT_FALSE(Game->startTimer);
}

TEST_F(TouchInfoTest, TapsTurnToPage2ThenCloseAndStartPlay) {
  tapPanel();
  settle();
  ASSERT_TRUE(TouchInfo->shown());
  EXPECT_FALSE(page1());
  EXPECT_TRUE(page2());
  EXPECT_EQ(TouchInfo->GrpTouchInfo->x, 0);
  // Reaching page 2 is not enough; the setting changes only on closing.
  EXPECT_FALSE(Options.hideInstructions);

  tapPanel();
  settle();
  EXPECT_FALSE(TouchInfo->shown());
  for (const char* name : {"TXT1", "TXT5", "TXT7"}) EXPECT_FALSE(GUI->GetHandle(name)) << name;
  EXPECT_TRUE(Options.hideInstructions);
  EXPECT_TRUE(savedHideInstructions());
  // The get-ready phase begins only now.
  EXPECT_TRUE(Game->startTimer);
  EXPECT_EQ(Game->gameState, "");
  runGetReady();
  EXPECT_EQ(Game->gameState, "GAME");
}

TEST_F(TouchInfoTest, TheBackKeyTurnsThePagesAsATapDoes) {
  pauseKey();
  frames(1);
  settle();
  EXPECT_TRUE(page2());
  pauseKey();
  frames(1);
  settle();
  EXPECT_FALSE(TouchInfo->shown());
  runGetReady();
  EXPECT_EQ(Game->gameState, "GAME");
  // Now the back key pauses the game, as before.
  pauseKey();
  frames(1);
  EXPECT_TRUE(Game->paused);
}

TEST_F(TouchInfoTest, ATapDuringASlideIsNoSecondStep) {
  tapPanel();
  // Makes sure that the second tap really falls within the slide.
  ASSERT_TRUE(TouchInfo->sliding());
  tapPanel();
  settle();
  EXPECT_TRUE(page2());
  EXPECT_TRUE(TouchInfo->shown());
}

TEST_F(TouchInfoTest, ATapOutsideThePanelTurnsNothing) {
  // Two percent in from the top left corner, clear of the panel.
  tap(2 * vw, 2 * vh);
  settle();
  EXPECT_TRUE(page1());
  EXPECT_FALSE(TouchInfo->sliding());
}

TEST_F(TouchInfoTest, OnceGoneThroughTheNextGameStartsAtOnce) {
  tapPanel();
  settle();
  tapPanel();
  settle();
  runGetReady();
  // Passing true goes straight on to another game, whose timer runs without a tap.
  Game->cleanUp(true);
  EXPECT_FALSE(TouchInfo->shown());
  EXPECT_TRUE(Game->startTimer);
}

}  // namespace
}  // namespace kx
