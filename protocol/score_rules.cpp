/*
 * Works out from a game's statistics what its stage and score have to be. finalScore serves both
 * scoreRuleViolation, which compares one submitted game with the rules, and maxScore, which builds
 * the best possible game to get a ceiling. The arithmetic is in whole numbers and relies on
 * callers to limit the counts beforehand.
 */
#include "protocol/score_rules.h"

#include <algorithm>
#include <cstdlib>

namespace kx {

namespace {

constexpr std::int64_t kMaxRowsPerSecond = 15;

// With 10 lines, one double and one quadruple, 10 - 2 - 4 = 4 singles remain; a negative result
// means the multiples need more lines than there are.
std::int64_t singles(const Statistics& s) { return s.lines - 2 * s.doubles - 3 * s.triples - 4 * s.quadros; }

std::int64_t clearings(const Statistics& s) { return singles(s) + s.doubles + s.triples + s.quadros; }

// Lines per minute as the game works them out: the line count for a game under a minute, else the
// rate rounded half up.
std::int64_t linesPerMinute(const Statistics& s) {
  if (s.durationSeconds < 60) return s.lines;
  // Adding half the divisor rounds half up: 25 lines in 120 seconds give (3000 + 120) / 240 = 13
  // for a rate of 12.5.
  return (s.lines * 120 + s.durationSeconds) / (2 * s.durationSeconds);
}

}  // namespace

std::int64_t linesPerStage(std::int64_t difficulty) { return difficulty == 1 ? 12 : 15; }

std::int64_t finalScore(const Statistics& s, std::int64_t stage, std::int64_t difficulty) {
  const std::int64_t running = 50 * singles(s) + 200 * s.doubles + 450 * s.triples + 800 * s.quadros;
  const std::int64_t additions = 50 * s.lines + 50 * s.doubles + 100 * s.triples + 200 * s.quadros +
                                 50 * s.linesPerMinute + 100 * s.timeBonuses + 1000 * (stage - 1) +
                                 5000 * (difficulty - 1);
  return running + additions;
}

std::int64_t maxLines(std::int64_t durationSeconds) { return kMaxRowsPerSecond * (durationSeconds + 1); }

std::int64_t maxScore() {
  // Rounded down to a multiple of four so that quadruples use up every line: 1296015 becomes
  // 1296012, or 324003 quadruples.
  Statistics s{.durationSeconds = kMaxDurationSeconds, .lines = maxLines(kMaxDurationSeconds) / 4 * 4};
  s.quadros = s.lines / 4;
  s.timeBonuses = s.quadros - 1;
  // The extra 1 is the tolerance that scoreRuleViolation grants.
  s.linesPerMinute = linesPerMinute(s) + 1;
  std::int64_t best = 0;
  // Difficulty 1 needs only 12 lines a stage, so its stage bonuses can outweigh the higher
  // difficulty bonus; hence each level is tried.
  for (std::int64_t d = kMinDifficulty; d <= kMaxDifficulty; ++d) {
    best = std::max(best, finalScore(s, 1 + s.lines / linesPerStage(d), d));
  }
  return best;
}

std::string scoreRuleViolation(const Statistics& s, std::int64_t stage, std::int64_t difficulty,
                               std::int64_t score) {
  if (s.lines > maxLines(s.durationSeconds)) return "more lines than the game's length allows";
  if (singles(s) < 0) return "more multiple removals than lines";
  // The max keeps the limit at 0 for a game without clearings, which would otherwise fail with no
  // bonuses at all.
  if (s.timeBonuses > std::max<std::int64_t>(clearings(s) - 1, 0)) return "more time bonuses than clearings";
  // The game rounds the rate in floating point; a half may land on either side.
  if (std::abs(s.linesPerMinute - linesPerMinute(s)) > 1) return "lines per minute do not match lines and duration";
  // 30 lines at difficulty 1 give stage 1 + 30 / 12 = 3.
  if (stage != 1 + s.lines / linesPerStage(difficulty)) return "stage does not match the lines";
  if (score != finalScore(s, stage, difficulty)) return "score does not match the statistics";
  return {};
}

}  // namespace kx
