// Fills a server database with N games for the getrank benchmark, and writes the same scores as
// Redis commands (a sorted set "scores") for redis-cli --pipe, so both answer over the same data.
//   kx_server_seed DATABASE N REDIS_COMMANDS_FILE
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "protocol/score_rules.h"
#include "server/sqlite_store.h"

namespace {

// One RESP command.
std::string resp(const std::vector<std::string>& words) {
  std::string out = "*" + std::to_string(words.size()) + "\r\n";
  for (const auto& w : words) out += "$" + std::to_string(w.size()) + "\r\n" + w + "\r\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kx_server_seed DATABASE N REDIS_COMMANDS_FILE\n");
    return 2;
  }
  const long long n = std::stoll(argv[2]);
  std::string error;
  auto store = kx::server::SqliteStore::open(argv[1], error);
  if (!store) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::ofstream redis(argv[3], std::ios::binary);
  std::mt19937_64 random(42);
  // Games of up to two hours at up to 20 lines a minute: scores from 0 to about 300 000.
  std::uniform_int_distribution<long long> lines(0, 2400), difficulty(1, 4), minutes(1, 120);
  constexpr long long kBatch = 100000;
  std::vector<kx::Submission> batch;
  std::vector<std::string> zadd;
  for (long long i = 0; i < n; ++i) {
    kx::Submission s{.ts = 1600000000 + i, .difficulty = difficulty(random), .name = "seed" + std::to_string(i % 1000000)};
    s.stats.durationSeconds = 60 * minutes(random);
    s.stats.lines = std::min<std::int64_t>(lines(random), 20 * s.stats.durationSeconds / 60);
    s.stats.linesPerMinute = (s.stats.lines * 120 + s.stats.durationSeconds) / (2 * s.stats.durationSeconds);
    s.stage = 1 + s.stats.lines / kx::linesPerStage(s.difficulty);
    s.score = kx::finalScore(s.stats, s.stage, s.difficulty);
    batch.push_back(s);
    if (zadd.empty()) zadd = {"ZADD", "scores"};
    zadd.insert(zadd.end(), {std::to_string(s.score), std::to_string(i)});
    if (zadd.size() >= 2 + 2000) {
      redis << resp(zadd);
      zadd.clear();
    }
    if (static_cast<long long>(batch.size()) == kBatch || i + 1 == n) {
      if (!store->addMany(batch, "2024-01-01")) {
        std::fprintf(stderr, "cannot store the games\n");
        return 1;
      }
      batch.clear();
    }
  }
  if (!zadd.empty()) redis << resp(zadd);
  std::printf("%lld scores in %s and %s\n", static_cast<long long>(store->indexedCount()), argv[1], argv[3]);
  return 0;
}
