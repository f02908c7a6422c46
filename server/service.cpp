/*
 * Turns a form body and a sender's address into an Answer. answerForm parses the body, chooses a
 * handler by the request type and wraps the encoded reply. Submissions pass the rate limit before
 * they are written; rank and best-player requests read the store, and news comes from the
 * configuration. A refusal is 400 for a body that does not parse, 429 for the limit, 500 for an
 * unencodable reply and 503 for the store.
 */
#include "server/service.h"

#include <ctime>

namespace kx::server {

namespace {

Answer refused(int status, std::string reason, std::string action = "-") {
  return {.status = status, .body = std::move(reason), .action = std::move(action)};
}

// A reply the store's own data could not be encoded into is the server's fault, not the sender's.
Answer replied(const std::optional<std::string>& body, std::string_view action) {
  if (!body) return refused(500, "the reply cannot be encoded", std::string(action));
  return {.status = 200, .body = *body, .action = std::string(action)};
}

}  // namespace

std::string utcDateToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

Answer Service::answerForm(const std::string& body, const std::string& address) {
  RequestCheck check = parseRequest(body);
  if (!check.request) return refused(400, std::move(check.error), check.action);
  const Request& request = *check.request;
  const std::string_view action = actionOf(request);
  if (const auto* q = std::get_if<NewsRequest>(&request)) return replied(encodeNewsReply(news_.replyFor(q->lang)), action);
  if (const auto* q = std::get_if<RankRequest>(&request)) return replied(encodeRankReply({store_.rankOf(q->score)}), action);
  if (const auto* s = std::get_if<Submission>(&request)) return answerSubmission(*s, address);
  // Whatever matched no type above is answered as a best-players request, so a new request type
  // needs its own branch before this line.
  const auto entries = store_.best(kBestPlayers);
  if (!entries) return refused(503, "the store cannot be read", std::string(action));
  return replied(encodeBestPlayersReply({*entries}), action);
}

Answer Service::answerSubmission(const Submission& submission, const std::string& address) {
  const std::string action = "add";
  // The limit is asked before the store, so a refused sender causes no write. A wait of 7 gives
  // "retry in 7 s" and retryAfterSeconds 7.
  if (const int wait = addLimit_.take(address, RateLimit::Clock::now()); wait > 0) {
    Answer a = refused(429, "too many submissions from this address: retry in " + std::to_string(wait) + " s", action);
    a.retryAfterSeconds = wait;
    return a;
  }
  switch (store_.add(submission, utcDateToday())) {
    case AddOutcome::stored: return replied(encodeAddReply({.stored = true}), action);
    case AddOutcome::duplicate: return replied(encodeAddReply({.stored = false}), action);
    case AddOutcome::failed: break;
  }
  return refused(503, "the store cannot take the submission now", action);
}

}  // namespace kx::server
