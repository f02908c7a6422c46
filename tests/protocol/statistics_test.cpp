#include "protocol/statistics.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(Statistics, FormatsAndReadsBack) {
  const struct {
    Statistics stats;
    std::string text;
  } cases[] = {
      {{}, "00:00|0|0|0|0|0|0"},
      {{.durationSeconds = 75, .lines = 30, .doubles = 4, .triples = 1, .linesPerMinute = 6, .timeBonuses = 5},
       "01:15|30|4|1|0|6|5"},
      {{.durationSeconds = 6000, .lines = 1200, .quadros = 300, .linesPerMinute = 12}, "100:00|1200|0|0|300|12|0"},
      {{.durationSeconds = kMaxDurationSeconds}, "1440:00|0|0|0|0|0|0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatStatistics(c.stats), c.text);
    EXPECT_EQ(parseStatistics(c.text), c.stats) << c.text;
  }
}

TEST(Statistics, RefusesOtherForms) {
  for (const char* text : {
           "",                       // nothing
           "01:15|30|4|1|0|6",       // six values
           "01:15|30|4|1|0|6|5|1",   // eight values
           "1:15|30|4|1|0|6|5",      // one-digit minutes
           "01:5|30|4|1|0|6|5",      // one-digit seconds
           "01:60|30|4|1|0|6|5",     // seconds past 59
           "0115|30|4|1|0|6|5",      // no colon
           "001:15|30|4|1|0|6|5",    // a leading zero on three digits
           "1440:01|0|0|0|0|0|0",    // longer than a day
           "01:15|-3|4|1|0|6|5",     // a sign
           "01:15|030|4|1|0|6|5",    // a leading zero
           "01:15|3.0|4|1|0|6|5",    // a fraction
           "01:15||4|1|0|6|5",       // an empty value
           "01:15|30|4|1|0|6|5 ",    // a trailing blank
           "01:15|999999999999|0|0|0|0|0",  // a count no game holds
       }) {
    EXPECT_EQ(parseStatistics(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace kx
