// Submissions under load while the server is killed with SIGKILL at random moments: every
// acknowledged submission survives, and after a restart the rank index agrees with the table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <tuple>

#include "protocol/layouts.h"
#include "tests/server/games.h"
#include "tests/server/http_client.h"
#include "tests/server/server_process.h"

namespace kx::test {
namespace {

using namespace std::chrono_literals;
using Key = std::tuple<std::int64_t, std::string, std::int64_t>;  // ts, name, score

// Runs a server over one database for twenty rounds, posting submissions from four threads and
// ending each round with SIGKILL, then checks the survivors. A submission joins the acknowledged
// list once its reply decodes, so that list is the least the table must hold. After the last
// restart the table is read directly through SQLite and compared with that list, with the server's
// ranks, and with itself after re-sending.
constexpr int kKills = 20;
constexpr int kClients = 4;

// What the table holds, read with SQLite directly.
struct Table {
  std::set<Key> rows;
  std::int64_t count = 0;

  explicit Table(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT ts, name, score FROM scores", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      // The text pointer lasts only until the next step; the tuple's std::string copies it in
      // time.
      rows.emplace(sqlite3_column_int64(stmt, 0), reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                   sqlite3_column_int64(stmt, 2));
      // Counts rows apart from the set, which merges equal keys, so a key stored twice makes count
      // exceed rows.size().
      ++count;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }

  std::int64_t atOrAbove(std::int64_t score) const {
    return std::count_if(rows.begin(), rows.end(), [&](const Key& k) { return std::get<2>(k) >= score; });
  }
};

TEST(Crash, AcknowledgedSubmissionsSurviveSigkill) {
  ScratchFolder folder;
  const std::vector<std::string> unlimited = {"--add-burst", "1000000", "--add-refill", "1"};
  std::mt19937 random(20240601);
  std::mutex mutex;
  std::vector<Submission> acknowledged;
  // Lives outside the kill loop, so ts values never repeat across restarts and each submission has
  // its own key.
  std::atomic<int> next{0};

  for (int kill = 0; kill < kKills; ++kill) {
    ServerProcess server(folder.path(), unlimited);
    ASSERT_NE(server.port(), 0) << server.log();
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&, port = server.port()] {
        while (!stop) {
          const int n = next++;
          // For n = 100 this gives crash3, ts 1700000100, 39 lines and difficulty 1.
          const Submission s = game("crash" + std::to_string(n % 97), 1700000000 + n, n % 61, 1 + n % 4);
          const auto reply = decodeAddReply(post(port, requestBody(s)).body);
          if (reply) {
            std::lock_guard lock(mutex);
            acknowledged.push_back(s);
          }
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(30, 200)(random)));
    EXPECT_EQ(server.kill9(), 128 + SIGKILL);
    // Set after the kill, so that clients are still posting when the server dies.
    stop = true;
    for (auto& t : clients) t.join();
  }
  ASSERT_GT(acknowledged.size(), 100u);
  std::printf("%zu submissions acknowledged around %d kills\n", acknowledged.size(), kKills);

  ServerProcess server(folder.path(), unlimited);
  ASSERT_NE(server.port(), 0) << server.log();
  const Table table(folder.path() / "scores.db");
  // Checked in one direction: a row may have been committed just before a kill cut off its reply.
  for (const auto& s : acknowledged) {
    EXPECT_EQ(table.rows.count({s.ts, s.name, s.score}), 1u) << s.ts << " " << s.name;
  }
  EXPECT_EQ(table.count, static_cast<std::int64_t>(table.rows.size()));  // never stored twice
  // The index was rebuilt from the table: the count of scores at or above each one agrees.
  std::set<std::int64_t> scores;
  for (const auto& s : acknowledged) scores.insert(s.score);
  scores.insert(0);
  for (std::int64_t score : scores) {
    const auto rank = decodeRankReply(post(server.port(), requestBody(RankRequest{score})).body);
    ASSERT_TRUE(rank);
    EXPECT_EQ(rank->rank, 1 + table.atOrAbove(score)) << score;
  }
  // Re-sending what was acknowledged stores nothing new.
  for (size_t i = 0; i < acknowledged.size(); i += acknowledged.size() / 20) {
    // More than 100 acknowledged makes the loop's step at least 5, so it moves on.
    EXPECT_EQ(decodeAddReply(post(server.port(), requestBody(acknowledged[i])).body), AddReply{.stored = false});
  }
  EXPECT_EQ(Table(folder.path() / "scores.db").count, table.count);
}

}  // namespace
}  // namespace kx::test
