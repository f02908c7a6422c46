// The per-frame step of a game: the well's drifting background, the drop guide's pulse, the spiral,
// the bonus dial, then the one pending control action, the fall by the clock and the danger check.
#include <cmath>
#include <variant>

#include "core/globals.h"
#include "engine/engine.h"
#include "game/game.h"

namespace kx {

namespace {

constexpr double kDangerCheckMs = 2000;
// A settled cell above this row is a danger.
constexpr int kDangerRows = 4;

double wrap01(double v) {
  v = std::fmod(v, 1.0);
  return v < 0 ? v + 1 : v;
}

// Sways a tiled layer sideways to `offsetX` and lets it drift up by `drift` of a repetition.
void scrollLayer(const DisplayObjectPtr& layer, double offsetX, double drift) {
  auto shape = std::dynamic_pointer_cast<Shape>(layer);
  if (!shape) return;
  const auto* fill = std::get_if<TextureFill>(&shape->fill());
  if (!fill) return;
  shape->setFillOffset(wrap01(offsetX), wrap01(fill->offsetY - drift));
}

}  // namespace

void GameScreen::update(double now) {
  if (!GrpScreen) return;

  if (!paused) {
    if (!Options.minFX && GrpScrollBG) {
      const double sway = std::sin(now * (0.0001 + level * 0.00005));
      scrollLayer(GrpScrollBG->childAt(0), sway, 0.005 + level * 0.001);
      if (SmokeLayer) scrollLayer(SmokeLayer, sway * 1.25, 0.0055 + level * 0.001);
    }
    if (showGhost && GrpGhost) GrpGhost->alpha = 0.5 + std::sin(now / 100) * 0.25;
    // Flickers on the odd whole milliseconds of the clock (its readings carry fractions).
    if (SprRemovedLines && !SprRemovedLines->removed())
      SprRemovedLines->isVisible = std::fmod(std::floor(now), 2) == 1;
    if (Spiral) Spiral->rotation += 6;
    updateBonusDial(now);
  }

  if (gameState == "GAME" && !paused) {
    // Only the last action recorded before this frame is carried out.
    const std::string action = keyDown;
    if (action == "down") {
      move(0, 1);
    } else if (action == "drop") {
      drop();
    } else if (action == "left") {
      move(-1, 0);
    } else if (action == "right") {
      move(1, 0);
    } else if (action == "rot") {
      rotate(Options.rotateCW ? 1 : -1);
    } else if (action == "rotOther") {
      rotate(Options.rotateCW ? -1 : 1);
    } else if (action == "pause") {
      togglePause();
    } else if (action == "mute") {
      toggleMute();
    }
    keyDown = "";

    // The rest of this frame runs even when the action just paused the game. At most one timed
    // step per frame: a long frame does not catch up.
    if (now - lastMoveDown > currMoveDownInterval) move(0, 1, true);

    if (now - lastAlarm >= kDangerCheckMs) {
      lastAlarm = now;
      if (getFirstFilledRow() < kDangerRows) {
        fx_frame(Color{1, 0.1f, 0.1f, 1}, "ALARM");
      }
    }
  }

  // The result window's count-up, one row every 750 ms.
  if (gameState == "GAMEOVER") showNextResultRow(now);
}

}  // namespace kx
