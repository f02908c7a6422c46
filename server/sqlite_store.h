// The embedded store: one SQLite file in WAL mode with synchronous=FULL, so a commit is on the disk
// when it returns. The rank index is loaded from the table at opening and follows every insert.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "server/rank_index.h"
#include "server/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kx::server {

class SqliteStore final : public Store {
 public:
  // Opens or creates the database and brings its schema to the current version. Nothing, with the
  // reason in `error`, when the file cannot be used.
  static std::unique_ptr<SqliteStore> open(const std::string& path, std::string& error);
  ~SqliteStore() override;

  AddOutcome add(const Submission& submission, const std::string& date) override;
  std::int64_t rankOf(std::int64_t score) override;
  std::optional<std::vector<LeaderboardEntry>> best(std::size_t count) override;
  bool healthy() override;

  // Many submissions in one transaction, for filling a database to measure with. False when it fails.
  bool addMany(std::span<const Submission> submissions, const std::string& date);

  std::int64_t indexedCount() const { return index_.size(); }

 private:
  SqliteStore() = default;
  bool prepare(std::string& error);
  bool loadIndex(std::string& error);
  // One insert, inside the caller's transaction: the new row id, 0 for a duplicate, -1 on failure.
  std::int64_t insertRow(const Submission& submission, const std::string& date);
  bool exec(const char* sql);

  std::mutex mutex_;  // one connection, one user at a time
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* best_ = nullptr;
  sqlite3_stmt* ping_ = nullptr;
  RankIndex index_;
};

}  // namespace kx::server
