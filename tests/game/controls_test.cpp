// The controls: gesture thresholds, the buttons' layout and presses, and the desktop keys. Every
// control only records `keyDown`; the frame loop carries it out.
#include <string>
#include <vector>

#include "tests/game/game_fixture.h"

namespace kx::testing {
namespace {

// A point of the well where nothing but the touch area listens.
constexpr double kX = 360, kY = 700;

class ControlsTest : public GameFixture {
 protected:
  // Keeps the loop from carrying actions out, so `keyDown` shows what a gesture recorded.
  void freezeActions() { Game->gameState = ""; }

  const ControlButton& button(const std::string& key) {
    for (const ControlButton& b : Game->Buttons)
      if (b.key == key) return b;
    ADD_FAILURE() << "no button " << key;
    static const ControlButton none{};
    return none;
  }

  // Presses a button where it sits and lets go a frame later.
  void press(const std::string& key, int id = 5) {
    const ControlButton& b = button(key);
    touch(TouchPhase::began, b.image->x, b.image->y, id);
    frames(1);
    touch(TouchPhase::ended, b.image->x, b.image->y, id);
    frames(1);
  }
};

// One phase of a gesture, in cells from its start, and the frames to run after it.
struct GesturePhase {
  TouchPhase phase;
  double dx, dy;
  int framesAfter;
};

struct GestureCase {
  const char* name;
  std::vector<GesturePhase> phases;
  std::string action;
  double startX = kX, startY = kY;
};

TEST_F(ControlsTest, GesturesRecordTheActionOfTheirThresholds) {
  using P = TouchPhase;
  // Frames are 33.3 ms apart: a move two frames after the last sample is looked at, one frame is not.
  const std::vector<GestureCase> cases{
      {"tap", {{P::began, 0, 0, 1}, {P::ended, 0, 0, 1}}, "rot"},
      {"tap on the score dial", {{P::began, 0, 0, 1}, {P::ended, 0, 0, 1}}, "rot", 17 * vw, 10 * vh},
      {"drag back to within a cell", {{P::began, 0, 0, 2}, {P::moved, 0.9, 0, 2}, {P::ended, 0.9, 0.9, 1}}, "rot"},
      {"release exactly one cell away", {{P::began, 0, 0, 5}, {P::ended, 0, 1, 1}}, ""},
      {"one cell right", {{P::began, 0, 0, 2}, {P::moved, 1, 0, 1}}, "right"},
      {"one cell left", {{P::began, 0, 0, 2}, {P::moved, -1, 0, 1}}, ""},
      {"a little over one cell left", {{P::began, 0, 0, 2}, {P::moved, -1.05, 0, 1}}, "left"},
      {"one cell down", {{P::began, 0, 0, 2}, {P::moved, 0, 1, 1}}, "down"},
      {"down wins over sideways", {{P::began, 0, 0, 2}, {P::moved, -2, 1, 1}}, "down"},
      {"upward travel does nothing", {{P::began, 0, 0, 2}, {P::moved, 0, -2, 1}}, ""},
      {"a move within 50 ms of the start is not sampled", {{P::began, 0, 0, 1}, {P::moved, 2, 0, 1}}, ""},
      {"quick flick down", {{P::began, 0, 0, 1}, {P::ended, 0, 3.2, 1}}, "drop"},
      {"quick flick up", {{P::began, 0, 0, 1}, {P::ended, 0, -3.2, 1}}, "drop"},
      {"quick flick of exactly three cells", {{P::began, 0, 0, 1}, {P::ended, 0, -3, 1}}, ""},
      {"slow swipe", {{P::began, 0, 0, 5}, {P::ended, 0.5, -5, 1}}, ""},
      {"sideways flick", {{P::began, 0, 0, 1}, {P::ended, 5, 0, 1}}, ""},
  };
  startGame();
  freezeActions();
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Game->keyDown = "";
    for (const GesturePhase& p : c.phases) {
      touch(p.phase, c.startX + p.dx * squareW, c.startY + p.dy * squareW);
      frames(p.framesAfter);
    }
    EXPECT_EQ(Game->keyDown, c.action);
    // Every case ends its touch.
    if (c.phases.back().phase != P::ended) {
      touch(P::cancelled, 0, 0);
      frames(1);
    }
  }
}

TEST_F(ControlsTest, DragStepsOncePerSampleAndCountsFromTheLastStep) {
  startGame();
  clearWell();
  placeBrick(1, 2, 5);
  const int c0 = Game->Brick->c;
  touch(TouchPhase::began, kX, kY);
  frames(2);
  // Three cells in one sample: one column, the rest of the travel dropped.
  touch(TouchPhase::moved, kX + 3 * squareW, kY);
  frames(1);
  EXPECT_EQ(Game->Brick->c, c0 + 1);
  // Half a cell more is not a step yet: the reference moved to the finger.
  touch(TouchPhase::moved, kX + 3.5 * squareW, kY);
  frames(2);
  EXPECT_EQ(Game->Brick->c, c0 + 1);
  touch(TouchPhase::moved, kX + 4 * squareW, kY);
  frames(1);
  EXPECT_EQ(Game->Brick->c, c0 + 2);
  // A release far from the start is neither a tap nor (after so long) a flick.
  touch(TouchPhase::ended, kX + 4 * squareW, kY);
  frames(1);
  EXPECT_EQ(Game->Brick->c, c0 + 2);
  EXPECT_EQ(Game->keyDown, "");
}

TEST_F(ControlsTest, QuickFlickDropsTheBrick) {
  startGame();
  clearWell();
  placeBrick(1, 4, 1);
  touch(TouchPhase::began, kX, kY);
  frames(1);
  touch(TouchPhase::ended, kX, kY + 4 * squareW);
  frames(1);
  // Landed at the bottom and the next brick is in play.
  bool bottomFilled = false;
  for (int c = 0; c < cols; ++c) bottomFilled = bottomFilled || cell(c, rows - 1).filled;
  EXPECT_TRUE(bottomFilled);
  ASSERT_TRUE(Game->Brick);
  EXPECT_LE(Game->Brick->r, 1);
}

TEST_F(ControlsTest, OnlyTheLastActionOfAFrameIsCarriedOut) {
  startGame();
  clearWell();
  // The I brick lying flat: a turn changes its shape, a step its column.
  placeBrick(1, 4, 5);
  const BrickRecord start = *Game->Brick;

  // A tap ends and the left button is pressed in the same frame: only the step.
  touch(TouchPhase::began, kX, kY, 1);
  frames(1);
  touch(TouchPhase::ended, kX, kY, 1);
  touch(TouchPhase::began, button("left").image->x, button("left").image->y, 2);
  frames(1);
  EXPECT_EQ(Game->Brick->c, start.c - 1);
  EXPECT_EQ(Game->Brick->cs, start.cs);
  touch(TouchPhase::ended, button("left").image->x, button("left").image->y, 2);
  frames(1);

  // The other way round: only the turn.
  touch(TouchPhase::began, kX, kY, 1);
  frames(1);
  touch(TouchPhase::began, button("right").image->x, button("right").image->y, 2);
  touch(TouchPhase::ended, kX, kY, 1);
  frames(1);
  touch(TouchPhase::ended, button("right").image->x, button("right").image->y, 2);
  frames(1);
  EXPECT_EQ(Game->Brick->c, start.c - 1);
  EXPECT_NE(Game->Brick->cs, start.cs);
}

TEST_F(ControlsTest, TapsDuringGetReadyAreDropped) {
  startGame(1, false);
  touch(TouchPhase::began, kX, kY);
  frames(1);
  touch(TouchPhase::ended, kX, kY);
  frames(1);
  EXPECT_EQ(Game->keyDown, "rot");
  for (int i = 0; i < 90 && Game->gameState != "GAME"; ++i) frames(1);
  ASSERT_EQ(Game->gameState, "GAME");
  EXPECT_EQ(Game->keyDown, "");
  // The first brick is in its spawn shape.
  ASSERT_TRUE(Game->Brick);
  EXPECT_EQ(Game->Brick->cs, getBrickData(Game->Brick->typ).cs);
  EXPECT_EQ(Game->Brick->rs, getBrickData(Game->Brick->typ).rs);
}

// [SECTION] Buttons

struct ButtonPlace {
  std::string key;
  double x, y;
};

TEST_F(ControlsTest, ButtonsSlideIntoTheirColumns) {
  // 720 × 1280: b = min(gameX 105, 15 vw 108) = 105; the well's outline reaches 3.6 past its edge.
  const double b = 105, leftX = 52.5, rightX = 105 + 510 + 3.6 + 52.5;
  const double y0 = 254.9 + 1020 - b / 2, top = 254.9;
  struct Case {
    const char* name;
    bool showControls, controlsLeft;
    std::vector<ButtonPlace> places;
  };
  const std::vector<Case> cases{
      {"right-handed",
       true,
       false,
       {{"drop", rightX, y0},
        {"left", leftX, y0 - b},
        {"right", rightX, y0 - b},
        {"rot", rightX, y0 - 2 * b},
        {"down", rightX, y0 - 3 * b},
        {"mute", rightX, top + 1.5 * b},
        {"pause", rightX, top + 0.5 * b}}},
      {"left-handed",
       true,
       true,
       {{"drop", leftX, y0},
        {"left", leftX, y0 - b},
        {"right", rightX, y0 - b},
        {"rot", leftX, y0 - 2 * b},
        {"down", leftX, y0 - 3 * b},
        {"mute", leftX, top + 1.5 * b},
        {"pause", leftX, top + 0.5 * b}}},
      {"without controls", false, false, {{"mute", rightX, top + 1.5 * b}, {"pause", rightX, top + 0.5 * b}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game->tearDown();
    startGame(1, false, [&](OptionsRecord& o) {
      o.showControls = c.showControls;
      o.controlsLeft = c.controlsLeft;
    });
    ASSERT_EQ(Game->Buttons.size(), c.places.size());
    // They start below the screen.
    for (const ControlButton& button : Game->Buttons) EXPECT_GT(button.image->y, deviceH);
    frames(35);
    for (size_t i = 0; i < c.places.size(); ++i) {
      const ControlButton& button = Game->Buttons[i];
      EXPECT_EQ(button.key, c.places[i].key);
      EXPECT_NEAR(button.image->x, c.places[i].x, 1e-9) << button.key;
      EXPECT_NEAR(button.image->y, c.places[i].y, 1e-9) << button.key;
      EXPECT_DOUBLE_EQ(button.image->width(), b);
      EXPECT_DOUBLE_EQ(button.oScale, 1);
    }
    ASSERT_TRUE(Game->ButMute);
    EXPECT_EQ(Game->ButMute->name, "key-mute");
  }
}

TEST_F(ControlsTest, ButtonPressRecordsItsKeyOnceWithFeedback) {
  startGame();
  freezeActions();
  const ControlButton& drop = button("drop");
  const int pressesBefore = plays("press");
  touch(TouchPhase::began, drop.image->x, drop.image->y);
  frames(1);
  EXPECT_EQ(Game->keyDown, "drop");
  EXPECT_EQ(plays("press"), pressesBefore + 1);
  EXPECT_LT(drop.image->xScale, 0.8);
  // Held and moved off the button: the button keeps the touch, nothing else happens.
  Game->keyDown = "";
  touch(TouchPhase::moved, kX, kY);
  frames(3);
  touch(TouchPhase::moved, kX + 2 * squareW, kY + 2 * squareW);
  frames(3);
  EXPECT_EQ(Game->keyDown, "");
  touch(TouchPhase::ended, kX, kY);
  frames(3);
  EXPECT_EQ(Game->keyDown, "");
  EXPECT_DOUBLE_EQ(drop.image->xScale, 1);

  // The touch area passes touches on; buttons keep theirs.
  TouchEvent e;
  e.phase = TouchPhase::moved;
  e.target = Game->TouchArea.get();
  EXPECT_FALSE(Game->touchListener(e));
  e.target = drop.image.get();
  EXPECT_TRUE(Game->touchListener(e));
}

TEST_F(ControlsTest, AButtonPressedWhileSlidingInStillReachesItsPlace) {
  startGame(1, false);
  frames(8);
  const ControlButton& pause = button("pause");
  const double place = Game->gameY + 0.5 * pause.image->width();
  ASSERT_GT(pause.image->y, place + 10);
  touch(TouchPhase::began, pause.image->x, pause.image->y);
  frames(1);
  touch(TouchPhase::ended, pause.image->x, pause.image->y);
  frames(40);
  EXPECT_NEAR(pause.image->y, place, 1e-9);
  EXPECT_DOUBLE_EQ(pause.image->xScale, 1);
}

// [SECTION] Keys

TEST_F(ControlsTest, KeysRecordTheSameActionsAsTheButtons) {
  startGame();
  freezeActions();
  const std::vector<std::pair<std::string, std::string>> keys{{"left", "left"}, {"right", "right"},
                                                              {"down", "down"}, {"up", "rot"}, {"return", "rot"},
                                                              {"space", "drop"}, {"m", "mute"}};
  for (const auto& [name, action] : keys) {
    SCOPED_TRACE(name);
    Game->keyDown = "";
    press(action);
    EXPECT_EQ(Game->keyDown, action) << "button";
    Game->keyDown = "";
    key(name);
    frames(1);
    EXPECT_EQ(Game->keyDown, action) << "key";
    key(name, KeyPhase::up);
    frames(1);
  }
  // Other keys are not the game's.
  Game->keyDown = "";
  key("a");
  frames(1);
  EXPECT_EQ(Game->keyDown, "");
}

TEST_F(ControlsTest, TheOtherTurnKeyTurnsAgainstTheChosenDirection) {
  // A brick whose turns one way and the other give different shapes.
  constexpr int kTyp = 4;
  for (bool clockwise : {true, false}) {
    SCOPED_TRACE(clockwise ? "turning clockwise" : "turning counter-clockwise");
    startGame(1, true, [clockwise](OptionsRecord& o) { o.rotateCW = clockwise; });
    clearWell();
    std::vector<std::vector<int>> turned;
    for (const auto& [name, d] : {std::pair<std::string, int>{"up", clockwise ? 1 : -1}, {"z", clockwise ? -1 : 1}}) {
      SCOPED_TRACE(name);
      placeBrick(kTyp, 4, 8);
      ASSERT_TRUE(Game->rotate(d));
      const BrickRecord expected = *Game->Brick;
      placeBrick(kTyp, 4, 8);
      key(name);
      frames(1);
      key(name, KeyPhase::up);
      EXPECT_EQ(Game->Brick->cs, expected.cs);
      EXPECT_EQ(Game->Brick->rs, expected.rs);
      turned.push_back(Game->Brick->cs);
    }
    EXPECT_NE(turned[0], turned[1]);
    Game->tearDown();
  }
}

TEST_F(ControlsTest, HeldKeysRepeatStepsButNotOtherActions) {
  startGame();
  freezeActions();
  struct Case {
    const char* key;
    std::string afterRepeat;
  };
  for (const Case& c : {Case{"left", "left"}, Case{"down", "down"}, Case{"up", ""}, Case{"z", ""},
                        Case{"space", ""}, Case{"m", ""}}) {
    SCOPED_TRACE(c.key);
    Game->keyDown = "";
    backend_->push(KeyEvent{c.key, KeyPhase::down, true});
    frames(1);
    EXPECT_EQ(Game->keyDown, c.afterRepeat);
  }

  // Carried out, a held right key steps the brick on every repeat.
  Game->gameState = "GAME";
  clearWell();
  placeBrick(1, 2, 5);
  key("right");
  frames(1);
  for (int i = 0; i < 3; ++i) {
    backend_->push(KeyEvent{"right", KeyPhase::down, true});
    frames(1);
  }
  EXPECT_EQ(Game->Brick->c, 6);
}

TEST_F(ControlsTest, KeysOfTheTitleNeverReachTheGame) {
  // No game built: the title has the keys.
  Game->keyDown = "";
  key("space");
  frames(1);
  EXPECT_EQ(Game->keyDown, "");
  startGame();
  Game->tearDown();
  key("space");
  frames(1);
  EXPECT_EQ(Game->keyDown, "");
}

}  // namespace
}  // namespace kx::testing
