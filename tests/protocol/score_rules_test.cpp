/*
 * Checks the score arithmetic and the plausibility test that goes with it. finalScore works out a
 * score from statistics, stage and difficulty, maxScore bounds it, and scoreRuleViolation returns
 * an empty text when a game's numbers fit together. The worked game runs through all three, so a
 * change to the scoring shows up in several tests at once.
 */
#include "protocol/score_rules.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// Difficulty 2, stage 3, 30 lines in 300 seconds from 19 single rows, 4 doubles and 1 triple, 5 time
// bonuses: 2200 while playing, additions 1500, 200, 100, 0, 300, 500, 2000 and 5000.
const Statistics kWorked{.durationSeconds = 300, .lines = 30, .doubles = 4, .triples = 1, .linesPerMinute = 6, .timeBonuses = 5};

TEST(ScoreRules, FinalScoreFollowsTheScoring) {
  EXPECT_EQ(finalScore(kWorked, 3, 2), 11800);
  EXPECT_EQ(finalScore({}, 1, 1), 0);
  // With nothing cleared at stage 1 only the addition for difficulty is left: 0 at difficulty 1
  // and 15000 at 4, against 5000 at 2 in the worked game.
  EXPECT_EQ(finalScore({}, 1, 4), 15000);
  // Four quadruples at difficulty 1 in a minute and a half: 3200 + 800 + 800 + 11 × 50 + 300 + 1000.
  EXPECT_EQ(finalScore({.durationSeconds = 90, .lines = 16, .quadros = 4, .linesPerMinute = 11, .timeBonuses = 3}, 2, 1),
            6650);
  EXPECT_EQ(linesPerStage(1), 12);
  EXPECT_EQ(linesPerStage(4), 15);
}

TEST(ScoreRules, MaxScoreIsAboveEveryRealGameAndFitsInt32) {
  EXPECT_GT(maxScore(), finalScore(kWorked, 3, 2));
  // The one is 64 bits wide because a 32-bit int cannot hold 2147483648.
  EXPECT_LT(maxScore(), std::int64_t{1} << 31);
  EXPECT_EQ(maxScore(), 529'249'850);  // the figure the protocol notes give
  EXPECT_EQ(maxScore() % 50, 0);
}

TEST(ScoreRules, GamesWhoseNumbersDoNotFitAreRefused) {
  const struct {
    const char* what;
    Statistics stats;
    // A wrong stage comes with the score that stage would give, 11800 + 1000 for stage 4, so the
    // score matches and the stage itself must be refused. The rate has some play: one line in 120
    // seconds is 0.5 a minute and 0 is accepted, but 5 for ten lines in 600 seconds is not.
    std::int64_t stage, difficulty, score;
    bool fits;
  } cases[] = {
      {"the worked game", kWorked, 3, 2, 11800, true},
      {"an empty game", {}, 1, 1, 0, true},
      {"an empty hard game", {}, 1, 4, 15000, true},
      {"a short game counts its lines as the rate", {.durationSeconds = 59, .lines = 4, .linesPerMinute = 4}, 1, 1, 600, true},
      {"the rate rounded the other way", {.durationSeconds = 120, .lines = 1, .linesPerMinute = 0}, 1, 1, 100, true},
      {"score off by 50", kWorked, 3, 2, 11850, false},
      {"stage too high", kWorked, 4, 2, 12800, false},
      {"the same game at difficulty 1", kWorked, 3, 1, 6800, true},
      {"stage of the other difficulty", {.durationSeconds = 300, .lines = 12, .linesPerMinute = 2}, 2, 2, 7300, false},
      {"more doubles than lines allow", {.durationSeconds = 60, .lines = 3, .doubles = 2, .linesPerMinute = 3}, 1, 1, 0, false},
      {"bonus on the first clearing", {.durationSeconds = 30, .lines = 1, .linesPerMinute = 1, .timeBonuses = 1}, 1, 1, 250, false},
      {"rate far from lines and duration", {.durationSeconds = 600, .lines = 10, .linesPerMinute = 5}, 1, 1, 1250, false},
      {"lines faster than the frame rate", {.durationSeconds = 1, .lines = 40, .quadros = 10, .linesPerMinute = 40}, 4, 1, 0, false},
  };
  for (const auto& c : cases) {
    // Only whether there is a reason is compared, not which one; c.what is a label for the failure
    // message.
    EXPECT_EQ(scoreRuleViolation(c.stats, c.stage, c.difficulty, c.score).empty(), c.fits) << c.what;
  }
}

}  // namespace
}  // namespace kx
