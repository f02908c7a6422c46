// What the game's scoring rules allow a submitted game to be. A final score is the running score of
// the clearings plus the end additions, so it follows from the statistics, the stage and the
// difficulty; the server takes only games whose numbers fit together.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/statistics.h"

namespace kx {

inline constexpr std::int64_t kMinDifficulty = 1;
inline constexpr std::int64_t kMaxDifficulty = 4;

// Lines that complete a stage at a difficulty (1 to 4).
std::int64_t linesPerStage(std::int64_t difficulty);

// The final score of a game with these numbers: 50 a single row, 200 a double, 450 a triple, 800 a
// quadruple while playing; then 50 a line, 50 a double, 100 a triple, 200 a quadruple, 50 a line per
// minute, 100 a time bonus, 1000 a stage above the first and 5000 a difficulty above the first.
std::int64_t finalScore(const Statistics& stats, std::int64_t stage, std::int64_t difficulty);

// The most lines a game of this length can clear. One control action a frame at 30 frames a second
// lands at most 30 bricks, 150 cells, 15 rows a second; one second more for the rounding of the
// duration.
std::int64_t maxLines(std::int64_t durationSeconds);

// The highest final score any game can reach: a day of play at the line rate above, every clearing a
// quadruple with a time bonus, at the difficulty whose bonuses pay most.
std::int64_t maxScore();

// Why these numbers cannot come from one game, or empty when they can.
std::string scoreRuleViolation(const Statistics& stats, std::int64_t stage, std::int64_t difficulty,
                               std::int64_t score);

}  // namespace kx
