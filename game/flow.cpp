// Pause and resume, and the end of a game.
#include <memory>
#include <string>

#include "core/ads.h"
#include "core/globals.h"
#include "core/network.h"
#include "core/texts.h"
#include "core/windows.h"
#include "core/helpers.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "game/game.h"
#include "toolkit/toolkit.h"
#include "toolkit/window.h"

namespace kx {

namespace {

constexpr int kUfoChannel = 2;
constexpr double kOverlayFadeMs = 1000;
constexpr double kOverlayAlpha = 0.25;
const char* const kPauseStripes = "PauseStripes";

bool ufoOnScreen(const GameScreen& game) { return game.GrpUfo && !game.GrpUfo->removed(); }

// A full-screen layer of the pause overlay, additive, fading in. Rows may close (and the screen
// shake) while the game is paused, so it reaches past the edges as the backdrop does.
ShapePtr overlayLayer(const GroupPtr& parent, Fill fill) {
  const double reach = GameScreen::shakeReach();
  auto layer = newRect(parent, -reach, -reach, deviceW + 2 * reach, deviceH + 2 * reach);
  layer->anchorX = layer->anchorY = 0;
  layer->setFill(std::move(fill));
  layer->blendMode = BlendMode::add;
  layer->alpha = 0;
  transition.to(layer, {.time = kOverlayFadeMs, .alpha = kOverlayAlpha});
  return layer;
}

}  // namespace

void GameScreen::togglePause(bool force) {
  Engine* engine = Engine::current();
  if (!engine || !GrpScreen) return;
  const double now = engine->now();
  const bool wasPaused = paused;
  paused = force ? true : !paused;
  // A forced pause of a paused game changes nothing.
  if (paused == wasPaused) return;

  if (paused) {
    if (Ad) Ad->showBannerAd("bottom");
    pauseStart = now;
    if (ufoOnScreen(*this)) engine->audio().stop(kUfoChannel);
    stopMusic();
    playSound("PAUSE");

    // Over the whole game screen, taking every touch so nothing below it can be touched.
    SprPauseOverlay = overlayLayer(GrpScreen, GradientFill{{1, 0.75f, 0.5f, 1}, {0.5f, 0.25f, 0, 1}, "down"});
    SprPauseOverlay->setTint({1, 0.5f, 0, 1});
    SprPauseOverlay->name = "SprPauseOverlay";
    StripeFill stripes;
    stripes.angle = 45;
    stripes.color = {1, 0.5f, 0, 1};
    for (double& p : stripes.periods) p = 4;
    overlayLayer(GrpScreen, stripes)->name = kPauseStripes;
    SprPauseOverlay->setTouchListener([](const TouchEvent&) { return true; });
    if (auto win = appWindow("WIN_PAUSE")) {
      win->toFront();
      win->layout(true);
      win->slideIn("right");
    }
    return;
  }

  if (Ad) Ad->hideBannerAd();
  // The fall, the bonus window and the game's duration carry on where they stopped.
  const double d = now - pauseStart;
  lastLineTime += d;
  lastMoveDown += d;
  gameStart += d;
  // The UFO's loop, once stopped by a pause, stays silent until the UFO leaves.
  nextTrack(true);
  playSound("RESUME");
  if (SprPauseOverlay) {
    transition.cancel(SprPauseOverlay);
    SprPauseOverlay->setTouchListener(nullptr);
    SprPauseOverlay->removeSelf();
  }
  SprPauseOverlay.reset();
  for (size_t i = GrpScreen->numChildren(); i-- > 0;) {
    DisplayObjectPtr child = GrpScreen->childAt(i);
    if (child && child->name == kPauseStripes) {
      transition.cancel(child);
      child->removeSelf();
    }
  }
  if (auto w = appWindow("WIN_PAUSE")) w->slideOut("left");
  fx_gridFlash();
}

void GameScreen::gameOver() {
  Engine* engine = Engine::current();
  if (!engine || !GrpScreen || gameState == "GAMEOVER") return;
  const double now = engine->now();
  stopMusic();
  playSound("GAMEOVER");
  gameState = "GAMEOVER";
  showBigText("GAME OVER");
  if (showGhost && GrpGhost) GrpGhost->isVisible = false;
  // The final well has no gaps; after that nothing may change it.
  shiftNow();
  stopLineWork();

  const EndBonus bonus = computeEndBonus(now);
  const long long running = score;
  lastScoreDisplay = now + 2000;
  scores.clear();
  scoreAdds.clear();
  for (const ResultRow& row : resultRows(level, running, bonus, linesTotal, doublesTotal, triplesTotal, quadrosTotal,
                                         bonusTotal, Options.difficulty)) {
    scores.push_back(row.text);
    scoreAdds.push_back(row.add);
  }
  currScore = 1;
  score = bonus.finalScore;
  print("TOTAL SCORE: " + std::to_string(score));

  static const char* const kLabels[] = {"GAME_DURATION", "STAGE_REACHED",    "SCORE",        "LINE_COUNT",
                                        "DOUBLES",       "TRIPLES",          "QUADROS",      "LINES_PER_MINUTE",
                                        "TIME_BONUSES",  "STAGE_BONUS",      "DIFFICULTY_BONUS"};
  std::string labels;
  for (const char* key : kLabels) labels += (labels.empty() ? "" : "|") + (Texts ? (*Texts)[key] : key) + ":";
  gameDuration = bonus.durationSeconds;
  playTime = toMinSec(bonus.durationSeconds);
  linesPerMin = bonus.linesPerMin;
  rank = 0;
  if (GUI) {
    GUI->Set("TXT_BONUSES", "caption", labels);
    GUI->Set("TXT_STATS", "caption", playTime);
    GUI->Set("TXT_TOTALSCORE", "caption", "0");
  }

  if (GUI) GUI->Show("BUT_NEXT", false);
  // Tied to the game screen: a screen torn down sooner takes the timer with it.
  nextTimer = timer.performWithDelay(
      5000,
      [this] {
        if (GUI) GUI->Show("BUT_NEXT", true);
      },
      1, GrpScreen);

  // The rank comes back to this game only: a reply after the game screen is gone finds nobody.
  onRankReply = [this](long long r) {
    if (gameState != "GAMEOVER" || !GrpScreen) return;
    rank = r;
    timer.cancel(nextTimer);
    if (GUI) GUI->Show("BUT_NEXT", true);
  };
  if (isOnline && score > 0) sendData(RankRequest{score});

  if (auto win = appWindow("WIN_GAMEOVER")) {
    win->layout(true);
    win->slideIn("right", 2000);
  }
}

}  // namespace kx
