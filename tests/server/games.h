// Submissions of games whose numbers fit together, for the server's tests.
#pragma once

#include <string>

#include "protocol/request.h"
#include "protocol/score_rules.h"

namespace kx::test {

// A game of `lines` single rows in ten minutes at a difficulty; its stage and score follow.
inline Submission game(const std::string& name, std::int64_t ts, std::int64_t lines, std::int64_t difficulty = 1) {
  Submission s{.ts = ts, .difficulty = difficulty, .name = name};
  s.stats = {.durationSeconds = 600, .lines = lines, .linesPerMinute = (lines * 120 + 600) / 1200};
  s.stage = 1 + lines / linesPerStage(difficulty);
  s.score = finalScore(s.stats, s.stage, difficulty);
  return s;
}

}  // namespace kx::test
