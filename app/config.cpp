#include "app/config.h"

#include <cstdlib>

#include "engine/log.h"

namespace kx::config {

std::string serverAddress() {
  const char* env = std::getenv("KORVALUX_SERVER");
  if (!env || !*env) return kDefaultServer;
  std::string host;
  int port = 0;
  if (!splitHostPort(env, host, port)) {
    diag(std::string("KORVALUX_SERVER is not an http(s) address: ") + env + "; using " + kDefaultServer);
    return kDefaultServer;
  }
  std::string s = env;
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

bool splitHostPort(const std::string& address, std::string& host, int& port) {
  size_t start = 0;
  int defaultPort = 0;
  if (address.rfind("http://", 0) == 0) {
    start = 7;
    defaultPort = 80;
  } else if (address.rfind("https://", 0) == 0) {
    start = 8;
    defaultPort = 443;
  } else {
    return false;
  }
  const size_t end = address.find_first_of("/?#", start);
  std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.find('@') != std::string::npos) return false;
  port = defaultPort;
  std::string h = authority;
  if (!authority.empty() && authority[0] == '[') {  // [::1]:8080
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    h = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      const std::string p = authority.substr(close + 2);
      if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos || p.size() > 5) return false;
      port = std::atoi(p.c_str());
    }
  } else if (const size_t colon = authority.rfind(':'); colon != std::string::npos) {
    h = authority.substr(0, colon);
    const std::string p = authority.substr(colon + 1);
    if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos || p.size() > 5) return false;
    port = std::atoi(p.c_str());
  }
  if (h.empty() || port <= 0 || port > 65535) return false;
  for (char c : h)
    if (c <= ' ' || c == 0x7F) return false;
  host = h;
  return true;
}

}  // namespace kx::config
