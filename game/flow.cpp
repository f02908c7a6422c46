// Pause and resume, and the end of a game.
#include <memory>
#include <string>

#include "core/globals.h"
#include "core/helpers.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "game/game.h"

namespace kx {

namespace {

constexpr int kUfoChannel = 2;
constexpr double kOverlayFadeMs = 1000;
constexpr double kOverlayAlpha = 0.25;
// The interim end of a game: how long the final well stays before the way back to the title.
constexpr double kBackToTitleMs = 5000;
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
    // The banner ad at the bottom comes with the ads issue.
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
    // Until the toolkit's pause window exists (the windows issue replaces this), a tap on the
    // overlay resumes.
    auto began = std::make_shared<bool>(false);
    SprPauseOverlay->setTouchListener([this, began](const TouchEvent& e) {
      Engine* eng = Engine::current();
      if (e.phase == TouchPhase::began) {
        *began = true;
        if (eng && e.target) eng->input().setFocus(e.target->shared_from_this(), e.id);
      } else if (e.phase == TouchPhase::ended && *began && paused) {
        if (eng) eng->input().releaseFocus(e.id);
        togglePause();
      }
      return true;
    });
    // WIN_PAUSE slides in here with the windows issue.
    return;
  }

  // The ad banner is hidden here with the ads issue.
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
  // WIN_PAUSE slides out here with the windows issue.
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
  score = bonus.finalScore;

  // Until the result and ranking windows exist (the game-over windows issue replaces all of what
  // follows), the console shows the result and the title comes back by itself.
  static const char* const kRows[] = {"LINE COUNT",       "DOUBLES",      "TRIPLES",     "ULTRAS",
                                      "LINES PER MINUTE", "TIME BONUSES", "STAGE BONUS", "DIFFICULTY BONUS"};
  print("GAME OVER: stage " + std::to_string(level) + ", score " + std::to_string(running) + ", duration " +
        toMinSec(bonus.durationSeconds) + ", lines / min " + std::to_string(bonus.linesPerMin));
  for (size_t i = 0; i < bonus.additions.size(); ++i)
    print(std::string("  ") + kRows[i] + ": +" + std::to_string(bonus.additions[i]));
  print("TOTAL SCORE: " + std::to_string(score));

  // Tied to the game screen: a screen torn down sooner takes the timer with it.
  timer.performWithDelay(
      kBackToTitleMs,
      [this] {
        fadeIn(750, [this] {
          if (gameState == "GAMEOVER") cleanUp(false);
        });
      },
      1, GrpScreen);
}

}  // namespace kx
