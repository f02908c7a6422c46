// What the server answers, apart from HTTP: a form body and the sender's address in, a status and a
// reply out. Checks every request before the store sees it.
#pragma once

#include <chrono>
#include <string>

#include "server/news_config.h"
#include "server/rate_limit.h"
#include "server/store.h"

namespace kx::server {

struct Answer {
  int status = 200;
  std::string body;              // an encoded reply, or one line saying why the request was refused
  std::string action = "-";      // the request's action once it is known to be one of the four
  int retryAfterSeconds = 0;     // for 429
};

class Service {
 public:
  Service(Store& store, NewsConfig news, RateLimit& addLimit) : store_(store), news_(std::move(news)), addLimit_(addLimit) {}

  Answer answerForm(const std::string& body, const std::string& address);

  bool healthy() { return store_.healthy(); }

 private:
  Answer answerSubmission(const Submission& submission, const std::string& address);

  Store& store_;
  const NewsConfig news_;
  RateLimit& addLimit_;
};

// How many entries "getbestplayers" returns.
inline constexpr std::size_t kBestPlayers = 100;

// The server's UTC date now, "YYYY-MM-DD".
std::string utcDateToday();

}  // namespace kx::server
