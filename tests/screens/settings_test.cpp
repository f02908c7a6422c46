// The settings window on the whole app: each toggle inverts its field and its caption, the status
// bar follows at once, the sliders set the volumes (the music's channel at once, the effects for the
// next sound), the brick design cycles through six, BACK and the close button save, the back key
// does not, and the game places its buttons on the side chosen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/globals.h"
#include "core/settings.h"
#include "game/game.h"
#include "screens/title.h"
#include "toolkit/toolkit.h"
#include "tools/sim/script.h"

namespace kx {
namespace {

class SettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KORVALUX_SERVER", "http://127.0.0.1:9", 1);
    run({"wait 4200", "tap BUT_SETTINGS", "wait 900"});
  }
  void TearDown() override { unsetenv("KORVALUX_SERVER"); }

  void run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      std::string error;
      ASSERT_TRUE(runner.step(line, error)) << line << ": " << error;
    }
  }
  std::string caption(const std::string& name) const { return GUI->Get(name, "caption").toText(); }
  nlohmann::json saved() const {
    std::ifstream in(settingsPath());
    return nlohmann::json::parse(in, nullptr, false);
  }

  sim::ScriptRunner runner;
};

TEST_F(SettingsWindowTest, EachToggleInvertsItsFieldAndCaption) {
  struct Case {
    const char* button;
    bool OptionsRecord::*field;
    const char* before;
    const char* after;
  };
  const std::vector<Case> cases = {
      {"BUT_SETTING1", &OptionsRecord::minFX, "REDUCED EFFECTS: NO", "REDUCED EFFECTS: YES"},
      {"BUT_SETTING2", &OptionsRecord::rotateCW, "ROTATE CLOCKWISE: YES", "ROTATE CLOCKWISE: NO"},
      {"BUT_SETTING3", &OptionsRecord::showControls, "MOVEMENT BUTTONS SHOW", "MOVEMENT BUTTONS HIDE"},
      {"BUT_SETTING4", &OptionsRecord::controlsLeft, "MOVEMENT BUTTONS RIGHT", "MOVEMENT BUTTONS LEFT"},
      {"BUT_SETTING5", &OptionsRecord::showBar, "SHOW STATUSBAR:NO", "SHOW STATUSBAR:YES"},
  };
  for (const Case& c : cases) {
    const bool was = Options.*c.field;
    EXPECT_EQ(caption(c.button), c.before);
    run({std::string("tap ") + c.button});
    EXPECT_EQ(Options.*c.field, !was) << c.button;
    EXPECT_EQ(caption(c.button), c.after);
  }
  EXPECT_TRUE(runner.engine()->device().statusBarVisible());
  run({"tap BUT_SETTING5"});
  EXPECT_FALSE(runner.engine()->device().statusBarVisible());
}

TEST_F(SettingsWindowTest, TheSlidersSetTheVolumes_TheMusicAtOnce) {
  EXPECT_EQ(caption("LBL_MUSICVOLUME"), "MUSIC VOLUME:  70%");
  GUI->Set("SLD_MUSICVOLUME", "value", 30);
  EXPECT_DOUBLE_EQ(Options.musicVolume, 0.3);
  EXPECT_DOUBLE_EQ(runner.engine()->audio().volume(1), 0.3);
  EXPECT_EQ(caption("LBL_MUSICVOLUME"), "MUSIC VOLUME:  30%");

  runner.engine()->audioRecorder()->clearPlays();
  GUI->Set("SLD_FXVOLUME", "value", 0);
  EXPECT_DOUBLE_EQ(Options.fxVolume, 0);
  EXPECT_EQ(caption("LBL_FXVOLUME"), "SOUND FX VOLUME:  0%");
  // HOVER is heard at the volume before the change; what follows is silent.
  const auto& plays = runner.engine()->audioRecorder()->plays();
  ASSERT_FALSE(plays.empty());
  EXPECT_TRUE(plays.back().path.ends_with("hover.ogg"));
  EXPECT_DOUBLE_EQ(plays.back().volume, 1);
}

TEST_F(SettingsWindowTest, TheBrickDesignCyclesThroughSix) {
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) {
    run({"tap IMG_STYLE", "wait 300"});
    seen.push_back(Options.brickStyle);
  }
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 5, 6, 1, 2}));
}

TEST_F(SettingsWindowTest, BackAndCloseSave_TheBackKeyDoesNot) {
  run({"tap BUT_SETTING2", "key escape", "wait 900"});
  EXPECT_FALSE(Options.rotateCW);
  EXPECT_EQ(saved()["rotateCW"], true);
  EXPECT_TRUE(GUI->GetHandle("WIN_START")->isVisible);

  run({"tap BUT_SETTINGS", "wait 900", "tap BUT_SETTINGSBACK", "wait 900"});
  EXPECT_EQ(saved()["rotateCW"], false);

  run({"tap BUT_SETTINGS", "wait 900", "tap BUT_SETTING1"});
  Title->stepBack("WIN_SETTINGS");  // as the back key: nothing written
  EXPECT_EQ(saved()["minFX"], false);
  GUI->GetHandle("WIN_SETTINGS")->show(true);
  callHandler(*GUI->GetHandle("WIN_SETTINGS")->Props, "onClose", {});
  EXPECT_EQ(saved()["minFX"], true);
}

TEST_F(SettingsWindowTest, TheGamePutsItsButtonsOnTheSideChosen) {
  run({"tap BUT_SETTING4", "tap BUT_SETTINGSBACK", "wait 900", "tap BUT_NEWGAME", "wait 800", "tap BUT_DIFFISTART",
       "wait 3000"});
  ASSERT_NE(Game, nullptr);
  double dropX = -1, rightX = -1;
  for (const ControlButton& b : Game->Buttons) {
    if (b.key == "drop") dropX = b.image->x;
    if (b.key == "right") rightX = b.image->x;
  }
  EXPECT_LT(dropX, centerX);
  EXPECT_GT(rightX, centerX);
}

}  // namespace
}  // namespace kx
