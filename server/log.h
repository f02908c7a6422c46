// Structured log lines, one JSON object a line: one per request (time, address, route, action,
// status, duration) and one per server event. Lines are buffered and written out by `flush`, which
// the server calls a few times a second and at its end, so logging costs a request no system call.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace kx::server {

class Log {
 public:
  explicit Log(std::FILE* out) : out_(out) {}

  void request(std::string_view address, std::string_view route, std::string_view action, int status, double ms);

  // An event of the server itself, such as "listening" or "stopped"; written out at once.
  void event(std::string_view event, std::string_view detail);

  void flush();

 private:
  std::mutex mutex_;
  std::mutex writing_;
  std::FILE* out_;
  std::string pending_;
};

// The text as the inside of a JSON string.
std::string jsonEscaped(std::string_view text);

}  // namespace kx::server
