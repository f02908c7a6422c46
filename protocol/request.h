// The four requests as records: the game's client builds their form bodies, the server reads and
// checks them. Every field is checked; a request that fails gets one line saying why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/statistics.h"

namespace kx {

struct NewsRequest {
  std::string lang;     // two small letters
  std::string version;  // the app version, such as "v1.0.0"

  bool operator==(const NewsRequest&) const = default;
};

struct RankRequest {
  std::int64_t score = 0;

  bool operator==(const RankRequest&) const = default;
};

struct Submission {
  std::int64_t ts = 0;  // the device's Unix time in whole seconds
  std::int64_t score = 0;
  std::int64_t stage = 1;
  std::int64_t difficulty = 1;
  std::string name;  // as typed
  Statistics stats;

  bool operator==(const Submission&) const = default;
};

struct BestPlayersRequest {
  bool operator==(const BestPlayersRequest&) const = default;
};

using Request = std::variant<NewsRequest, RankRequest, Submission, BestPlayersRequest>;

// The characters a name may hold, and its length.
inline constexpr std::string_view kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_ ";
inline constexpr size_t kMinNameLength = 4;
inline constexpr size_t kMaxNameLength = 10;

// The latest device time taken (the year 2286): later ones are taken for a broken clock.
inline constexpr std::int64_t kMaxTimestamp = 9'999'999'999;

std::string_view actionOf(const Request& request);

// The form body that carries the request.
std::string requestBody(const Request& request);

// A request read from a form body, or the reason it is refused.
struct RequestCheck {
  std::optional<Request> request;
  std::string error;
  std::string action = "-";  // the action asked for, once it is one of the four
};

RequestCheck parseRequest(std::string_view body);

}  // namespace kx
