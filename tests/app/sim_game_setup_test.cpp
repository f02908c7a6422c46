// The sim's steps that arrange a game: what they change, and that they refuse what they cannot do
// without changing anything.
#include <gtest/gtest.h>

#include <string>

#include "core/globals.h"
#include "game/game.h"
#include "tools/sim/script.h"

namespace kx::sim {
namespace {

bool run(ScriptRunner& sim, const std::string& line, std::string* error = nullptr) {
  std::string e;
  const bool ok = sim.step(line, e);
  if (error) *error = e;
  return ok;
}

// Each wait gives the window or game just asked for time to appear. The huge fallInterval keeps
// the brick from falling by itself, so later position checks see only what the steps did.
void startGame(ScriptRunner& sim) {
  ASSERT_TRUE(run(sim, "wait 4200"));
  // Play starts at once, as after the first game.
  Options.hideInstructions = true;
  for (const char* line : {"tap BUT_NEWGAME", "wait 800", "tap BUT_DIFFISTART", "wait 2900", "game-set fallInterval 1e12"})
    ASSERT_TRUE(run(sim, line)) << line;
  ASSERT_TRUE(Game && Game->gameState == "GAME");
}

TEST(SimGameSetup, RefusedOutsideAGame) {
  ScriptRunner sim;
  std::string error;
  // The row itself is well formed, as the last test shows by using it in a game, so only the lack
  // of a game can refuse it.
  EXPECT_FALSE(run(sim, "well 19 ##########", &error));
  EXPECT_NE(error.find("no game"), std::string::npos) << error;
}

TEST(SimGameSetup, ArrangesRowsBrickAndNumbers) {
  ScriptRunner sim;
  startGame(sim);
  ASSERT_TRUE(run(sim, "well 19 #.#.#.#.#."));
  // A '#' fills a cell and a '.' leaves it empty, so columns 0, 2, 4, 6 and 8 are filled. Map is
  // indexed by column first, then row.
  for (int c = 0; c < cols; ++c) EXPECT_EQ(Game->Map[size_t(c)][19]->filled, c % 2 == 0) << c;
  ASSERT_TRUE(run(sim, "brick 1 5 10"));
  ASSERT_TRUE(Game->Brick);
  EXPECT_EQ(Game->Brick->typ, 1);
  // The requested column is c plus the entry of cs at rot - 1, not c alone: an entry of 1 would
  // mean c is 4.
  EXPECT_EQ(Game->Brick->c + Game->Brick->cs[size_t(Game->Brick->rot - 1)], 5);
  EXPECT_EQ(Game->Brick->r, 10);
  EXPECT_TRUE(Game->Map[5][10]->filled);
  ASSERT_TRUE(run(sim, "game-set level 3"));
  ASSERT_TRUE(run(sim, "game-set lines 7"));
  EXPECT_EQ(Game->level, 3);
  EXPECT_EQ(Game->lines, 7);
}

TEST(SimGameSetup, RefusesWhatItCannotDoAndChangesNothing) {
  ScriptRunner sim;
  startGame(sim);
  ASSERT_TRUE(run(sim, "well 19 ##########"));
  // A copy, so the checks at the end compare with the old position even if a step moves the brick.
  const BrickRecord before = *Game->Brick;
  // Each `says` is only a fragment of the expected message. Row 19 is full by now, so "brick 1 4
  // 19" cannot fit. 1e12 is refused for level, a whole number, though startGame sets fallInterval
  // with it.
  const struct {
    const char* line;
    const char* says;
  } cases[] = {
      {"well 20 ##########", "ROW 20 is out of range"},
      {"well 3x ##########", "not a whole number"},
      {"well 3 #####", "10 characters"},
      {"well 3 ####x#####", "10 characters"},
      {"well 3 ########## #", "unexpected \"#\""},
      {"brick 99", "no catalogue"},
      {"brick", "missing TYPE"},
      {"brick 1x", "not a whole number"},
      {"brick 1 5", "missing ROW"},
      {"brick 1 5 10 2", "unexpected \"2\""},
      {"brick 1 4 19", "does not fit"},
      {"brick 1 -3 5", "does not fit"},
      {"game-set speed 3", "unknown field"},
      {"game-set level", "missing VALUE"},
      {"game-set level 3x", "not a whole number"},
      {"game-set level 0", "out of range"},
      {"game-set level 1e12", "not a whole number"},
      {"game-set score -5", "out of range"},
      {"game-set fallInterval -1", "out of range"},
      {"game-set fallInterval inf", "not a number"},
      {"game-set lines 3 4", "unexpected \"4\""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(run(sim, c.line, &error)) << c.line;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.line << ": " << error;
  }
  ASSERT_TRUE(Game->Brick);
  EXPECT_EQ(Game->Brick->c, before.c);
  EXPECT_EQ(Game->Brick->r, before.r);
  // Row 19 must still be full and row 3, the target of several malformed lines, still empty: a row
  // written in part before its refusal would show here.
  for (int c = 0; c < cols; ++c) EXPECT_TRUE(Game->Map[size_t(c)][19]->filled) << c;
  for (int c = 0; c < cols; ++c) EXPECT_FALSE(Game->Map[size_t(c)][3]->filled) << c;
  EXPECT_EQ(Game->level, 1);
  EXPECT_EQ(Game->score, 0);
  EXPECT_EQ(Game->lines, 0);
}

}  // namespace
}  // namespace kx::sim
