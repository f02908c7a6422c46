/*
 * Checks that requestBody and parseRequest agree on every kind of request used here, and that
 * parseRequest turns down bad bodies with a reason. A good body gives a request and an empty
 * error; a bad one gives no request and a text that starts with what is at fault. The add cases
 * build on one game whose numbers fit together, so that a test can vary the name or the field
 * order alone.
 */
#include "protocol/request.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// The score has to follow from the other numbers, because parseRequest also refuses a submission
// whose score does not match. Change the statistics, stage or difficulty here and 11800 must be
// worked out again.
const Submission kGame{.ts = 1700000000,
                       .score = 11800,
                       .stage = 3,
                       .difficulty = 2,
                       .name = "Ann-O_ 9",
                       .stats = {.durationSeconds = 300, .lines = 30, .doubles = 4, .triples = 1, .linesPerMinute = 6, .timeBonuses = 5}};

// The fields of kGame without action and name, which each test adds itself. Decoded, data reads
// 05:00|30|4|1|0|6|5: 300 seconds as minutes and seconds, and a 0 for the quadros that kGame
// leaves unset.
const std::string kGameFields = "ts=1700000000&score=11800&stage=3&difficulty=2&data=05%3A00%7C30%7C4%7C1%7C0%7C6%7C5";

TEST(Request, BodiesRoundTrip) {
  const Request requests[] = {NewsRequest{"de", "v1.0.0"}, RankRequest{1}, RankRequest{0}, kGame, BestPlayersRequest{}};
  for (const auto& request : requests) {
    const auto check = parseRequest(requestBody(request));
    EXPECT_EQ(check.error, "") << requestBody(request);
    EXPECT_EQ(check.request, request) << requestBody(request);
  }
}

TEST(Request, FieldOrderDoesNotMatter) {
  const auto check = parseRequest("name=Ann-O_+9&" + kGameFields + "&action=add");
  EXPECT_EQ(check.request, Request{kGame}) << check.error;
}

TEST(Request, NamesAreTakenLiterally) {
  // "DROP TABLE" has exactly the ten characters allowed and "x_-9" the four required. "-- a"
  // passes because of its letter, while "--__" is refused in the table below.
  for (const char* name : {"DROP TABLE", "1 OR 1 1", "x_-9", "-- a"}) {
    Submission s = kGame;
    s.name = name;
    EXPECT_EQ(parseRequest(requestBody(s)).request, Request{s}) << name;
  }
}

TEST(Request, BadInputGetsAReason) {
  const struct {
    std::string body;
    // Only the start of a reason is compared, so its later wording is free to change. 999999999999
    // is all digits and still gets the whole number reason, so size counts as well as form.
    std::string reasonStart;
  } cases[] = {
      {"", "action: missing"},
      {"score=5", "action: missing"},
      {"action=drop", "action: one of"},
      {"action=getrank&action=getrank&score=5", "action: given twice"},
      {"action", "body: not a form"},
      {"action=getrank&score=%zz", "body: not a form"},
      {"action=getrank", "score: missing"},
      {"action=getrank&score=-5", "score: a whole number"},
      {"action=getrank&score=5.0", "score: a whole number"},
      {"action=getrank&score=", "score: a whole number"},
      {"action=getrank&score=999999999999", "score: a whole number"},
      {"action=getrank&score=5&name=abcd", "name: not a field of this action"},
      {"action=getrank&score=5&%0A=1", "a field with an unprintable or long name: not a field"},
      {"action=getbestplayers&limit=1000", "limit: not a field of this action"},
      {"action=getnews&lang=en", "version: missing"},
      {"action=getnews&lang=EN&version=v1.0.0", "lang: two small letters"},
      {"action=getnews&lang=en&version=1.0", "version: "},
      {"action=getnews&lang=en&version=v1..0", "version: "},
      {"action=add&name=abcd", "ts: missing"},
      {"action=add&name=abc&" + kGameFields, "name: 4 to 10"},
      {"action=add&name=abcdefghijk&" + kGameFields, "name: 4 to 10"},
      {"action=add&name=ab%27cd&" + kGameFields, "name: 4 to 10"},
      {"action=add&name=ab%C3%A4cd&" + kGameFields, "name: 4 to 10"},
      {"action=add&name=++++&" + kGameFields, "name: 4 to 10"},
      {"action=add&name=--__&" + kGameFields, "name: 4 to 10"},
      {"action=add&name=abcd&difficulty=5&ts=1&score=0&stage=1&data=00%3A00%7C0%7C0%7C0%7C0%7C0%7C0", "difficulty: "},
      {"action=add&name=abcd&difficulty=1&ts=1&score=0&stage=0&data=00%3A00%7C0%7C0%7C0%7C0%7C0%7C0", "stage: "},
      {"action=add&name=abcd&difficulty=1&ts=x&score=0&stage=1&data=00%3A00%7C0%7C0%7C0%7C0%7C0%7C0", "ts: "},
      {"action=add&name=abcd&difficulty=1&ts=1&score=0&stage=1&data=00%3A00%7C0%7C0%7C0%7C0%7C0", "data: seven values"},
      {"action=add&name=abcd&difficulty=1&ts=1&score=50&stage=1&data=00%3A00%7C0%7C0%7C0%7C0%7C0%7C0", "score does not match"},
  };
  for (const auto& c : cases) {
    const auto check = parseRequest(c.body);
    EXPECT_FALSE(check.request) << c.body;
    EXPECT_EQ(check.error.substr(0, c.reasonStart.size()), c.reasonStart) << c.body << " -> " << check.error;
    // A reason stays on one line even when the body names a field "%0A", which decodes to a line
    // break; that name is described, not quoted.
    EXPECT_EQ(check.error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace kx
