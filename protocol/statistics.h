// The statistics text of a game: seven values joined by "|" — duration as minutes and seconds (two
// digits at least each, with a colon), total lines, double, triple and quadruple removals, lines per
// minute, time bonuses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

struct Statistics {
  std::int64_t durationSeconds = 0;
  std::int64_t lines = 0;
  std::int64_t doubles = 0;
  std::int64_t triples = 0;
  std::int64_t quadros = 0;
  std::int64_t linesPerMinute = 0;
  std::int64_t timeBonuses = 0;

  bool operator==(const Statistics&) const = default;
};

// The longest game the leaderboard takes: one day of play.
inline constexpr std::int64_t kMaxDurationSeconds = 24 * 60 * 60;

// "MM:SS", minutes with more digits when there are more than 99 of them.
std::string durationText(std::int64_t seconds);

std::string formatStatistics(const Statistics& stats);

// Exactly seven values of the right forms; each count no larger than a day of play could hold.
// Nothing otherwise. Whether the values fit together is the submission's check.
std::optional<Statistics> parseStatistics(std::string_view text);

}  // namespace kx
