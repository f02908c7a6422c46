// The game module: one record of the state of a game and its operations, reached through the
// global handle `Game`. The methods are spread over files by concern:
//   well.cpp      create, start, setBackground, the well's cells, cleanUp
//   bricks.cpp    the preview, spawning, lift and draw (the catalogue and cell sprites: core/bricks.h)
//   movement.cpp  collision, steps, landing, rotation, the drop and the drop guide
//   lines.cpp     the line check, the row shift, the UFO's auto-removal, grid queries
//   scoring.cpp   scoring, the bonus timer, stage-ups, the end bonuses, the dials
//   loop.cpp      the per-frame update
//   controls.cpp  gestures, the control buttons and the desktop keys
//   music.cpp     the tracks and mute
//   flow.cpp      pause and game over
//   windows.cpp   the pause, result and ranking windows, the count-up and the submission
//   effects_screen.cpp  corner lights, big texts, light rings, well flash, shake, trails, landing
//                       bounce, drop streaks
//   effects_cells.cpp   flares, rings, line drops, removed-lines highlight, coins, the UFO's beam
#pragma once

#include <array>
#include <optional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/bricks.h"
#include "engine/audio.h"
#include "engine/engine.h"

namespace kx {

// [SECTION] Dials

// Ten segments and ten glows around a centre: the bonus timer and the stage progress.
struct Dial {
  GroupPtr group;
  std::vector<ImagePtr> segments, glows;
  int perc = 0;  // lit segments, 0..10
  struct Change {
    bool changed = false;
    int val = 0;
  };
  void createBars(double start = 0);
  Change showPercent(double fraction);
  static const std::array<Color, 10>& rampColors();
};

// A control button beside the well: its picture, its action and its normal scale.
struct ControlButton {
  ImagePtr image;
  std::string key;
  double oScale = 1;
  // The press's spring back, apart from the slide-in that may still be running.
  TweenHandle press;
};

// [SECTION] The module

class GameScreen {
 public:
  GameScreen();
  ~GameScreen();

  // well.cpp
  void create();
  void start();
  void setBackground();
  // tearDown() and then a new game (restart) or the title.
  void cleanUp(bool restart = false);
  // Removes everything of the game and leaves no timer, tween or listener behind; opens nothing.
  // Safe when no game is built.
  void tearDown();

  // bricks.cpp
  void newPreviewBrick(bool show = true);
  void newBrick();
  void lift();
  void draw(bool noGuide = false);

  // movement.cpp
  bool isBlocked(int c, int r, const std::vector<int>& cs, const std::vector<int>& rs) const;
  bool move(int dc, int dr, bool silent = false);
  void drop();
  bool rotate(int direction);
  void drawGhost();

  // lines.cpp
  void lineCheck();
  // Closes the gaps of `removedRows` (the order they were found in) and ends the pending shift.
  void shiftLines(const std::vector<int>& removedRows);
  // Runs a pending shift now, ahead of its time; nothing when none is pending.
  void shiftNow();
  // Whether a brick at (c, r) would be blocked in the well as it stands once `removedRows` have
  // closed up. Like isBlocked, it expects the falling brick lifted out of the grid.
  bool blockedOnceClosed(const std::vector<int>& removedRows, int c, int r, const std::vector<int>& cs,
                         const std::vector<int>& rs) const;
  // The falling brick's test of a place (the brick lifted). While a shift is pending and the place
  // is free in the well as it stands but not once the rows have closed up, or the other way round,
  // the shift runs first, so the brick never moves where a shift would overwrite it.
  bool placeFree(int c, int r, const std::vector<int>& cs, const std::vector<int>& rs);
  void autoRemoveLines();
  void safetyCheck();
  int getFirstFilledRow();
  void ufoIn();
  void ufoOut();
  // Ends a running auto-removal, its UFO and sound, and a pending row shift.
  void stopLineWork();

  // scoring.cpp
  void scoreClearing(int n);
  void stageUp();
  void updateBonusDial(double now);
  // The additions of the result window, in its order, and the final score.
  struct EndBonus {
    int durationSeconds = 0;
    int linesPerMin = 0;
    std::array<long long, 8> additions{};
    long long finalScore = 0;
  };
  EndBonus computeEndBonus(double now) const;
  void createBars();
  void showScores();

  // loop.cpp
  void update(double now);

  // controls.cpp
  bool touchListener(const TouchEvent& e);
  void createButtons();
  bool onKey(const KeyEvent& e);

  // music.cpp
  void nextTrack(bool keep = false);
  void stopMusic();
  void toggleMute(bool force = false);

  // flow.cpp
  void togglePause(bool force = false);
  void gameOver();

  // windows.cpp
  // One row of the result window: the text it shows and what it adds to the total.
  struct ResultRow {
    std::string text;
    long long add = 0;
    bool operator==(const ResultRow&) const = default;
  };
  // The ten rows, from the stage reached to the difficulty bonus.
  static std::vector<ResultRow> resultRows(int level, long long runningScore, const EndBonus& bonus, int linesTotal,
                                           int doublesTotal, int triplesTotal, int quadrosTotal, int bonusTotal,
                                           int difficulty);
  // A name the leaderboard takes: 4 to 10 characters (the input field keeps out the others).
  static bool nameAccepted(const std::string& name);
  // WIN_PAUSE and WIN_GAMEOVER, hidden.
  void createWindows();
  // The count-up: the next row when its time has come.
  void showNextResultRow(double now);
  void showRankingWindow();
  // BUT_SUBMIT: checks the name and sends the score.
  void submitName();
  // NEW GAME (restart), QUIT or the back key after a game: the window slides out, the screen turns
  // white and the game goes. Once only.
  void leaveResults(bool restart);

  // effects_screen.cpp. With reduced effects (Options.minFX) the effects the game switches off are
  // not made and play no sound.
  void fx_corners();  // starts the endless cycle of each corner light in GrpCorners
  void showBigText(const std::string& text, std::optional<double> size = {},
                   std::optional<double> shadowOffset = {});
  void fx_frame(std::optional<Color> color = {}, const std::string& sound = "WOOSH1", double delay = 500);
  void fx_gridFlash();
  void fx_shake(const GroupPtr& group = nullptr);
  // How far a shake throws the screen in each direction: the layers that cover the screen reach
  // this far beyond its edges, so nothing outside them ever shows.
  static double shakeReach();
  void fx_fadeBrick(const BrickRecord& brick);
  void fx_rumbleBrick();
  void fx_brickDrop(const BrickRecord& copy, int landingRow);

  // effects_cells.cpp
  void fx_flare(double x, double y, std::optional<Color> color = {});
  void fx_ring(double x, double y, std::optional<Color> color = {});
  void fx_dropLine(int row, bool flares);
  void fx_dropLine2(int row);
  void fx_showRemovedLines(const std::vector<int>& rows);
  void fx_coins(double x, double y);
  void fx_ufoFire();

  // [SECTION] State (names as the game has always used them)
  std::string keyDown;
  int nextBrickType = 0;  // 0: absent
  int bricksToUse = 7;
  int bgNum = 1;
  int level = 1;
  std::optional<BrickRecord> Brick;
  std::string gameState;  // "", "GAME", "GAMEOVER"
  bool paused = false;
  double currMoveDownInterval = 1250;
  double lastMoveDown = 0;
  double lastLineTime = -9999;
  double gameStart = 0;
  double lastAlarm = 0;
  int currTrack = 0;
  long long score = 0;
  int lines = 0;
  int linesTotal = 0, bonusTotal = 0, doublesTotal = 0, triplesTotal = 0, quadrosTotal = 0;
  // A row shift waiting for its moment (a clearing's, or the UFO's), the rows it closes and its timer.
  bool awaitingLineShift = false;
  std::vector<int> pendingShiftRows;
  TimerHandle lineShiftTimer;
  double gameX = 0, gameY = 0;
  int autoRemoveCnt = 0;  // kept from game to game
  double pauseStart = 0;  // kept from game to game
  // After a game: the rows of the result window, the next to reveal (1..11) and when the last came,
  // the duration, its text, the lines per minute, and the rank the server gave (0 until it answers).
  std::vector<std::string> scores;
  std::vector<long long> scoreAdds;
  int currScore = 0;
  double lastScoreDisplay = 0;
  int gameDuration = 0;
  std::string playTime;
  int linesPerMin = 0;
  long long rank = 0;
  // Shows BUT_NEXT 5 s after the game's end, unless the rank came first.
  TimerHandle nextTimer;
  TimerHandle autoRemoveTimer;
  // Bricks are drawn from a generator of their own, seeded once per game, so that a game is
  // repeatable from its seed and its inputs.
  uint64_t brickSeed = 0;
  std::mt19937_64 brickRandom;

  // The touch area's fields for the touch in progress.
  double touchRefX = 0, touchRefY = 0, touchStartX = 0, touchStartY = 0;
  double touchLastMove = 0, touchStartTime = 0;
  bool touchActive = false;
  // The get-ready phase's wait before play starts (well.cpp); cancelled by tearDown.
  TimerHandle startTimer;
  // The UFO's looping sound, loaded once.
  SoundHandle UfoSound;

  // [SECTION] Display handles
  GroupPtr GrpScreen, GrpCorners, GrpScrollBG, GrpBackFX, GrpFrameFX, GrpGhost, GrpSquares, GrpPreview;
  GroupPtr GrpScreenText, GrpUfo, Grid;
  ImagePtr Spiral;
  ShapePtr TouchArea, SprGridFlash, SprPauseOverlay, SmokeLayer;
  GroupPtr SprRemovedLines;
  TextPtr TxtScore, TxtStage;
  std::vector<ControlButton> Buttons;
  ImagePtr ButMute;
  Dial ScoreDial, StageDial;
  // Map[c][r]: the well's cells, made once per game.
  std::vector<std::vector<CellSpritePtr>> Map;
  SoundHandle Music;

 private:
  // A line drop's copy of cell (c, row), at the cell's centre in its colour; the cell itself is hidden.
  CellSpritePtr flyingCopyOf(int c, int row);
  // Sets the shift of `removedRows` due in `delay` ms (any shift still pending runs first).
  void scheduleShift(std::vector<int> removedRows, double delay);

  ListenerId updateListener_ = 0, keyListener_ = 0;
  // NEW GAME or QUIT has been chosen: the fade to white is under way.
  bool leaving_ = false;
};

}  // namespace kx
