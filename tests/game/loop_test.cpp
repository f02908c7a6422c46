// The frame loop and the flow around it: the fall by the clock, the danger check, the background,
// pause and resume, and the interim end of a game.
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "core/sounds.h"
#include "tests/game/game_fixture.h"
#include "toolkit/toolkit.h"

namespace kx::testing {
namespace {

class LoopTest : public GameFixture {
 protected:
  // An empty well with the flat I brick high up, falling every `interval` ms from now.
  void fallFrom(double interval) {
    clearWell();
    placeBrick(1, 3, 1);
    Game->currMoveDownInterval = interval;
    Game->lastMoveDown = now();
  }

  // The frames (counted from 1) in which the brick went down, over n frames.
  std::vector<int> fallFrames(int n) {
    std::vector<int> out;
    int row = Game->Brick->r;
    for (int i = 1; i <= n; ++i) {
      frames(1);
      EXPECT_LE(Game->Brick->r - row, 1) << "two rows in frame " << i;
      if (Game->Brick->r != row) out.push_back(i);
      row = Game->Brick->r;
    }
    return out;
  }

  static double textureOffsetY(const DisplayObjectPtr& o) {
    auto shape = std::dynamic_pointer_cast<Shape>(o);
    if (!shape) return -1;
    const auto* fill = std::get_if<TextureFill>(&shape->fill());
    return fill ? fill->offsetY : -1;
  }
};

// [SECTION] The fall

TEST_F(LoopTest, At200MsABrickFallsAboutEverySeventhFrame) {
  startGame();
  fallFrom(200);
  const std::vector<int> falls = fallFrames(70);
  ASSERT_GE(falls.size(), 9u);
  for (size_t i = 1; i < falls.size(); ++i) {
    const int gap = falls[i] - falls[i - 1];
    EXPECT_TRUE(gap == 6 || gap == 7) << "gap " << gap;
  }
}

TEST_F(LoopTest, ALongFrameDoesNotCatchUp) {
  startGame();
  fallFrom(200);
  Game->lastMoveDown = now() - 5000;
  const int row = Game->Brick->r;
  frames(1);
  EXPECT_EQ(Game->Brick->r, row + 1);
  frames(5);
  EXPECT_EQ(Game->Brick->r, row + 1);
}

TEST_F(LoopTest, APlayersDownRestartsTheInterval) {
  startGame();
  fallFrom(1000);
  // 900 ms on: one step short of the timed fall.
  frames(27);
  const int row = Game->Brick->r;
  key("down");
  frames(1);
  EXPECT_EQ(Game->Brick->r, row + 1);
  // Without the restart the clock would take it down again within 100 ms.
  const std::vector<int> falls = fallFrames(31);
  ASSERT_EQ(falls.size(), 1u);
  // 30 frames are 1000 ms give or take the clock's rounding.
  EXPECT_GE(falls[0], 30);
  EXPECT_LE(falls[0], 31);
}

// [SECTION] The danger check

TEST_F(LoopTest, DangerCheckRunsEveryTwoSecondsOnlyDuringPlay) {
  startGame();
  clearWell();
  std::vector<double> checks;
  double last = Game->lastAlarm;
  auto watch = [&](int n) {
    for (int i = 0; i < n; ++i) {
      frames(1);
      if (Game->lastAlarm != last) checks.push_back(Game->lastAlarm);
      last = Game->lastAlarm;
    }
  };
  watch(200);
  ASSERT_GE(checks.size(), 3u);
  for (size_t i = 1; i < checks.size(); ++i) {
    // The first frame after the 2000 ms have passed.
    EXPECT_GE(checks[i] - checks[i - 1], 2000 - 1e-6);
    EXPECT_LT(checks[i] - checks[i - 1], 2000 + 1000.0 / 30 + 1e-6);
  }

  checks.clear();
  pauseKey();
  frames(1);
  ASSERT_TRUE(Game->paused);
  watch(100);
  EXPECT_TRUE(checks.empty()) << "checked while paused";

  pauseKey();
  frames(1);
  watch(70);
  EXPECT_FALSE(checks.empty());

  checks.clear();
  Game->gameOver();
  watch(100);
  EXPECT_TRUE(checks.empty()) << "checked after the game ended";
}

TEST_F(LoopTest, DangerAlarmIsSilentWithReducedEffects) {
  startGame(1, true, [](OptionsRecord& o) { o.minFX = true; });
  clearWell();
  fillRow(2, {0});
  const double first = Game->lastAlarm;
  frames(150);
  EXPECT_GT(Game->lastAlarm, first);
  EXPECT_EQ(plays("alarm"), 0);
}

// [SECTION] Background and decorations

TEST_F(LoopTest, BackgroundDriftsAndSpiralTurnsWhileNotPaused) {
  startGame();
  const DisplayObjectPtr picture = Game->GrpScrollBG->childAt(0);
  const double spiral = Game->Spiral->rotation;
  const double offset = textureOffsetY(picture), smoke = textureOffsetY(Game->SmokeLayer);
  frames(1);
  EXPECT_DOUBLE_EQ(Game->Spiral->rotation, spiral + 6);
  // Stage 1: the picture drifts up 0.006 and the smoke 0.0065 of a repetition per frame.
  EXPECT_NEAR(std::fmod(offset - textureOffsetY(picture) + 1, 1), 0.006, 1e-9);
  EXPECT_NEAR(std::fmod(smoke - textureOffsetY(Game->SmokeLayer) + 1, 1), 0.0065, 1e-9);
  for (int i = 0; i < 300; ++i) {
    frames(1);
    const double y = textureOffsetY(picture);
    ASSERT_GE(y, 0);
    ASSERT_LE(y, 1);
  }

  pauseKey();
  frames(1);
  const double pausedAt = Game->Spiral->rotation, pausedOffset = textureOffsetY(picture);
  frames(10);
  EXPECT_DOUBLE_EQ(Game->Spiral->rotation, pausedAt);
  EXPECT_DOUBLE_EQ(textureOffsetY(picture), pausedOffset);
}

TEST_F(LoopTest, ReducedEffectsKeepTheBackgroundStillButTheSpiralTurns) {
  startGame(1, true, [](OptionsRecord& o) { o.minFX = true; });
  const DisplayObjectPtr picture = Game->GrpScrollBG->childAt(0);
  const double offset = textureOffsetY(picture), spiral = Game->Spiral->rotation;
  frames(10);
  EXPECT_DOUBLE_EQ(textureOffsetY(picture), offset);
  EXPECT_DOUBLE_EQ(Game->Spiral->rotation, spiral + 60);
}

// [SECTION] Pause

TEST_F(LoopTest, PauseFreezesTheFallAndMovesTheClocksOn) {
  startGame();
  fallFrom(1000);
  Game->lastLineTime = now() - 3000;
  frames(15);
  const int row = Game->Brick->r;
  const double moveDown = Game->lastMoveDown, lineTime = Game->lastLineTime, started = Game->gameStart;
  const double sinceFall = now() - moveDown;

  pauseKey();
  frames(1);
  ASSERT_TRUE(Game->paused);
  EXPECT_EQ(plays("pause"), 1);
  EXPECT_FALSE(engine_->audio().isPlaying(1)) << "music goes with the pause";
  ASSERT_TRUE(Game->SprPauseOverlay);
  // Ten seconds: nothing falls, and the keys do nothing but resume.
  frames(300);
  key("space");
  frames(1);
  EXPECT_EQ(Game->Brick->r, row);
  EXPECT_EQ(Game->keyDown, "");

  const double pauseStart = Game->pauseStart;
  pauseKey();
  frames(1);
  ASSERT_FALSE(Game->paused);
  const double d = now() - pauseStart;
  EXPECT_NEAR(d, 302 * 1000.0 / 30, 1e-6);
  EXPECT_DOUBLE_EQ(Game->lastMoveDown, moveDown + d);
  EXPECT_DOUBLE_EQ(Game->lastLineTime, lineTime + d);
  EXPECT_DOUBLE_EQ(Game->gameStart, started + d);
  EXPECT_FALSE(Game->SprPauseOverlay);
  EXPECT_EQ(plays("resume"), 1);
  // The same track again from its start.
  EXPECT_EQ(plays("track_1"), 2);
  EXPECT_TRUE(engine_->audio().isPlaying(1));

  // The fall carries on where it stopped: the rest of its interval, not a fresh one.
  const double left = 1000 - sinceFall - (now() - (pauseStart + d));
  const std::vector<int> falls = fallFrames(40);
  ASSERT_FALSE(falls.empty());
  EXPECT_NEAR(falls[0] * 1000.0 / 30, left, 1000.0 / 30 + 1e-6);
}

TEST_F(LoopTest, PauseButtonPausesAndThePauseWindowResumes) {
  startGame();
  frames(35);
  // The pause button is carried out by the loop.
  for (const ControlButton& b : Game->Buttons) {
    if (b.key != "pause") continue;
    touch(TouchPhase::began, b.image->x, b.image->y);
    frames(1);
    touch(TouchPhase::ended, b.image->x, b.image->y);
    frames(1);
  }
  ASSERT_TRUE(Game->paused);
  frames(20);
  const WidgetPtr window = GUI->GetHandle("WIN_PAUSE");
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible);
  // The overlay takes every touch: a tap on the well neither rotates nor resumes.
  const BrickRecord before = *Game->Brick;
  touch(TouchPhase::began, 360, 1200);
  frames(1);
  touch(TouchPhase::ended, 360, 1200);
  frames(1);
  EXPECT_TRUE(Game->paused);
  EXPECT_EQ(Game->Brick->cs, before.cs);
  EXPECT_EQ(Game->keyDown, "");
  // RESUME GAME resumes; the window slides away.
  const Bounds resume = GUI->GetHandle("BUT_RESUME_GAME")->contentBounds();
  touch(TouchPhase::began, (resume.xMin + resume.xMax) / 2, (resume.yMin + resume.yMax) / 2);
  frames(1);
  touch(TouchPhase::ended, (resume.xMin + resume.xMax) / 2, (resume.yMin + resume.yMax) / 2);
  frames(1);
  EXPECT_FALSE(Game->paused);
  frames(20);
  EXPECT_FALSE(window->isVisible);
  // The back key goes the same way; a second pause opens no second window or overlay.
  key("back", KeyPhase::up);
  frames(1);
  EXPECT_TRUE(Game->paused);
  Game->togglePause(true);
  size_t overlays = 0;
  for (size_t i = 0; i < Game->GrpScreen->numChildren(); ++i)
    overlays += Game->GrpScreen->childAt(i)->name == "SprPauseOverlay";
  EXPECT_EQ(overlays, 1u);
  key("back", KeyPhase::up);
  frames(1);
  EXPECT_FALSE(Game->paused);
}

TEST_F(LoopTest, PauseSilencesTheUfoAndAForcedPauseKeepsThePause) {
  startGame();
  // The UFO's loop on channel 2, kept from the effects as the auto-removal does.
  Game->GrpUfo = newGroup();
  engine_->audio().reserveChannels(2);
  const SoundHandle ufo = engine_->audio().loadSound(engine_->resourcePath("snd/ufo.ogg"));
  engine_->audio().play(ufo, {.channel = 2, .loops = -1});
  ASSERT_TRUE(engine_->audio().isPlaying(2));

  Game->togglePause(true);
  EXPECT_TRUE(Game->paused);
  EXPECT_FALSE(engine_->audio().isPlaying(2));
  const double pauseStart = Game->pauseStart;
  frames(30);
  // A second forced pause (the app suspended again) neither resumes nor restarts the pause.
  Game->togglePause(true);
  EXPECT_TRUE(Game->paused);
  EXPECT_DOUBLE_EQ(Game->pauseStart, pauseStart);
  EXPECT_EQ(plays("pause"), 1);

  Game->togglePause();
  EXPECT_FALSE(Game->paused);
  // Once stopped by a pause, the UFO's loop stays silent until the UFO leaves.
  EXPECT_FALSE(engine_->audio().isPlaying(2));
  Game->GrpUfo->removeSelf();
  Game->GrpUfo.reset();
}

// [SECTION] The end of a game

TEST_F(LoopTest, GameOverStopsPlay) {
  startGame();
  frames(10);
  Game->level = 3;
  Game->linesTotal = 30;
  Game->score = 2200;
  Game->gameOver();
  EXPECT_EQ(Game->gameState, "GAMEOVER");
  EXPECT_EQ(plays("game_over"), 1);
  EXPECT_FALSE(engine_->audio().isPlaying(1));
  // The final score holds the end bonuses.
  EXPECT_GT(Game->score, 2200);
  // A second call changes nothing.
  const long long final = Game->score;
  Game->gameOver();
  EXPECT_EQ(Game->score, final);
  EXPECT_EQ(plays("game_over"), 1);

  // No more play: keys are recorded but never carried out.
  key("space");
  frames(1);
  EXPECT_EQ(Game->gameState, "GAMEOVER");
}

TEST_F(LoopTest, GameOverTimerDiesWithTheScreen) {
  startGame();
  Game->gameOver();
  frames(10);
  // A new game before the five seconds are up: the old game's NEXT timer goes with its screen.
  Game->cleanUp(true);
  for (int i = 0; i < 90 && Game->gameState != "GAME"; ++i) frames(1);
  ASSERT_EQ(Game->gameState, "GAME");
  holdFall();
  frames(200);
  EXPECT_EQ(Game->gameState, "GAME");
  EXPECT_TRUE(Game->GrpScreen);
}

}  // namespace
}  // namespace kx::testing
