// korvalux-server: the leaderboard, news and house-ad server of the game.
#include <csignal>
#include <cstdio>
#include <pthread.h>

#include "server/http_server.h"
#include "server/options.h"
#include "server/sqlite_store.h"

using namespace kx::server;

namespace {

int fail(Log& log, const std::string& reason) {
  log.event("failed", reason);
  std::fprintf(stderr, "korvalux-server: %s\n", reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = parseOptions(argc, argv, error);
  if (!options) {
    // An empty error here means --help: usage goes to stdout with exit code 0. A bad command line
    // prints its reason and the usage to stderr and exits with 2.
    if (!error.empty()) std::fprintf(stderr, "korvalux-server: %s\n\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }

  // The signals are taken by sigwait below; every thread started from here on has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Has to come before the HTTP server starts, because threads inherit the mask; a thread without
  // it could take SIGTERM by its default action and end the process at once.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A write to a connection the client has closed then fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  Log log(stdout);
  auto store = SqliteStore::open(options->database, error);
  if (!store) return fail(log, error);
  const int listening = listenOn(options->listen, error);
  if (listening < 0) return fail(log, error);
  const std::string address = boundAddress(listening);
  // Built from the bound address, not the option, so port 0 yields the port really picked. This is
  // why the socket is opened before the news is loaded.
  const std::string pictureBase = "http://" + address + std::string(kPicturePath);
  auto news = options->newsConfig.empty() ? std::optional<NewsConfig>(NewsConfig(pictureBase))
                                          : NewsConfig::load(options->newsConfig, pictureBase, error);
  if (!news) return fail(log, error);

  RateLimit addLimit(options->addBurst, options->addRefillSeconds);
  Service service(*store, std::move(*news), addLimit);
  HttpServer http(service, log, options->pictureFolder, options->http);
  if (!http.start(listening, error)) return fail(log, error);
  log.event("listening", address + " scores=" + std::to_string(store->indexedCount()));

  int signal = 0;
  sigwait(&stopSignals, &signal);
  log.event("stopping", signal == SIGTERM ? "SIGTERM" : "SIGINT");
  // The service works on *store, so requests must be over before the store is reset.
  http.stop(std::chrono::seconds(5));
  store.reset();
  log.event("stopped", "store closed");
  return 0;
}
