#include "tools/sim/game_setup.h"

#include <cmath>
#include <sstream>

#include "core/globals.h"
#include "engine/engine.h"
#include "game/game.h"

namespace kx::sim {

namespace {

bool setRow(std::istringstream& in, std::string& error) {
  int row = -1;
  std::string pattern;
  if (!(in >> row >> pattern) || row < 0 || row >= rows || int(pattern.size()) != cols ||
      pattern.find_first_not_of(".#") != std::string::npos) {
    error = "well needs a row 0.." + std::to_string(rows - 1) + " and " + std::to_string(cols) +
            " characters of . and #";
    return false;
  }
  // The falling brick stays where it is, drawn over the new row.
  Game->lift();
  for (int c = 0; c < cols; ++c) {
    CellSprite& cell = *Game->Map[size_t(c)][size_t(row)];
    cell.filled = cell.isVisible = pattern[size_t(c)] == '#';
    if (cell.filled) cell.setColor(brickColors[size_t(c + row) % brickColors.size()]);
  }
  Game->draw();
  return true;
}

bool setBrick(std::istringstream& in, std::string& error) {
  int type = 0;
  if (!(in >> type)) {
    error = "brick needs a catalogue number";
    return false;
  }
  BrickRecord brick = getBrickData(type);
  if (brick.pieces == 0) {
    error = "brick: no catalogue entry " + std::to_string(type);
    return false;
  }
  brick.c = Game->Brick ? Game->Brick->c : cols / 2 - 1;
  brick.r = Game->Brick ? Game->Brick->r : 1;
  int c = 0, r = 0;
  if (in >> c >> r) {
    const size_t pivot = size_t(brick.rot - 1);
    brick.c = c - brick.cs[pivot];
    brick.r = r - brick.rs[pivot];
  }
  Game->lift();
  if (Game->isBlocked(brick.c, brick.r, brick.cs, brick.rs)) {
    Game->draw();
    error = "brick: it does not fit there";
    return false;
  }
  Game->Brick = brick;
  Game->draw();
  return true;
}

bool setField(std::istringstream& in, std::string& error) {
  std::string field;
  double value = 0;
  if (!(in >> field >> value) || !std::isfinite(value)) {
    error = "game-set needs a field and a number";
    return false;
  }
  const double now = Engine::current()->now();
  if (field == "level") Game->level = int(value);
  else if (field == "lines") Game->lines = int(value);
  else if (field == "score") Game->score = (long long)value;
  else if (field == "fallInterval") Game->currMoveDownInterval = value;
  else if (field == "lastLineTime") Game->lastLineTime = now - value;
  else {
    error = "game-set: unknown field \"" + field + "\" (level, lines, score, fallInterval, lastLineTime)";
    return false;
  }
  return true;
}

}  // namespace

bool isGameSetupStep(const std::string& cmd) { return cmd == "well" || cmd == "brick" || cmd == "game-set"; }

bool runGameSetupStep(const std::string& cmd, const std::string& args, std::string& error) {
  if (!Game || Game->Map.empty() || Game->gameState != "GAME") {
    error = cmd + ": no game is being played";
    return false;
  }
  std::istringstream in(args);
  if (cmd == "well") return setRow(in, error);
  if (cmd == "brick") return setBrick(in, error);
  return setField(in, error);
}

}  // namespace kx::sim
