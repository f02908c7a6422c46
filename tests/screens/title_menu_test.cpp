// The title's menus on the whole app, driven as the sim drives it: the main menu's entries in both
// editions, the web site by language, TOP PLAYERS offline, the difficulty choice and its file, the
// marker, one game for any number of STARTs, and the title built anew after a game.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/globals.h"
#include "core/settings.h"
#include "core/texts.h"
#include "game/game.h"
#include "screens/title.h"
#include "toolkit/toolkit.h"
#include "tools/sim/script.h"

namespace kx {
namespace {

// Drives the whole app through the sim's script runner: a test sends taps and waits as script
// lines, then reads widgets, globals and recorded sounds directly. The runner member is
// constructed before SetUp, so the server variable is in place before the first script line, but
// not before the runner's constructor.
class TitleMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No leaderboard server answers here, whatever runs on this machine.
    setenv("KORVALUX_SERVER", "http://127.0.0.1:9", 1);
  }
  void TearDown() override { unsetenv("KORVALUX_SERVER"); }

  // Runs script lines; the first that fails stops the test with its message.
  void run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      std::string error;
      // ASSERT_TRUE returns from run alone: the later lines of this call are skipped, and the
      // caller goes on with its next statement.
      ASSERT_TRUE(runner.step(line, error)) << line << ": " << error;
    }
  }
  // Up to the settled title: the loader, the white fade and the menu's slide are over.
  void startTitle(const std::string& lang = "en") {
    // The language goes out before the waiting starts. For "en" no line is sent, and the runner
    // keeps the language it has.
    if (lang != "en") run({"lang " + lang});
    run({"wait 4200"});
  }
  // Needs the settled title. The wait covers the change of windows, so the difficulty buttons can
  // be tapped straight afterwards.
  void toDifficulty() { run({"tap BUT_NEWGAME", "wait 800"}); }

  // Null is how the tests see that a widget is absent. The check on GUI covers the time when there
  // is no toolkit at all.
  WidgetPtr widget(const std::string& name) const { return GUI ? GUI->GetHandle(name) : nullptr; }
  std::set<std::string> registry() const {
    std::set<std::string> names;
    for (const auto& [name, w] : GUI->Widgets) names.insert(name);
    return names;
  }
  // Reads the file anew on each call. With exceptions off, a missing or malformed file gives a
  // discarded value instead of a throw from parse.
  nlohmann::json savedSettings() const {
    std::ifstream in(settingsPath());
    return nlohmann::json::parse(in, nullptr, false);
  }
  // Each match adds 1. The count covers all plays the recorder holds, so a test that wants only
  // new ones takes a count beforehand and compares.
  size_t playsOf(const std::string& file) {
    size_t n = 0;
    for (const PlayRecord& p : runner.engine()->audioRecorder()->plays()) n += p.path.ends_with(file);
    return n;
  }

  sim::ScriptRunner runner;
};

// [SECTION] The main menu

TEST(MenuEntries, FiveButtonsInTheAdFreeEdition_SixWithRemoveAdsFifthInTheOther) {
  // A null key means that the entry has no caption, as for the web site's button.
  struct Expected {
    const char* name;
    const char* key;
    int icon;
  };
  const std::vector<Expected> adFree = {{"BUT_NEWGAME", "NEW_GAME", 11},     {"BUT_SETTINGS", "SETTINGS", 11},
                                        {"BUT_LEADERBOARD", "LEADERBORD", 11}, {"BUT_EXIT", "QUIT_GAME", 11},
                                        {"BUT_WEBSITE", nullptr, 3}};
  std::vector<Expected> withAds = adFree;
  // Index 4 is where BUT_WEBSITE stands, so the insertion moves it from fifth to sixth and leaves
  // the first four as they were.
  withAds.insert(withAds.begin() + 4, {"BUT_REMOVEADS", "REMOVE_ADS", 12});
  for (bool adEdition : {false, true}) {
    SCOPED_TRACE(adEdition);
    const std::vector<MenuEntry> entries = menuEntries(adEdition);
    const std::vector<Expected>& expected = adEdition ? withAds : adFree;
    // Has to stop the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_STREQ(entries[i].name, expected[i].name);
      // Both sides must have a caption key or both must lack one; the text is compared only where
      // a key is expected.
      EXPECT_EQ(entries[i].captionKey == nullptr, expected[i].key == nullptr);
      if (expected[i].key) {
        EXPECT_STREQ(entries[i].captionKey, expected[i].key);
      }
      EXPECT_EQ(entries[i].icon, expected[i].icon);
      EXPECT_NE(entries[i].onRelease, nullptr);
    }
  }
}

TEST_F(TitleMenuTest, TheMenuIsLaidOutInItsOrder_AsItsWindowSays) {
  startTitle();
  const WidgetPtr menu = widget("WIN_START");
  ASSERT_TRUE(menu);
  // Shape holds unscaled toolkit units, so its width is multiplied by GUIScale before it is
  // compared with the screen. On a screen 720 wide the menu takes 576 and starts at x = 72.
  EXPECT_DOUBLE_EQ(menu->Shape.W() * GUIScale, 0.8 * deviceW);
  EXPECT_DOUBLE_EQ(menu->x, centerX - menu->Shape.W() * GUIScale / 2);
  EXPECT_DOUBLE_EQ(menu->y, std::floor(0.35 * deviceH));
  EXPECT_FALSE(menu->Props->flag("closeButton"));
  // Starts below zero so that a first button at Y 0 would still pass the strict comparison.
  double y = -1;
  for (const MenuEntry& entry : menuEntries(asv)) {
    SCOPED_TRACE(entry.name);
    const WidgetPtr button = widget(entry.name);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->Props->text("myWindow"), "WIN_START");
    EXPECT_EQ(button->Props->num("icon"), entry.icon);
    EXPECT_EQ(button->Props->text("textAlign"), "left");
    EXPECT_GT(button->Shape.Y(), y);  // top to bottom in the table's order
    y = button->Shape.Y();
  }
}

TEST_F(TitleMenuTest, TheAdSupportedEditionOffersRemoveAds_WhoseYesOpensTheStoreListing) {
  startTitle();
  EXPECT_FALSE(widget("BUT_REMOVEADS"));
  // The flag is read when the menu is built, so the title has to be created again before the extra
  // button appears.
  asv = true;
  Title->create();
  run({"wait 1200"});
  const WidgetPtr removeAds = widget("BUT_REMOVEADS");
  ASSERT_TRUE(removeAds);
  EXPECT_EQ(removeAds->Props->text("caption"), "REMOVE ADS");
  EXPECT_EQ(removeAds->Props->num("icon"), 12);
  EXPECT_GT(removeAds->Shape.Y(), widget("BUT_EXIT")->Shape.Y());
  EXPECT_LT(removeAds->Shape.Y(), widget("BUT_WEBSITE")->Shape.Y());

  // NO only closes the upsell; YES opens the store listing too.
  for (int button : {2, 1}) {
    SCOPED_TRACE(button);
    // The dialog is named after the widget count at its creation, so the count must be read before
    // the tap. With 40 widgets it is AlertWin40, and its buttons are AlertWin40_BUT1 and
    // AlertWin40_BUT2.
    const int before = GUI->widgetCount;
    run({"tap BUT_REMOVEADS", "wait 800"});
    const std::string dialog = "AlertWin" + std::to_string(before);
    ASSERT_TRUE(widget(dialog));
    EXPECT_EQ(widget(dialog)->Props->text("caption"), "AD FREE");
    EXPECT_EQ(widget(dialog + "_BUT1")->Props->num("icon"), 15);
    EXPECT_EQ(widget(dialog + "_BUT2")->Props->num("icon"), 16);
    run({"tap " + dialog + "_BUT" + std::to_string(button)});
    EXPECT_FALSE(widget(dialog));
    // NO has to be tried first: its check needs a device that has opened no address yet, and YES
    // would leave the store's behind.
    EXPECT_EQ(runner.engine()->device().lastUrl(), button == 1 ? "https://www.korvalux.net/store/" : "");
  }
}

TEST_F(TitleMenuTest, TheWebSiteOpensInGermanForGermanAndInEnglishForEveryOtherLanguage) {
  struct Case {
    const char* lang;
    const char* url;
  } cases[] = {{"de_AT", "https://www.korvalux.net/de"},
               {"en_GB", "https://www.korvalux.net/en"},
               {"fr_FR", "https://www.korvalux.net/en"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    // One runner serves all three cases, so each pass sends its language and waits out the start
    // again before it taps.
    startTitle(c.lang);
    run({"tap BUT_WEBSITE"});
    EXPECT_EQ(runner.engine()->device().lastUrl(), c.url);
  }
}

TEST_F(TitleMenuTest, TopPlayersOfflineShowsTheNoticeAndTheMenuStays_SoDoesAWindowNotBuiltYet) {
  startTitle();
  const double x = widget("WIN_START")->x;
  for (const char* button : {"BUT_LEADERBOARD", "BUT_SETTINGS"}) {
    SCOPED_TRACE(button);
    run({std::string("tap ") + button, "wait 800"});
    EXPECT_TRUE(widget("WIN_START")->isVisible);
    EXPECT_DOUBLE_EQ(widget("WIN_START")->x, x);
  }
  EXPECT_FALSE(isOnline);
  // Two buttons were tapped, yet one modal is open: the second tap has not stacked another notice
  // on the first.
  EXPECT_EQ(GUI->numModals, 1);
  bool notice = false;
  // The notice's name carries a running number, so it is looked for by its caption among all
  // widgets.
  for (const auto& [name, w] : GUI->Widgets) notice = notice || w->Props->text("caption") == "NOT CONNECTED?";
  EXPECT_TRUE(notice);
}

// [SECTION] The difficulty window

TEST_F(TitleMenuTest, EachLevelIsAppliedSavedAndMarked) {
  startTitle();
  toDifficulty();
  const char* names[] = {"EASY", "MEDIUM", "SKILLED", "HARD"};
  // SKILLED and HARD share the interval of 850, so only the advanced bricks tell them apart in
  // play here.
  const double intervals[] = {1250, 1000, 850, 850};
  // No level is next to the one before it, so from the second tap on the marker has to travel at
  // least two places.
  for (int level : {3, 1, 4, 2}) {
    SCOPED_TRACE(level);
    const std::string button = "BUT_DIFFICULTY" + std::to_string(level);
    run({"tap " + button, "wait 400"});
    EXPECT_EQ(Options.difficulty, level);
    EXPECT_EQ(moveDownInterval, intervals[level - 1]);
    EXPECT_EQ(useAdvancedBricks, level == 4);
    EXPECT_EQ(widget("WIN_DIFFICULTY")->Props->text("caption"), names[level - 1]);
    // Each text in the list begins with the level's name and one separator, which the window shows
    // apart as its caption. For EASY the description therefore starts at index 5.
    EXPECT_EQ(widget("TXT_DIFFIDESC")->Props->text("caption"),
              Texts->list("DIFFICULTIES")[size_t(level - 1)].substr(std::string(names[level - 1]).size() + 1));
    EXPECT_EQ(savedSettings()["difficulty"], level);
    // The marker's tween has ended over the chosen button.
    const WidgetPtr marker = widget("IMG_MARKER1");
    EXPECT_DOUBLE_EQ(marker->x, widget(button)->Shape.X());
    EXPECT_DOUBLE_EQ(marker->y, widget(button)->Shape.Y());
  }
}

TEST_F(TitleMenuTest, TheChosenLevelPressedAgainIsSavedAgain_AndTheMarkerStays) {
  startTitle();
  toDifficulty();
  run({"tap BUT_DIFFICULTY2", "wait 400"});
  const WidgetPtr marker = widget("IMG_MARKER1");
  const double x = marker->x, y = marker->y;
  // With the file gone, finding the level in it again proves a new write and not a leftover of the
  // first tap.
  std::filesystem::remove(settingsPath());
  // The button is still held when the checks run, so the choice must be saved on the press, not on
  // the release.
  run({"press BUT_DIFFICULTY2", "frames 3"});
  EXPECT_EQ(savedSettings()["difficulty"], 2);
  EXPECT_DOUBLE_EQ(marker->x, x);
  EXPECT_DOUBLE_EQ(marker->y, y);
  run({"release BUT_DIFFICULTY2"});
}

TEST_F(TitleMenuTest, TheMarkerPulsesWithTheClock) {
  startTitle();
  toDifficulty();
  for (int i = 0; i < 5; ++i) {
    run({"frames 1"});
    // The alpha swings between 0.1 and 0.9, with one full pulse in about 628 ms. It is a function
    // of the clock alone, so the expected value can be computed from now() after the frame.
    EXPECT_NEAR(widget("IMG_MARKER1")->alpha, 0.5 + 0.4 * std::sin(runner.engine()->now() * 0.01), 1e-12);
  }
}

TEST_F(TitleMenuTest, StartPressedAgainDuringTheFadeStartsOneGame) {
  startTitle();
  // Without this the instructions would open and hold the game back, and the state would not reach
  // GAME in the time waited below.
  Options.hideInstructions = true;
  toDifficulty();
  // Taken after the difficulty window has opened, so whooshes played up to here do not count.
  const size_t fades = playsOf("snd/woosh1.ogg");
  run({"tap BUT_DIFFISTART", "frames 2", "tap BUT_DIFFISTART", "wait 900"});
  EXPECT_EQ(playsOf("snd/woosh1.ogg"), fades + 1);
  EXPECT_FALSE(Title->built());
  EXPECT_TRUE(registry().count("WIN_START") == 0);
  run({"wait 2100"});
  EXPECT_EQ(Game->gameState, "GAME");
}

// [SECTION] After a game

TEST_F(TitleMenuTest, AfterAGameTheTitleIsBuiltAnew_WithNothingLeftOver) {
  startTitle();
  Options.hideInstructions = true;
  // Both snapshots are taken 4200 ms into a title, once passing objects such as the white fade are
  // gone, so they can be compared exactly.
  const std::set<std::string> firstWidgets = registry();
  const size_t firstObjects = countObjects(runner.engine()->stage());

  toDifficulty();
  run({"tap BUT_DIFFICULTY3", "tap BUT_DIFFISTART", "wait 2900"});
  ASSERT_EQ(Game->gameState, "GAME");
  // What QUIT does once the screen is white.
  Game->cleanUp(false);
  ASSERT_TRUE(Title->built());
  run({"wait 4200"});

  EXPECT_EQ(registry(), firstWidgets);
  EXPECT_EQ(countObjects(runner.engine()->stage()), firstObjects);
  EXPECT_TRUE(widget("WIN_START")->isVisible);
  EXPECT_FALSE(widget("WIN_DIFFICULTY")->isVisible);
  // The level chosen before the game must show in the new window without another tap.
  EXPECT_EQ(widget("WIN_DIFFICULTY")->Props->text("caption"), "SKILLED");
  EXPECT_TRUE(runner.engine()->audio().isPlaying(1));
}

}  // namespace
}  // namespace kx
