// Points for cleared rows, the line bonus window, stage-ups, the bonuses added at the end of a game,
// and the two dials at the top of the screen.
#include <algorithm>
#include <string>

#include "core/globals.h"
#include "core/helpers.h"
#include "core/sounds.h"
#include "core/texts.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/game.h"

namespace kx {

namespace {

// The fall never gets faster than the first interval at or below this.
constexpr double kFastestFallAbove = 250;
constexpr double kFallStep = 150;

Color dimmed(Color c, float factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }

}  // namespace

// [SECTION] Scoring

void GameScreen::scoreClearing(int n) {
  if (n <= 0) return;
  const double now = Engine::current() ? Engine::current()->now() : 0;
  score += 50LL * n * n;
  lines += n;
  linesTotal += n;
  if (n == 2) {
    ++doublesTotal;
  } else if (n == 3) {
    showBigText("TRIPLE!");
    playSound("NICE");
    playSound("CHEERS");
    ++triplesTotal;
  } else if (n >= 4) {
    showBigText("ULTRA!");
    playSound("ULTRA");
    playSound("CHEERS");
    ++quadrosTotal;
  }
  // The window includes its last millisecond; a bonus pays only at the end of the game.
  if (now - lastLineTime <= lineBonusTime) {
    showBigText(Texts ? (*Texts)["TIME_BONUS"] : "BONUS!");
    ++bonusTotal;
  }
  lastLineTime = now;
  if (linesToGet > 0 && lines >= linesToGet) stageUp();
}

void GameScreen::stageUp() {
  playSound("LEVELUP");
  nextTrack();
  // Surplus lines count toward the new stage.
  lines -= linesToGet;
  ++level;
  showBigText((Texts ? (*Texts)["STAGE"] : "STAGE") + std::to_string(level));
  if (currMoveDownInterval > kFastestFallAbove) currMoveDownInterval -= kFallStep;
  bgNum = bgNum % 9 + 1;
  setBackground();
  autoRemoveLines();
}

void GameScreen::updateBonusDial(double now) {
  if (lineBonusTime <= 0) return;
  double p = 1 - (now - lastLineTime) / lineBonusTime;
  // Before the first clearing and once the window has run out.
  if (p < 0) return;
  if (gameState == "GAMEOVER") p = 0;
  const Dial::Change change = ScoreDial.showPercent(p);
  if (!change.changed) return;
  if (change.val > 0 && ScoreDial.group)
    fx_ring(ScoreDial.group->x, ScoreDial.group->y, Dial::rampColors()[size_t(change.val - 1)]);
  if (change.val >= 1 && change.val <= 9) playSound("TICK");
  else if (change.val == 0) playSound("TIME_OUT");
}

GameScreen::EndBonus GameScreen::computeEndBonus(double now) const {
  EndBonus bonus;
  bonus.durationSeconds = int(round((now - gameStart) / 1000));
  bonus.linesPerMin = bonus.durationSeconds < 60
                          ? linesTotal
                          : int(round(double(linesTotal) / bonus.durationSeconds * 60));
  bonus.additions = {linesTotal * 50LL,
                     doublesTotal * 50LL,
                     triplesTotal * 100LL,
                     quadrosTotal * 200LL,
                     bonus.linesPerMin * 50LL,
                     bonusTotal * 100LL,
                     (level - 1) * 1000LL,
                     (Options.difficulty - 1) * 5000LL};
  bonus.finalScore = score;
  for (long long add : bonus.additions) bonus.finalScore += add;
  return bonus;
}

// [SECTION] The dials and the numbers under them

void GameScreen::createBars() {
  if (!ScoreDial.group || !StageDial.group) {
    diag("Game: the dials' groups are missing; no dials made");
    return;
  }
  ScoreDial.createBars();
  StageDial.createBars();
}

void GameScreen::showScores() {
  if (TxtScore) TxtScore->setText(std::to_string(score));
  if (TxtStage) TxtStage->setText(std::to_string(level));
}

const std::array<Color, 10>& Dial::rampColors() {
  static const std::array<Color, 10> ramp{{{1, 0.1f, 0},
                                           {0.9f, 0.2f, 0},
                                           {0.8f, 0.3f, 0},
                                           {0.8f, 0.5f, 0},
                                           {0.9f, 0.8f, 0},
                                           {0.8f, 0.9f, 0},
                                           {0.4f, 0.7f, 0},
                                           {0.3f, 0.8f, 0},
                                           {0.2f, 0.9f, 0},
                                           {0.1f, 1, 0}}};
  return ramp;
}

void Dial::createBars(double start) {
  if (!group) return;
  for (auto* list : {&segments, &glows}) {
    for (auto& image : *list) image->removeSelf();
    list->clear();
  }
  perc = 0;
  const ImageSheet& atlas = atlas1();
  const auto& ramp = rampColors();
  // Segment 1 points straight up; the others follow clockwise.
  for (size_t i = 0; i < ramp.size(); ++i) {
    auto segment = newImageFrame(group, atlas, "circle-segment");
    segment->anchorX = 0.5;
    segment->anchorY = 1;
    if (segment->height() > 0) segment->xScale = segment->yScale = 15 * vw / segment->height();
    segment->rotation = double(i) * 36;
    segment->setTint(ramp[i]);
    segments.push_back(segment);
  }
  for (size_t i = 0; i < ramp.size(); ++i) {
    auto glow = newImageFrame(group, atlas, "flare_circle");
    glow->anchorX = 0.5;
    glow->anchorY = 1;
    if (glow->width() > 0) glow->xScale = 25 * vw / glow->width();
    if (glow->height() > 0) glow->yScale = 25 * vw / glow->height();
    glow->rotation = double(i) * 36;
    glow->alpha = 0.3;
    glow->isVisible = false;
    glow->blendMode = BlendMode::add;
    glow->setTint(ramp[i]);
    glows.push_back(glow);
  }
  showPercent(start);
}

Dial::Change Dial::showPercent(double fraction) {
  const int val = std::clamp(int(round(fraction * 10)), 0, 10);
  Change change{val != perc, val};
  perc = val;
  const auto& ramp = rampColors();
  for (size_t i = 0; i < segments.size() && i < ramp.size(); ++i) {
    const bool lit = int(i) < val;
    segments[i]->alpha = lit ? 1 : 0.75;
    segments[i]->setTint(lit ? ramp[i] : dimmed(ramp[i], 0.4f));
  }
  for (size_t i = 0; i < glows.size(); ++i) glows[i]->isVisible = int(i) < val;
  // The ring on a changed value is the caller's: a dial does not know the game it belongs to.
  return change;
}

}  // namespace kx
