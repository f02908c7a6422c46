// Complete rows and the delayed shift that closes their gaps, the UFO that clears bottom rows after
// every stage-up, and two small grid queries.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/helpers.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/game.h"

namespace kx {

namespace {

// Channel 2 carries the UFO's hum; start-up keeps channel 1 for the music.
constexpr int kUfoChannel = 2;

void scaleToWidth(const ImagePtr& image, double w) {
  if (image->width() > 0) image->xScale = image->yScale = w / image->width();
}

}  // namespace

// [SECTION] Complete rows

void GameScreen::lineCheck() {
  if (Map.empty()) return;
  // Row numbers are only valid in a well whose earlier gaps have closed.
  shiftNow();
  std::vector<int> removed;
  for (int r = rows - 1; r >= 0; --r) {
    bool complete = true;
    for (int c = 0; c < cols && complete; ++c) complete = Map[size_t(c)][size_t(r)]->filled;
    if (!complete) continue;
    removed.push_back(r);
    // The colours stay in the cells for the bursts.
    for (int c = 0; c < cols; ++c) {
      Map[size_t(c)][size_t(r)]->filled = false;
      Map[size_t(c)][size_t(r)]->isVisible = false;
    }
  }
  if (removed.empty()) return;
  // The shift is set before the scoring: a stage-up calls the UFO, whose steps must wait for it
  // rather than take a bottom row while these rows are still open. Play goes on meanwhile: the
  // removed rows stay empty until the shift.
  scheduleShift(removed, 500);

  fx_frame();
  scoreClearing(int(removed.size()));
  showScores();
  if (linesToGet > 0) {
    const Dial::Change change = StageDial.showPercent(double(lines) / linesToGet);
    if (change.changed && change.val > 0 && StageDial.group)
      fx_ring(StageDial.group->x, StageDial.group->y, Dial::rampColors()[size_t(change.val - 1)]);
  }
  fx_gridFlash();
  playSound("LINEDROP");
  if (Engine::current()->device().randomInt(0, 3) == 3) playSound("CHEERS");
  for (int r : removed) {
    if (removed.size() >= 3) fx_dropLine2(r);
    else fx_dropLine(r, removed.size() == 2);
  }
  fx_showRemovedLines(removed);
}

// [SECTION] The row shift
//
// A shift waits half a second so the player sees the gap, yet the well must end up as if the rows
// had closed at the moment of the clearing. So a pending shift runs early whenever waiting would
// change the game: before the falling brick moves where the two wells differ (placeFree), when a
// brick lands, before the next clearing, and at the end of the game.

void GameScreen::scheduleShift(std::vector<int> removedRows, double delay) {
  shiftNow();
  awaitingLineShift = true;
  pendingShiftRows = std::move(removedRows);
  // The timer belongs to the cells' group, so it can never shift the cells of a torn-down or later game.
  lineShiftTimer = timer.performWithDelay(
      delay, [this] { shiftLines(std::vector<int>(pendingShiftRows)); }, 1, GrpSquares);
}

void GameScreen::shiftNow() {
  if (!awaitingLineShift) return;
  shiftLines(std::vector<int>(pendingShiftRows));
}

void GameScreen::shiftLines(const std::vector<int>& removedRows) {
  if (Engine::current()) timer.cancel(lineShiftTimer);
  lineShiftTimer = {};
  awaitingLineShift = false;
  pendingShiftRows.clear();
  if (Map.empty()) return;
  lift();
  // Topmost row first, so the numbers of the rows below it stay valid.
  for (auto it = removedRows.rbegin(); it != removedRows.rend(); ++it) {
    const int removedRow = *it;
    if (removedRow < 0 || removedRow >= rows) continue;
    for (int y = removedRow; y >= 1; --y) {
      for (int x = 0; x < cols; ++x) {
        CellSprite& to = *Map[size_t(x)][size_t(y)];
        const CellSprite& from = *Map[size_t(x)][size_t(y - 1)];
        to.filled = from.filled;
        to.setColor(from.getColor());
        to.isVisible = from.filled;
      }
    }
    for (int x = 0; x < cols; ++x) {
      Map[size_t(x)][0]->filled = false;
      Map[size_t(x)][0]->isVisible = false;
    }
  }
  // The falling brick keeps its place; only the settled rows move.
  draw();
  fx_shake(GrpScreen);
}

bool GameScreen::blockedOnceClosed(const std::vector<int>& removedRows, int c, int r, const std::vector<int>& cs,
                                   const std::vector<int>& rs) const {
  auto removed = [&](int row) {
    return std::find(removedRows.begin(), removedRows.end(), row) != removedRows.end();
  };
  // Once closed, the rows that stay sit at the bottom in their order: row y then holds what row
  // source[y] holds now, and the rows above the last source are empty.
  std::vector<int> source(size_t(std::max(rows, 0)), -1);
  for (int y = rows - 1, from = rows - 1; y >= 0; --y, --from) {
    while (from >= 0 && removed(from)) --from;
    if (from < 0) break;
    source[size_t(y)] = from;
  }
  const size_t n = std::min(cs.size(), rs.size());
  for (size_t i = 0; i < n; ++i) {
    const int col = c + cs[i], row = r + rs[i];
    if (col < 0 || col >= cols || row < 0 || row >= rows) return true;
    if (size_t(col) >= Map.size()) return true;
    const int from = source[size_t(row)];
    if (from >= 0 && size_t(from) < Map[size_t(col)].size() && Map[size_t(col)][size_t(from)]->filled) return true;
  }
  return false;
}

bool GameScreen::placeFree(int c, int r, const std::vector<int>& cs, const std::vector<int>& rs) {
  const bool blocked = isBlocked(c, r, cs, rs);
  if (!awaitingLineShift || blocked == blockedOnceClosed(pendingShiftRows, c, r, cs, rs)) return !blocked;
  // The shift draws the brick back; the test wants it lifted again.
  shiftNow();
  lift();
  return !isBlocked(c, r, cs, rs);
}

// [SECTION] The UFO's auto-removal

void GameScreen::autoRemoveLines() {
  if (Map.empty() || !GrpSquares) return;
  // One chain of steps at a time: a step called from outside takes over the pending one.
  timer.cancel(autoRemoveTimer);
  auto again = [this](double delay) {
    autoRemoveTimer = timer.performWithDelay(delay, [this] { autoRemoveLines(); }, 1, GrpSquares);
  };

  if (paused) {
    again(500);
    return;
  }
  // It may fly in while rows wait to close (a stage-up always comes with a clearing's pending
  // shift); only its removals wait for the shift.
  if (!GrpUfo) {
    ufoIn();
    again(1000);
    return;
  }
  if (awaitingLineShift) {
    again(500);
    return;
  }
  if (autoRemoveCnt >= linesToRemove) {
    ufoOut();
    fx_frame();
    autoRemoveCnt = 0;
    safetyCheck();
    autoRemoveTimer = {};
    return;
  }

  const int bottom = rows - 1;
  lift();
  int count = 0;
  for (int c = 0; c < cols; ++c) count += Map[size_t(c)][size_t(bottom)]->filled ? 1 : 0;
  // The rows coming down must not land on the falling brick: the step waits until it has moved on.
  if (count > 0 && Brick && blockedOnceClosed({bottom}, Brick->c, Brick->r, Brick->cs, Brick->rs)) {
    draw();
    again(500);
    return;
  }
  // An empty bottom row still uses up one removal.
  ++autoRemoveCnt;
  for (int c = 0; c < cols; ++c) Map[size_t(c)][size_t(bottom)]->filled = false;
  draw();

  if (count > 0) {
    playSound("AUTOREMOVE");
    fx_ufoFire();
    fx_dropLine(bottom, true);
    // The burst takes the row's places off the screen; a falling brick that reaches into the row
    // has just been drawn back and stays seen.
    for (int c = 0; c < cols; ++c) {
      CellSprite& cell = *Map[size_t(c)][size_t(bottom)];
      if (!cell.filled) cell.isVisible = false;
    }
    scheduleShift({bottom}, 250);
  }
  again(500);
}

void GameScreen::ufoIn() {
  Engine* engine = Engine::current();
  if (!engine) return;
  Audio& audio = engine->audio();
  audio.stop(kUfoChannel);
  // Sound effects must not take the hum's channel while it plays.
  audio.reserveChannels(kUfoChannel);
  if (!audio.isLoaded(UfoSound)) UfoSound = audio.loadSound(engine->resourcePath("snd/ufo.ogg"));
  if (!muted && UfoSound) {
    if (audio.play(UfoSound, {.channel = kUfoChannel, .loops = -1, .fadeIn = 500}) != 0)
      audio.setVolume(kUfoChannel, Options.fxVolume);
  }

  if (GrpUfo) delGroup(GrpUfo);
  GrpUfo = newGroup();
  GrpUfo->name = "GrpUfo";
  const double wide = 5 * squareW;

  auto shadow = newImage(GrpUfo, "gfx/ufo.png", squareW, gameY + squareW);
  scaleToWidth(shadow, wide);
  shadow->setTint({0, 0, 0, 1});
  shadow->alpha = 0.25;
  shadow->blendMode = BlendMode::multiply;

  auto flare = newImageFrame(GrpUfo, atlas1(), "flare", 0, gameY);
  scaleToWidth(flare, 7 * squareW);
  flare->alpha = 0.75;
  flare->setTint({0.5f, 1, 0.5f, 1});
  flare->blendMode = BlendMode::add;
  transition.to(flare, {.time = 5000, .iterations = 99, .rotation = 360});

  auto picture = newImage(GrpUfo, "gfx/ufo.png", 0, gameY);
  scaleToWidth(picture, wide);

  GrpUfo->x = -picture->width() * picture->xScale;
  transition.to(GrpUfo, {.time = 1000, .easing = easing::outSine, .x = centerX});
}

void GameScreen::ufoOut() {
  Engine* engine = Engine::current();
  if (!engine) return;
  if (GrpUfo) {
    std::weak_ptr<Group> leaving = GrpUfo;
    transition.cancel(GrpUfo);
    transition.to(GrpUfo, {.time = 1000,
                           .easing = easing::inSine,
                           .x = -GrpUfo->width(),
                           .onComplete = [this, leaving] {
                             auto ufo = leaving.lock();
                             if (!ufo) return;
                             delGroup(ufo);
                             if (GrpUfo == ufo) GrpUfo.reset();
                           }});
  }
  engine->audio().fadeOut(kUfoChannel, 1000);
  engine->audio().reserveChannels(1);
}

void GameScreen::stopLineWork() {
  Engine* engine = Engine::current();
  if (engine) {
    timer.cancel(autoRemoveTimer);
    timer.cancel(lineShiftTimer);
  }
  autoRemoveTimer = lineShiftTimer = {};
  awaitingLineShift = false;
  pendingShiftRows.clear();
  autoRemoveCnt = 0;
  if (!GrpUfo) return;
  if (engine) {
    delGroup(GrpUfo);
    engine->audio().stop(kUfoChannel);
    engine->audio().reserveChannels(1);
  }
  GrpUfo.reset();
}

// [SECTION] Grid queries

void GameScreen::safetyCheck() {
  for (auto& column : Map)
    for (auto& cell : column) cell->isVisible = cell->filled;
}

int GameScreen::getFirstFilledRow() {
  if (Map.empty()) return rows;
  lift();
  int first = rows;
  for (int r = 0; r < rows && first == rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (Map[size_t(c)][size_t(r)]->filled) {
        first = r;
        break;
      }
  draw();
  return first;
}

}  // namespace kx
