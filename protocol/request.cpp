/*
 * Writes the four request records as form bodies and reads them back under checks. parseRequest
 * collects the fields in a map, hands it to one FieldReader and lets the action decide which
 * fields are read. The reader remembers its first failure and the names it was asked for, so on
 * success error() has to come after the last read, or fields still to be read would count as
 * foreign. A record filled along the way is returned only when error() is empty.
 */
#include "protocol/request.h"

#include <algorithm>
#include <map>
#include <vector>

#include "protocol/actions.h"
#include "protocol/form.h"
#include "protocol/score_rules.h"
#include "protocol/whole_number.h"

namespace kx {

namespace {

using Fields = std::map<std::string, std::string, std::less<>>;

// A field name as a reason may quote it: the sender chose it, so only a short printable one is shown.
std::string shownName(const std::string& name) {
  // Bytes of multi-byte UTF-8 characters fail this range whether char is signed or not.
  const bool plain = name.size() <= 20 && std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127; });
  return plain ? name : "a field with an unprintable or long name";
}

// The reason a field fails, or empty. Each request reads its fields through one of these, which
// remembers the first failure and which fields were read.
class FieldReader {
 public:
  explicit FieldReader(Fields fields) : fields_(std::move(fields)) {}

  // Notes the name as read even when the field is missing. The pointer leads into fields_, which
  // no method changes, so it holds as long as the reader does.
  const std::string* text(std::string_view name) {
    read_.push_back(std::string(name));
    const auto it = fields_.find(name);
    if (it == fields_.end()) fail(std::string(name) + ": missing");
    return it == fields_.end() ? nullptr : &it->second;
  }

  // Returns min after a failure so that the caller can carry on; the value means nothing once
  // failed() is true. parseWholeNumber checks only the upper end, hence the separate test: a stage
  // of "0" parses but lies below 1.
  std::int64_t number(std::string_view name, std::int64_t min, std::int64_t max) {
    const std::string* t = text(name);
    if (!t) return min;
    const auto n = parseWholeNumber(*t, max);
    if (!n || *n < min) {
      fail(std::string(name) + ": a whole number from " + std::to_string(min) + " to " + std::to_string(max));
      return min;
    }
    return *n;
  }

  bool failed() const { return !error_.empty(); }

  void fail(std::string reason) {
    // Later failures are dropped, so the order of the reads decides which reason the sender sees.
    if (error_.empty()) error_ = std::move(reason);
  }

  // The first failure, or the first field the request does not carry.
  std::string error() const {
    if (!error_.empty()) return error_;
    // The map is sorted by name, so of several foreign fields the first in byte order is reported.
    for (const auto& [name, value] : fields_) {
      if (std::find(read_.begin(), read_.end(), name) == read_.end()) return shownName(name) + ": not a field of this action";
    }
    return {};
  }

 private:
  Fields fields_;
  std::vector<std::string> read_;
  std::string error_;
};

bool isLanguage(const std::string& t) {
  return t.size() == 2 && std::all_of(t.begin(), t.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// "v" and dotted numbers, as short as a version text is.
bool isVersion(const std::string& t) {
  if (t.size() < 2 || t.size() > 16 || t[0] != 'v') return false;
  // True while the last character was a digit, so a dot needs a digit before it and the text has
  // to end in one: "v1.0" passes, "v.1", "v1..0" and "v1." do not.
  bool digitBefore = false;
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digitBefore = true;
    } else if (t[i] == '.' && digitBefore) {
      digitBefore = false;
    } else {
      return false;
    }
  }
  return digitBefore;
}

bool isName(const std::string& t) {
  // Refuses a name such as "----", whose length and characters are allowed. Characters outside the
  // permitted set count as shown here and fail the last test instead.
  const bool shown = std::any_of(t.begin(), t.end(), [](char c) { return c != ' ' && c != '-' && c != '_'; });
  return t.size() >= kMinNameLength && t.size() <= kMaxNameLength && shown &&
         t.find_first_not_of(kNameCharacters) == std::string::npos;
}

Request readNews(FieldReader& r) {
  NewsRequest q;
  if (const auto* lang = r.text("lang")) {
    if (!isLanguage(*lang)) r.fail("lang: two small letters");
    // Stored even when the check failed, since parseRequest then drops the whole record.
    q.lang = *lang;
  }
  if (const auto* version = r.text("version")) {
    if (!isVersion(*version)) r.fail("version: \"v\" and dotted numbers");
    q.version = *version;
  }
  return q;
}

Request readSubmission(FieldReader& r) {
  Submission s;
  s.ts = r.number("ts", 0, kMaxTimestamp);
  s.score = r.number("score", 0, maxScore());
  s.difficulty = r.number("difficulty", kMinDifficulty, kMaxDifficulty);
  // A loose cap, 15 * 86401 = 1296015; scoreRuleViolation below compares the stage with the lines
  // exactly.
  s.stage = r.number("stage", 1, maxLines(kMaxDurationSeconds));
  if (const auto* name = r.text("name")) {
    if (!isName(*name)) r.fail("name: 4 to 10 letters, digits, \"-\", \"_\" or spaces, not only signs");
    s.name = *name;
  }
  if (const auto* data = r.text("data")) {
    const auto stats = parseStatistics(*data);
    if (!stats) r.fail("data: seven values \"MM:SS|lines|doubles|triples|quadruples|lines per minute|bonuses\"");
    if (stats) s.stats = *stats;
  }
  // After a failure the record holds fallback or default values, so the rules would judge numbers
  // nobody sent.
  if (!r.failed()) {
    const std::string violation = scoreRuleViolation(s.stats, s.stage, s.difficulty, s.score);
    if (!violation.empty()) r.fail(violation);
  }
  return s;
}

}  // namespace

std::string_view actionOf(const Request& request) {
  // One overload for each alternative of Request: a new alternative without one does not compile,
  // whereas the chain in requestBody would accept it silently and send only its action.
  struct {
    std::string_view operator()(const NewsRequest&) const { return action::getnews; }
    std::string_view operator()(const RankRequest&) const { return action::getrank; }
    std::string_view operator()(const Submission&) const { return action::add; }
    std::string_view operator()(const BestPlayersRequest&) const { return action::getbestplayers; }
  } visitor;
  return std::visit(visitor, request);
}

std::string requestBody(const Request& request) {
  // A BestPlayersRequest matches no branch below and sends the action alone.
  std::vector<FormField> fields = {{"action", std::string(actionOf(request))}};
  if (const auto* q = std::get_if<NewsRequest>(&request)) {
    fields.insert(fields.end(), {{"lang", q->lang}, {"version", q->version}});
  } else if (const auto* q = std::get_if<RankRequest>(&request)) {
    fields.push_back({"score", wholeNumberText(q->score)});
  } else if (const auto* s = std::get_if<Submission>(&request)) {
    fields.insert(fields.end(), {{"ts", wholeNumberText(s->ts)},
                                 {"score", wholeNumberText(s->score)},
                                 {"stage", wholeNumberText(s->stage)},
                                 {"difficulty", wholeNumberText(s->difficulty)},
                                 {"name", s->name},
                                 {"data", formatStatistics(s->stats)}});
  }
  return formBody(fields);
}

RequestCheck parseRequest(std::string_view body) {
  const auto form = parseForm(body);
  if (!form) return {.error = "body: not a form (name=value pairs joined by \"&\", percent-encoded)"};
  Fields fields;
  for (const auto& [name, value] : *form) {
    // emplace keeps the first value and reports false for a repeated name, which refuses the
    // request instead of silently picking one of the two.
    if (!fields.emplace(name, value).second) return {.error = shownName(name) + ": given twice"};
  }
  FieldReader reader(std::move(fields));
  // Reading the action through the reader also marks it as read; otherwise error() would call it
  // foreign.
  const std::string* action = reader.text("action");
  if (!action) return {.error = reader.error()};
  Request request;
  const std::string known = *action;
  if (*action == action::getnews) {
    request = readNews(reader);
  } else if (*action == action::getrank) {
    request = RankRequest{.score = reader.number("score", 0, maxScore())};
  } else if (*action == action::add) {
    request = readSubmission(reader);
  } else if (*action == action::getbestplayers) {
    // Reads nothing more, so a field besides "action" makes error() refuse the request.
    request = BestPlayersRequest{};
  } else {
    // Leaves the action of the result at "-", as the text sent is not one of the four.
    return {.error = "action: one of getnews, getrank, add, getbestplayers"};
  }
  std::string error = reader.error();
  if (!error.empty()) return {.error = std::move(error), .action = known};
  return {.request = std::move(request), .action = known};
}

}  // namespace kx
