/*
 * Keeps the scores in one SQLite table and mirrors their scores and ids in an in-memory index,
 * which answers rank queries without SQL. Opening sets up the connection, schema, statements and
 * index, in that order. Writes run in a transaction and reach the index only after COMMIT, so a
 * rolled-back row is not counted. The methods that use the connection after opening hold the
 * mutex, because SQLite's own connection lock is turned off and the prepared statements are
 * shared.
 */
#include "server/sqlite_store.h"

#include <sqlite3.h>

#include "protocol/statistics.h"

namespace kx::server {

namespace {

constexpr int kSchemaVersion = 1;

// The UNIQUE columns are the conflict target of the insert, and the index has the order the
// best-scores query asks for, which spares a sort. The version set here must change together with
// kSchemaVersion.
constexpr const char* kSchema = R"sql(
CREATE TABLE scores (
  id INTEGER PRIMARY KEY,
  ts INTEGER NOT NULL,
  name TEXT NOT NULL,
  score INTEGER NOT NULL,
  stage INTEGER NOT NULL,
  difficulty INTEGER NOT NULL,
  data TEXT NOT NULL,
  date TEXT NOT NULL,
  UNIQUE (ts, name, score)
);
CREATE INDEX scores_by_rank ON scores (score DESC, id);
PRAGMA user_version = 1;
)sql";

// Readies a statement for its next use when the scope that ran it ends.
struct Reset {
  sqlite3_stmt* stmt;
  // A reset keeps the bindings, so they are cleared too; otherwise insert_ would go on pointing at
  // strings that are gone.
  ~Reset() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

std::string columnText(sqlite3_stmt* stmt, int column) {
  const auto* text = sqlite3_column_text(stmt, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, std::string& error) {
  std::unique_ptr<SqliteStore> store(new SqliteStore());
  if (sqlite3_open_v2(path.c_str(), &store->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle, which holds the message and is closed by the
    // destructor.
    error = "cannot open database " + path + ": " + (store->db_ ? sqlite3_errmsg(store->db_) : "out of memory");
    return nullptr;
  }
  sqlite3_busy_timeout(store->db_, 5000);
  if (!store->exec("PRAGMA journal_mode = WAL") || !store->exec("PRAGMA synchronous = FULL")) {
    error = std::string("cannot set up database ") + path + ": " + sqlite3_errmsg(store->db_);
    return nullptr;
  }
  if (!store->prepare(error) || !store->loadIndex(error)) return nullptr;
  return store;
}

// Statements go first, since sqlite3_close refuses while one is left. Both calls accept null, so a
// half-opened store ends the same way.
SqliteStore::~SqliteStore() {
  for (sqlite3_stmt* stmt : {insert_, best_, ping_}) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

bool SqliteStore::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool SqliteStore::prepare(std::string& error) {
  sqlite3_stmt* version = nullptr;
  sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &version, nullptr);
  // A new file reads as 0 and a failed read becomes -1. So 0 creates the schema, 1 goes on to the
  // statements, and 2 is refused as newer.
  const int found = version && sqlite3_step(version) == SQLITE_ROW ? sqlite3_column_int(version, 0) : -1;
  sqlite3_finalize(version);
  if (found < 0 || found > kSchemaVersion) {
    error = found < 0 ? std::string("cannot read the database: ") + sqlite3_errmsg(db_)
                      : "the database has schema version " + std::to_string(found) + ", newer than this server's " +
                            std::to_string(kSchemaVersion);
    return false;
  }
  if (found == 0) {
    // Tables and version commit together. After a failure open drops the store, and closing the
    // connection rolls back what was begun.
    if (!exec("BEGIN IMMEDIATE") || !exec(kSchema) || !exec("COMMIT")) {
      error = std::string("cannot create the schema: ") + sqlite3_errmsg(db_);
      return false;
    }
  }
  const struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } statements[] = {
      {&insert_,
       "INSERT INTO scores (ts, name, score, stage, difficulty, data, date) VALUES (?, ?, ?, ?, ?, ?, ?) "
       "ON CONFLICT (ts, name, score) DO NOTHING"},
      {&best_, "SELECT score, stage, name, difficulty, data, date FROM scores ORDER BY score DESC, id LIMIT ?"},
      {&ping_, "SELECT 1"},
  };
  for (const auto& s : statements) {
    if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) != SQLITE_OK) {
      error = std::string("cannot prepare a statement: ") + sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

bool SqliteStore::loadIndex(std::string& error) {
  sqlite3_stmt* all = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT score, id FROM scores", -1, &all, nullptr) != SQLITE_OK) {
    error = std::string("cannot read the scores: ") + sqlite3_errmsg(db_);
    return false;
  }
  // Kept outside the loop to tell the end of the rows from a read error, which would leave the
  // index short and ranks too good.
  int rc;
  while ((rc = sqlite3_step(all)) == SQLITE_ROW) index_.insert(sqlite3_column_int64(all, 0), sqlite3_column_int64(all, 1));
  sqlite3_finalize(all);
  if (rc != SQLITE_DONE) {
    error = std::string("cannot read the scores: ") + sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

std::int64_t SqliteStore::insertRow(const Submission& s, const std::string& date) {
  Reset reset{insert_};
  const std::string data = formatStatistics(s.stats);
  sqlite3_bind_int64(insert_, 1, s.ts);
  // SQLITE_STATIC means SQLite does not copy the text, so the submission, data and date must stay
  // unchanged until the step is done.
  sqlite3_bind_text(insert_, 2, s.name.data(), static_cast<int>(s.name.size()), SQLITE_STATIC);
  sqlite3_bind_int64(insert_, 3, s.score);
  sqlite3_bind_int64(insert_, 4, s.stage);
  sqlite3_bind_int64(insert_, 5, s.difficulty);
  sqlite3_bind_text(insert_, 6, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
  sqlite3_bind_text(insert_, 7, date.data(), static_cast<int>(date.size()), SQLITE_STATIC);
  if (sqlite3_step(insert_) != SQLITE_DONE) return -1;
  // A skipped duplicate also ends in SQLITE_DONE, so the change count tells it apart; the last row
  // id would still be that of an earlier insert.
  return sqlite3_changes(db_) == 0 ? 0 : sqlite3_last_insert_rowid(db_);
}

AddOutcome SqliteStore::add(const Submission& s, const std::string& date) {
  std::lock_guard lock(mutex_);
  // IMMEDIATE takes the write lock now, so a busy database fails here, with nothing to roll back.
  if (!exec("BEGIN IMMEDIATE")) return AddOutcome::failed;
  const std::int64_t id = insertRow(s, date);
  if (id < 0 || !exec("COMMIT")) {
    exec("ROLLBACK");
    return AddOutcome::failed;
  }
  if (id == 0) return AddOutcome::duplicate;
  index_.insert(s.score, id);
  return AddOutcome::stored;
}

bool SqliteStore::addMany(std::span<const Submission> submissions, const std::string& date) {
  std::lock_guard lock(mutex_);
  if (!exec("BEGIN IMMEDIATE")) return false;
  // Ids wait here until COMMIT. Duplicates are skipped without failing the batch: three new
  // submissions, two of them identical, add two index entries.
  std::vector<std::pair<std::int64_t, std::int64_t>> added;
  for (const auto& s : submissions) {
    const std::int64_t id = insertRow(s, date);
    if (id < 0) {
      exec("ROLLBACK");
      return false;
    }
    if (id > 0) added.emplace_back(s.score, id);
  }
  if (!exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  for (const auto& [score, id] : added) index_.insert(score, id);
  return true;
}

// With 900, 700 and 700 stored, 700 gets 1 + 3 = 4 and 950 gets 1.
std::int64_t SqliteStore::rankOf(std::int64_t score) { return 1 + index_.countAtOrAbove(score); }

std::optional<std::vector<LeaderboardEntry>> SqliteStore::best(std::size_t count) {
  std::lock_guard lock(mutex_);
  Reset reset{best_};
  sqlite3_bind_int64(best_, 1, static_cast<sqlite3_int64>(count));
  std::vector<LeaderboardEntry> entries;
  int rc;
  while ((rc = sqlite3_step(best_)) == SQLITE_ROW) {
    entries.push_back({std::to_string(sqlite3_column_int64(best_, 0)), std::to_string(sqlite3_column_int64(best_, 1)),
                       columnText(best_, 2), std::to_string(sqlite3_column_int64(best_, 3)), columnText(best_, 4),
                       columnText(best_, 5)});
  }
  // An error midway discards the rows already read, so a short list means few scores, not a failed
  // read.
  if (rc != SQLITE_DONE) return std::nullopt;
  return entries;
}

bool SqliteStore::healthy() {
  std::lock_guard lock(mutex_);
  Reset reset{ping_};
  return sqlite3_step(ping_) == SQLITE_ROW;
}

}  // namespace kx::server
