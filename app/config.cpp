/*
 * Reads the environment afresh at each call; unset, empty or unusable values all end at the
 * default.
 */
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

}  // namespace kx::config
