#include "protocol/statistics.h"

#include <vector>

#include "protocol/whole_number.h"

namespace kx {

namespace {

// A count in the statistics: far above anything a day of play reaches, small enough that the score
// arithmetic stays well inside 64 bits.
constexpr std::int64_t kMaxCount = 100'000'000;

std::string twoDigits(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Minutes of two digits or more, a colon, seconds of exactly two digits below 60.
std::optional<std::int64_t> parseDuration(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2 || text.size() - colon - 1 != 2) return std::nullopt;
  std::string_view minutes = text.substr(0, colon);
  const std::string_view seconds = text.substr(colon + 1);
  // Minutes below ten carry a leading zero, which the whole-number rule refuses.
  if (minutes.size() == 2 && minutes[0] == '0') minutes.remove_prefix(1);
  const auto m = parseWholeNumber(minutes, kMaxDurationSeconds / 60);
  if (!m || (seconds[0] < '0' || seconds[0] > '5') || (seconds[1] < '0' || seconds[1] > '9')) return std::nullopt;
  const std::int64_t total = *m * 60 + (seconds[0] - '0') * 10 + (seconds[1] - '0');
  if (total > kMaxDurationSeconds) return std::nullopt;
  return total;
}

std::vector<std::string_view> splitAtBars(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t bar = text.find('|');
    parts.push_back(text.substr(0, bar));
    if (bar == std::string_view::npos) return parts;
    text.remove_prefix(bar + 1);
  }
}

}  // namespace

std::string durationText(std::int64_t seconds) {
  return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60);
}

std::string formatStatistics(const Statistics& s) {
  std::string text = durationText(s.durationSeconds);
  for (std::int64_t v : {s.lines, s.doubles, s.triples, s.quadros, s.linesPerMinute, s.timeBonuses}) {
    text += '|';
    text += std::to_string(v);
  }
  return text;
}

std::optional<Statistics> parseStatistics(std::string_view text) {
  const auto parts = splitAtBars(text);
  if (parts.size() != 7) return std::nullopt;
  Statistics s;
  const auto duration = parseDuration(parts[0]);
  if (!duration) return std::nullopt;
  s.durationSeconds = *duration;
  std::int64_t* counts[] = {&s.lines, &s.doubles, &s.triples, &s.quadros, &s.linesPerMinute, &s.timeBonuses};
  for (size_t i = 0; i < 6; ++i) {
    const auto v = parseWholeNumber(parts[i + 1], kMaxCount);
    if (!v) return std::nullopt;
    *counts[i] = *v;
  }
  return s;
}

}  // namespace kx
