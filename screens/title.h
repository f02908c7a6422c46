// The title screen: the animated backdrop (scrolling tile and smoke layers, vignette, corner glows,
// the pulsing glow behind the logo, the logo halves sliding in, sparkles), the copyright line, the
// main menu `WIN_START` and the windows it opens (`WIN_DIFFICULTY`, ...), the opening sounds and the
// title music. create builds all of it from nothing; cleanUp tears it down again, so nothing of the
// title outlives a visit.
//
// Files: title.cpp the backdrop, the building and tearing down; title_menu.cpp the main menu and
// the window moves; difficulty.cpp the difficulty window; settings_window.cpp the settings window;
// leaderboard.cpp the leaderboard and the details of an entry; news.cpp the news icon and dialog.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/timer.h"
#include "protocol/layouts.h"
#include "toolkit/value.h"

namespace kx {

// One decorative brick drifting down the title's background: a group of cell sprites that moves
// `spd` units per frame in direction `dir` (radians from straight down) and turns `vr` degrees per
// frame. reset() sends it back to a random place above the top edge.
class FallingBrick : public Group {
 public:
  void reset();
  // One frame of its drift; a brick that has left the screen starts again from the top.
  void step();

  double dir = 0;
  double spd = 0;
  double vr = 0;
};
using FallingBrickPtr = std::shared_ptr<FallingBrick>;

class TitleScreen;

// One button of the main menu: its widget name, its caption's text key (none: the makers' web
// address), its icon and what its release does.
struct MenuEntry {
  const char* name;
  const char* captionKey;
  int icon;
  void (TitleScreen::*onRelease)();
};
// The main menu's buttons from top to bottom; only the ad-supported edition offers REMOVE ADS.
std::vector<MenuEntry> menuEntries(bool adEdition);

// The seven values of a leaderboard entry's statistics text as its details show them: each value
// of the right form as it is, "-" for one missing or malformed; values past the seventh are dropped.
std::vector<std::string> detailValues(const std::string& data);

class TitleScreen {
 public:
  // Builds and shows the title screen and starts calling update() every frame. A title that is
  // already built is torn down first, so there is never more than one.
  void create();
  // One frame of the backdrop's animation.
  void update();
  // Stops update(), removes every layer and stops the title music. Does nothing when not built.
  void cleanUp();

  bool built() const { return GrpScreen != nullptr; }

  // [SECTION] Window moves
  // A step forward: the main menu leaves to the left and `next` enters from the right. A window
  // that is not built (yet) is not gone to, and a line says so: the menu never leaves for nothing.
  void stepForward(const std::string& next);
  // A step back: `from` leaves to the right and the main menu enters from the left.
  void stepBack(const std::string& from);

  // [SECTION] What the menu's buttons do
  void onNewGame();
  void onSettings();
  void onLeaderboard();
  void onExit();
  void onRemoveAds();
  void onWebSite();

  // [SECTION] The difficulty window
  // Applies and saves `level`; the window shows its name and description, the marker moves to it.
  void chooseDifficulty(int level);
  // Tweens the marker over the button of the level in force.
  void moveMarker();
  // BACK: to the main menu.
  void leaveDifficulty();
  // START: the window leaves, the white fade, then the title goes and a game begins.
  void startGame();

  // [SECTION] The leaderboard (leaderboard.cpp)
  // Without entries: asks the server for the board and shows the loading row. With entries: one
  // row each (rank, score, name), replacing whatever the list showed.
  void fillScoreList(const std::vector<LeaderboardEntry>* entries = nullptr);
  // Removes every row's texts and leaves the list widget without a list.
  void clearScoreList();
  // The modal details of row `index` (1-based); nothing for a row that is not there.
  void showScoreDetails(int index);
  // Closes the details; false when none are shown.
  bool closeScoreDetails();

  // [SECTION] The news (news.cpp)
  // The envelope near the top-left corner, above the whole title, sliding in after two seconds.
  void showNewsIcon();
  // A tap on the envelope: it slides away, the news counts as read (and is saved) and the news
  // dialog opens. Only the first tap of an icon acts.
  bool onNewsTap(const TapEvent& e);
  // Deletes the envelope; nothing when it is not shown.
  void removeNewsIcon();

  // Absent (null) while the title is not built.
  GroupPtr GrpScreen;
  ShapePtr BGScroll1;  // back layer, scrolling tiles
  ShapePtr BGScroll2;  // smoke layer, screen-blended
  GroupPtr GrpBricks;  // falling decorative bricks
  GroupPtr GrpCorners;
  ImagePtr Flare;  // the glow behind the logo
  GroupPtr GrpFlares;
  SoundHandle Music;
  PropsPtr ScoreListData;  // the leaderboard's rows (a list record)
  GroupPtr GrpNews;        // the news icon, while it is shown

 private:
  // The endless animation cycles; each ends quietly once its image is removed.
  void showCorner(const std::weak_ptr<Image>& weakGlow);
  void showSparkle(const std::weak_ptr<Image>& weakSparkle, double oy);
  // Fills GrpBricks with the eight falling bricks, unless effects are reduced.
  void addFallingBricks();
  // The main menu, laid out and sliding in (title_menu.cpp).
  void buildMenu();
  // The difficulty window, laid out and hidden (difficulty.cpp).
  void buildDifficultyWindow();
  // The settings window, laid out and hidden (settings_window.cpp).
  void buildSettingsWindow();
  // The leaderboard window with its empty list, laid out and hidden (leaderboard.cpp).
  void buildLeaderboardWindow();
  // The modal news dialog, sliding in (news.cpp).
  void showNewsDialog();

  ListenerId updateListener_ = 0;
  std::vector<TimerHandle> soundTimers_;
  bool startingGame_ = false;
};

}  // namespace kx
