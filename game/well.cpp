// The game screen's life: building the screen and the well's cells, the get-ready phase, the well's
// background picture, and tearing all of it down again.
#include <string>

#include "core/ads.h"
#include "core/globals.h"
#include "core/instructions.h"
#include "core/network.h"
#include "core/helpers.h"
#include "core/screen_changes.h"
#include "core/sounds.h"
#include "core/texts.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/game.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

// A rectangle w × h with its top-left corner at (x, y).
ShapePtr newBox(const GroupPtr& parent, double x, double y, double w, double h) {
  auto box = newRect(parent, x, y, w, h);
  box->anchorX = box->anchorY = 0;
  return box;
}

// Tiled with a picture; one repetition spans repW × repH units.
void tileWith(const ShapePtr& shape, const std::string& picture, double repW, double repH) {
  shape->setFill(TextureFill{Engine::current()->loadBitmap(picture), {}, repW / shape->width(),
                             repH / shape->height(), 0, 0});
}

void stretchTo(const ImagePtr& image, double w, double h) {
  if (image->width() > 0 && image->height() > 0) {
    image->xScale = w / image->width();
    image->yScale = h / image->height();
  }
}

void scaleToWidth(const ImagePtr& image, double w) {
  if (image->width() > 0) image->xScale = image->yScale = w / image->width();
}

// The dark disc under a dial's number.
void darkDisc(const GroupPtr& parent, double x, double y) {
  auto disc = newImageFrame(parent, atlas1(), "flare_circle", x, y);
  scaleToWidth(disc, 25 * vw);
  disc->setTint({0, 0, 0, 1});
  disc->alpha = 0.75;
}

TextPtr newLabel(const GroupPtr& parent, const std::string& text, double x, double y, bool embossed) {
  TextStyle style;
  style.font = Font1;
  style.size = 8 * vw;
  style.align = TextAlign::center;
  if (!embossed) style.color = {0.75f, 0.75f, 1, 1};
  style.embossed = embossed;
  return newText(parent, text, x, y, style);
}

void named(const DisplayObjectPtr& object, const char* name) { object->name = name; }

}  // namespace

GameScreen::GameScreen() = default;

GameScreen::~GameScreen() {
  if (GrpScreen && Engine::current()) tearDown();
}

// [SECTION] Building

void GameScreen::create() {
  Engine* engine = Engine::current();
  if (!engine) {
    diag("Game: no engine to build the game screen on");
    return;
  }
  // Never two games at once.
  if (GrpScreen) tearDown();
  if (!Sheet1Tex) diag("Game: atlas 1 is not loaded; its pictures stay empty");
  const ImageSheet& atlas = atlas1();
  Device& device = engine->device();

  // 1. The fields of a new game.
  const double now = engine->now();
  keyDown = "";
  nextBrickType = 0;
  bricksToUse = useAdvancedBricks ? 17 : 7;
  bgNum = device.randomInt(1, 9);
  level = 1;
  Brick.reset();
  gameState = "";
  paused = false;
  currMoveDownInterval = moveDownInterval;
  lastMoveDown = now;
  lastLineTime = -9999;
  gameStart = now;
  lastAlarm = now;
  currTrack = 0;
  score = 0;
  lines = 0;
  linesTotal = bonusTotal = doublesTotal = triplesTotal = quadrosTotal = 0;
  awaitingLineShift = false;
  gameX = (deviceW - cols * squareW) * 0.5;
  gameY = deviceH - rows * squareW - squareW * 0.1;
  // The seed comes from the device's generator, so a seeded run plays the same bricks again.
  brickSeed = device.random()();
  brickRandom.seed(brickSeed);
  touchActive = false;
  scores.clear();
  scoreAdds.clear();
  currScore = 0;
  rank = 0;
  leaving_ = false;

  const double wellW = cols * squareW, wellH = rows * squareW;

  // 2. The game screen, bottom layer first.
  GrpScreen = newGroup();
  named(GrpScreen, "GrpScreen");

  // The screen moves when it shakes: its backdrop reaches past every edge by as much.
  const double reach = shakeReach();
  auto backdrop = newBox(GrpScreen, -reach, -reach, deviceW + 2 * reach, deviceH + 2 * reach);
  tileWith(backdrop, "gfx/bg_game.jpg", 256, 256);
  named(backdrop, "bg_game");

  if (!Options.minFX) {
    GrpCorners = newGroup(GrpScreen);
    named(GrpCorners, "GrpCorners");
    const Vec2 corners[4] = {{10 * vw, 10 * vh}, {90 * vw, 10 * vh}, {90 * vw, 90 * vh}, {10 * vw, 90 * vh}};
    for (const Vec2& at : corners) {
      auto glow = newImageFrame(GrpCorners, atlas, "flare", at.x, at.y);
      scaleToWidth(glow, deviceH);
      glow->blendMode = BlendMode::add;
      // Dark until its light cycle runs.
      glow->alpha = 0;
    }
    // Each glow runs its own endless light cycle.
    fx_corners();
  }

  auto window = newImageFrame(GrpScreen, atlas, "brickwindow", centerX, 2.5 * squareW);
  stretchTo(window, 5 * squareW, 5 * squareW);
  named(window, "brickwindow");

  Spiral = newImageFrame(GrpScreen, atlas, "spiral", centerX, 2.5 * squareW);
  stretchTo(Spiral, 4.3 * squareW, 4.3 * squareW);
  Spiral->alpha = 0.5;
  Spiral->blendMode = BlendMode::add;
  named(Spiral, "Spiral");

  // Invisible but touchable: the whole screen is the gesture area.
  TouchArea = newBox(GrpScreen, 0, 0, deviceW, deviceH);
  TouchArea->setFillColor({1, 1, 1, 1});
  TouchArea->alpha = 0.01;
  TouchArea->setTouchListener([this](const TouchEvent& e) { return touchListener(e); });
  named(TouchArea, "TouchArea");

  GrpScrollBG = newGroup(GrpScreen);
  GrpScrollBG->x = gameX;
  GrpScrollBG->y = gameY;
  named(GrpScrollBG, "GrpScrollBG");
  setBackground();
  if (!Options.minFX) {
    SmokeLayer = newBox(GrpScrollBG, 0, 0, wellW, wellH);
    SmokeLayer->setFill(TextureFill{engine->loadBitmap("gfx/smoke.png"), {}, 1024 / deviceW, 1024 / deviceH, 0, 0});
    SmokeLayer->setStroke(vw, {0, 0, 0, 1});
    SmokeLayer->blendMode = BlendMode::screen;
    named(SmokeLayer, "SmokeLayer");
  }

  SprGridFlash = newBox(GrpScreen, gameX, gameY, wellW, wellH);
  SprGridFlash->setFillColor({1, 1, 1, 1});
  SprGridFlash->setStroke(vw, {0, 0, 0, 1});
  SprGridFlash->blendMode = BlendMode::add;
  SprGridFlash->alpha = 0;
  named(SprGridFlash, "SprGridFlash");

  if (showGrid) {
    Grid = newGroup(GrpScreen);
    Grid->x = gameX;
    Grid->y = gameY;
    named(Grid, "Grid");
    for (int c = 0; c < cols; ++c) {
      for (int r = 0; r < rows; ++r) {
        for (int lit = 0; lit < 2; ++lit) {
          auto square = newBox(Grid, c * squareW + 1 - lit, r * squareW + 1 - lit, squareW, squareW);
          square->setFill(std::monostate{});
          square->setStroke(2, lit ? Color{1, 1, 1, 0.1f} : Color{0, 0, 0, 0.15f});
        }
      }
    }
  }

  GrpBackFX = newGroup(GrpScreen);
  named(GrpBackFX, "GrpBackFX");
  GrpFrameFX = newGroup(GrpBackFX);
  GrpFrameFX->x = gameX;
  GrpFrameFX->y = gameY;
  named(GrpFrameFX, "GrpFrameFX");
  // Five rings of light bars from the well's border inward; dark until the light wave runs.
  for (int k = 0; k < 5; ++k) {
    auto ring = newGroup(GrpFrameFX);
    ring->alpha = 0;
    const int w = cols - 2 * k, h = rows - 2 * k;
    const double bars[4][4] = {{double(k), double(k), double(w), 1},
                               {double(k), double(k + 1), 1, double(h - 2)},
                               {double(k + w - 1), double(k + 1), 1, double(h - 2)},
                               {double(k), double(k + h - 1), double(w), 1}};
    for (const auto& b : bars) {
      auto bar = newBox(ring, b[0] * squareW, b[1] * squareW, b[2] * squareW, b[3] * squareW);
      bar->setFillColor({1, 1, 1, 1});
      bar->blendMode = BlendMode::add;
    }
  }

  if (showGhost) {
    GrpGhost = newGroup(GrpScreen);
    GrpGhost->x = gameX;
    GrpGhost->y = gameY;
    named(GrpGhost, "GrpGhost");
  }

  // The 200 cells, made once per game; play only changes their flags, visibility and colours.
  GrpSquares = newGroup(GrpScreen);
  GrpSquares->x = gameX;
  GrpSquares->y = gameY;
  named(GrpSquares, "GrpSquares");
  Map.assign(size_t(cols), {});
  for (int c = 0; c < cols; ++c) {
    Map[size_t(c)].reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
      auto cell = createSquareSprite(Color{1, 1, 1, 1}, GrpSquares);
      cell->x = c * squareW;
      cell->y = r * squareW;
      cell->isVisible = false;
      Map[size_t(c)].push_back(cell);
    }
  }

  GrpPreview = newGroup(GrpScreen);
  named(GrpPreview, "GrpPreview");

  createButtons();

  ScoreDial.group = newGroup(GrpScreen);
  ScoreDial.group->x = 17 * vw;
  ScoreDial.group->y = 10 * vh;
  named(ScoreDial.group, "GrpScoreCircle");
  darkDisc(GrpScreen, 17 * vw, 10 * vh);
  StageDial.group = newGroup(GrpScreen);
  StageDial.group->x = 83 * vw;
  StageDial.group->y = 10 * vh;
  named(StageDial.group, "GrpStageCircle");
  darkDisc(GrpScreen, 83 * vw, 10 * vh);
  createBars();

  const std::string scoreLabel = Texts ? (*Texts)["SCORE"] : "SCORE";
  const std::string stageLabel = Texts ? (*Texts)["STAGE"] : "STAGE";
  newLabel(GrpScreen, scoreLabel, 17 * vw, 8 * vh, false)->name = "SCORE";
  newLabel(GrpScreen, stageLabel, 83 * vw, 8 * vh, false)->name = "STAGE";
  TxtScore = newLabel(GrpScreen, "0", 17 * vw, 12 * vh, true);
  named(TxtScore, "TxtScore");
  TxtStage = newLabel(GrpScreen, "1", 83 * vw, 12 * vh, true);
  named(TxtStage, "TxtStage");

  // The pause and result windows, hidden.
  createWindows();

  // 3. The big-text group lies above the whole game screen.
  GrpScreenText = newGroup();
  GrpScreenText->isVisible = false;
  named(GrpScreenText, "GrpScreenText");

  // 4. Until the instructions have been gone through once, they come first and start play when
  // closed.
  if (Options.hideInstructions || !showInstructions([this] { start(); })) start();

  // 5. The white cover left by the previous screen fades away.
  fadeOut();

  // 6. Every frame from now until cleanUp.
  updateListener_ = engine->addFrameListener([this](double t) { update(t); });
  keyListener_ = engine->input().addKeyListener([this](const KeyEvent& e) { return onKey(e); });
}

// [SECTION] Start of play

void GameScreen::start() {
  if (!GrpScreen) return;
  showBigText("GET READY");
  playSound("GETREADY");
  playSound("CHEERS");
  fx_frame();
  timer.cancel(startTimer);
  startTimer = timer.performWithDelay(2000, [this] {
    startTimer = {};
    // Touches made during the countdown are dropped.
    keyDown = "";
    gameState = "GAME";
    nextTrack();
    newBrick();
    fx_gridFlash();
  });
}

void GameScreen::setBackground() {
  if (!GrpScrollBG) return;
  DisplayObjectPtr first = GrpScrollBG->childAt(0);
  if (first && first->name == "wellBackground") {
    transition.cancel(first);
    first->removeSelf();
  }
  auto picture = newBox(nullptr, 0, 0, cols * squareW, rows * squareW);
  tileWith(picture, "gfx/bgtile" + std::to_string(bgNum) + ".jpg", 375, 375);
  picture->setStroke(vw, {0, 0, 0, 1});
  picture->name = "wellBackground";
  GrpScrollBG->insert(0, picture);
}

// [SECTION] Tearing down

void GameScreen::tearDown() {
  // Every tween of the game ends now rather than on its next step, at any depth of the tree (a
  // removed group's own tweens would otherwise linger until then).
  if (Engine::current()) {
    for (const GroupPtr& group : {GrpScreen, GrpScreenText, GrpUfo})
      if (group) forEachObject(group, [](const DisplayObjectPtr& o) { transition.cancel(o); });
  }
  // The auto-removal's and the row shift's timers are not tied to the screen: they go next.
  stopLineWork();
  const bool built = GrpScreen || updateListener_ || keyListener_ || Music || startTimer;
  if (!built) return;
  stopMusic();
  timer.cancel(startTimer);
  startTimer = {};

  // 1. The game's mute ends with the game.
  muted = false;
  gameState = "";

  // 2. No more frames or keys.
  if (Engine* engine = Engine::current()) {
    if (updateListener_) engine->removeFrameListener(updateListener_);
    if (keyListener_) engine->input().removeKeyListener(keyListener_);
  }
  updateListener_ = keyListener_ = 0;

  // 3. The toolkit's windows (pause, result, ranking), and what still waits for them.
  if (GUI) GUI->RemoveAllWidgets();
  onRankReply = nullptr;
  timer.cancel(nextTimer);
  nextTimer = {};
  leaving_ = false;

  // 4. The cells, from the last column and row back to the first.
  for (int c = int(Map.size()) - 1; c >= 0; --c) {
    for (int r = int(Map[size_t(c)].size()) - 1; r >= 0; --r) Map[size_t(c)][size_t(r)]->removeSelf();
  }
  Map.clear();

  // 5. The touch area and its handler.
  if (TouchArea) {
    TouchArea->setTouchListener(nullptr);
    TouchArea->removeSelf();
  }
  TouchArea.reset();

  // 6. The control buttons, last to first.
  for (auto it = Buttons.rbegin(); it != Buttons.rend(); ++it) {
    if (!it->image) continue;
    transition.cancel(it->image);
    it->image->setTouchListener(nullptr);
    it->image->removeSelf();
  }
  Buttons.clear();

  // 7. The spiral and the handles that need no removal of their own.
  if (Spiral) Spiral->removeSelf();
  Spiral.reset();
  ButMute.reset();
  Brick.reset();
  SprPauseOverlay.reset();
  TxtScore.reset();
  TxtStage.reset();

  // 8. The groups with their contents, the game screen last.
  for (GroupPtr* group : {&Grid, &GrpCorners, &GrpScreenText, &GrpFrameFX, &GrpBackFX, &GrpScrollBG, &GrpGhost,
                          &GrpPreview, &GrpSquares, &ScoreDial.group, &StageDial.group, &SprRemovedLines,
                          &GrpScreen}) {
    delGroup(*group);
    group->reset();
  }
  ScoreDial.segments.clear();
  ScoreDial.glows.clear();
  StageDial.segments.clear();
  StageDial.glows.clear();
  SmokeLayer.reset();
  SprGridFlash.reset();
  touchActive = false;
  keyDown = "";
}

void GameScreen::cleanUp(bool restart) {
  tearDown();
  if (restart) {
    create();
    return;
  }
  // The full-screen ad comes between the game and the title: the title opens when it ends, or at
  // once when none is shown.
  auto toTitle = [] {
    if (Ad) Ad->onInterstitialClose = nullptr;
    openScreen(kTitleScreen);
  };
  if (!Ad) return toTitle();
  Ad->onInterstitialClose = toTitle;
  if (!Ad->showInterstitialAd()) toTitle();
}

}  // namespace kx
