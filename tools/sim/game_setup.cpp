/*
 * Edits a running game in place for script steps. One entry point checks that a game is being
 * played, then hands the arguments to a handler for a well row, the falling brick or a single
 * number. Handlers parse and check their arguments before changing the shared Game, and those
 * touching the well work between its lift() and draw().
 */
#include "tools/sim/game_setup.h"

#include "core/globals.h"
#include "engine/engine.h"
#include "game/game.h"

namespace kx::sim {

namespace {

// Far enough past the well for any pivot offset, small enough for int arithmetic.
constexpr long long kPlaceLimit = 1000;

bool setRow(Args& in) {
  long long row = 0;
  std::string pattern;
  if (!in.integer(row, "ROW", 0, rows - 1) || !in.word(pattern, "PATTERN") || !in.finish()) return false;
  if (int(pattern.size()) != cols || pattern.find_first_not_of(".#") != std::string::npos)
    return in.fail("the row needs " + std::to_string(cols) + " characters of . and #, not \"" + pattern +
                   "\"");
  // The falling brick stays where it is, drawn over the new row.
  Game->lift();
  for (int c = 0; c < cols; ++c) {
    CellSprite& cell = *Game->Map[size_t(c)][size_t(row)];
    cell.filled = cell.isVisible = pattern[size_t(c)] == '#';
    // The colour follows column plus row, so filled cells on the same diagonal match: column 2 of
    // row 5 and column 3 of row 4 both use index 7 modulo the palette size.
    if (cell.filled) cell.setColor(brickColors[size_t(c + row) % brickColors.size()]);
  }
  Game->draw();
  return true;
}

bool setBrick(Args& in) {
  long long type = 0, c = 0, r = 0;
  if (!in.integer(type, "TYPE", 1, kPlaceLimit)) return false;
  const bool placed = in.more();
  if (placed &&
      (!in.integer(c, "COL", -kPlaceLimit, kPlaceLimit) || !in.integer(r, "ROW", -kPlaceLimit, kPlaceLimit)))
    return false;
  if (!in.finish()) return false;
  BrickRecord brick = getBrickData(int(type));
  if (brick.pieces == 0) return in.fail("no catalogue entry " + std::to_string(type));
  brick.c = Game->Brick ? Game->Brick->c : cols / 2 - 1;
  brick.r = Game->Brick ? Game->Brick->r : 1;
  if (placed) {
    // rot counts from 1. Subtracting the pivot's offset puts that piece on the requested cell:
    // with an offset of 1, COL 5 gives c = 4.
    const size_t pivot = size_t(brick.rot - 1);
    brick.c = int(c) - brick.cs[pivot];
    brick.r = int(r) - brick.rs[pivot];
  }
  Game->lift();
  if (Game->isBlocked(brick.c, brick.r, brick.cs, brick.rs)) {
    // Game->Brick is still the old brick here, so this redraws it after the lift.
    Game->draw();
    return in.fail("it does not fit there");
  }
  Game->Brick = brick;
  Game->draw();
  return true;
}

bool setField(Args& in) {
  std::string field;
  if (!in.word(field, "FIELD")) return false;
  long long whole = 0;
  double ms = 0;
  if (field == "level" || field == "lines" || field == "score") {
    const long long hi = field == "level" ? 999 : field == "lines" ? 9999 : 999'999'999'999LL;
    if (!in.integer(whole, "VALUE", field == "level" ? 1 : 0, hi) || !in.finish()) return false;
  } else if (field == "fallInterval" || field == "lastLineTime") {
    if (!in.number(ms, "VALUE", 0, 1e15) || !in.finish()) return false;
  } else {
    return in.fail("unknown field \"" + field + "\" (level, lines, score, fallInterval, lastLineTime)");
  }
  // lastLineTime is stored as a clock time: at now = 5000, a VALUE of 1200 stores 3800.
  if (field == "level")
    Game->level = int(whole);
  else if (field == "lines")
    Game->lines = int(whole);
  else if (field == "score")
    Game->score = whole;
  else if (field == "fallInterval")
    Game->currMoveDownInterval = ms;
  else
    Game->lastLineTime = Engine::current()->now() - ms;
  return true;
}

}  // namespace

// The handlers use Game unchecked and rely on this guard. Any cmd other than well or brick is read
// as game-set.
bool runGameSetupStep(const std::string& cmd, Args& args) {
  if (!Game || Game->Map.empty() || Game->gameState != "GAME") return args.fail("no game is being played");
  if (cmd == "well") return setRow(args);
  if (cmd == "brick") return setBrick(args);
  return setField(args);
}

}  // namespace kx::sim
