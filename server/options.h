// The server's command line.
#pragma once

#include <optional>
#include <string>

#include "server/http_server.h"

namespace kx::server {

struct Options {
  std::string listen = "127.0.0.1:8080";
  std::string database = "korvalux-server.db";
  std::string newsConfig;     // empty: no news, no house ads
  std::string pictureFolder;  // empty: no pictures served
  HttpLimits http;
  double addBurst = 10;          // submissions an address may send at once
  double addRefillSeconds = 30;  // then one more every this many seconds
};

inline constexpr const char* kUsage = R"(usage: korvalux-server [options]

  --listen ADDR:PORT        IPv4 address and port to serve on (default 127.0.0.1:8080; port 0 picks one)
  --db FILE                 SQLite database, created when missing (default korvalux-server.db)
  --config FILE             news and house-ad configuration, JSON (default: none, empty news)
  --pictures DIR            folder of the house-ad pictures served under /pictures/ (default: none)
  --threads N               request threads (default 4)
  --request-timeout SECONDS time a client has to send a whole request (default 10)
  --max-connections N       open connections in total (default 1000)
  --max-per-address N       open connections from one address (default 64)
  --add-burst N             submissions one address may send at once (default 10)
  --add-refill SECONDS      after that, one more submission every this many seconds (default 30)
  --help                    this text

Requests: POST form fields to /games/php/deruvudezirode.php; GET /pictures/NAME; GET /healthz
(200 while the store answers). One JSON log line per request on standard output. SIGTERM or SIGINT
stops taking connections, finishes the requests in flight and exits 0.
)";

// The options, or nothing with the reason in `error` (empty for --help).
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);

}  // namespace kx::server
