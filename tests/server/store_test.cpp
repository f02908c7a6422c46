// The embedded store, the rank index, the submission rate limit and the news configuration.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "server/news_config.h"
#include "server/rate_limit.h"
#include "server/sqlite_store.h"
#include "tests/server/games.h"
#include "tests/server/server_process.h"

namespace kx::server {
namespace {

using test::game;

// Tests the server's parts in-process, without HTTP: the store against a real SQLite file, the
// rate limit with times passed in, and the news configuration from files written on the spot.
// Store tests open the database through one helper that reports the error text, and closing and
// reopening the same folder shows what comes from the file and not from memory. Expected ranks
// follow one rule throughout: one plus the number of stored scores at or above the given one.
std::unique_ptr<SqliteStore> openStore(const std::filesystem::path& folder) {
  std::string error;
  auto store = SqliteStore::open((folder / "scores.db").string(), error);
  EXPECT_TRUE(store) << error;
  return store;
}

TEST(SqliteStore, RanksCountStoredScoresAtOrAbove) {
  test::ScratchFolder folder;
  auto store = openStore(folder.path());
  EXPECT_EQ(store->rankOf(0), 1);  // an empty board
  // All four share ts 1, so the differing names are what keeps the two twenties from being
  // duplicates.
  for (auto [name, lines] : {std::pair{"aaaa", 10}, {"bbbb", 20}, {"cccc", 20}, {"dddd", 30}}) {
    EXPECT_EQ(store->add(game(name, 1, lines), "2024-01-01"), AddOutcome::stored);
  }
  // The name and time do not enter the score, so a throwaway game gives the value the stored ones
  // have.
  const std::int64_t twenty = game("x", 1, 20).score;
  EXPECT_EQ(store->rankOf(game("x", 1, 30).score + 50), 1);
  EXPECT_EQ(store->rankOf(game("x", 1, 30).score), 2);  // a tie ranks below the stored score
  // Two twenties and the thirty are at or above, so 3 + 1.
  EXPECT_EQ(store->rankOf(twenty), 4);                   // below both stored twenties
  EXPECT_EQ(store->rankOf(twenty - 50), 4);
  // All four scores count here, so 4 + 1.
  EXPECT_EQ(store->rankOf(0), 5);
}

TEST(SqliteStore, BestIsHighestFirstThenEarliest) {
  test::ScratchFolder folder;
  auto store = openStore(folder.path());
  // The ts is the same for all, so it cannot settle the tie between late and tied; late is added
  // first and must come first.
  for (auto [name, lines] : {std::pair{"late", 20}, {"low1", 5}, {"high", 40}, {"tied", 20}}) {
    store->add(game(name, 1, lines), "2024-01-02");
  }
  const auto best = store->best(3);
  ASSERT_TRUE(best);
  ASSERT_EQ(best->size(), 3u);
  EXPECT_EQ((*best)[0].name, "high");
  EXPECT_EQ((*best)[1].name, "late");
  EXPECT_EQ((*best)[2].name, "tied");
  EXPECT_EQ((*best)[1].data, formatStatistics(game("late", 1, 20).stats));
  EXPECT_EQ((*best)[1].date, "2024-01-02");
  // A limit above the number of rows returns what there is.
  EXPECT_EQ(store->best(100)->size(), 4u);
}

TEST(SqliteStore, DuplicatesAreAcknowledgedOnce) {
  test::ScratchFolder folder;
  auto store = openStore(folder.path());
  EXPECT_EQ(store->add(game("same", 7, 12), "d"), AddOutcome::stored);
  EXPECT_EQ(store->add(game("same", 7, 12), "d"), AddOutcome::duplicate);
  // Another time, name or score is another game.
  EXPECT_EQ(store->add(game("same", 8, 12), "d"), AddOutcome::stored);
  // Names are compared with regard to case.
  EXPECT_EQ(store->add(game("Same", 7, 12), "d"), AddOutcome::stored);
  EXPECT_EQ(store->add(game("same", 7, 13), "d"), AddOutcome::stored);
  // Five adds, one of them a duplicate, leave four in the index.
  EXPECT_EQ(store->indexedCount(), 4);
}

TEST(SqliteStore, ReopeningLoadsTheIndexFromTheTable) {
  test::ScratchFolder folder;
  {
    // This store is destroyed at the end of the block, so the one opened below has to fill its
    // index from the file.
    auto store = openStore(folder.path());
    std::vector<Submission> many;
    // i serves as ts, so no two are duplicates, and i % 50 gives ten games for each line count
    // from 0 to 49.
    for (int i = 0; i < 500; ++i) many.push_back(game("many", i, i % 50));
    ASSERT_TRUE(store->addMany(many, "d"));
    // The name reads like SQL and must be stored as plain data.
    store->add(game("DROP TABLE", 1, 3), "d");
  }
  auto store = openStore(folder.path());
  EXPECT_EQ(store->indexedCount(), 501);
  // The ten games of 49 lines tie with the score asked for and nothing is higher.
  EXPECT_EQ(store->rankOf(game("x", 1, 49).score), 1 + 10);
  EXPECT_EQ(store->best(501)->back().name, "many");  // the literal name is among them, nothing dropped
  const auto best = store->best(501);
  EXPECT_EQ(std::count_if(best->begin(), best->end(), [](const auto& e) { return e.name == "DROP TABLE"; }), 1);
}

TEST(SqliteStore, RefusesADatabaseOfANewerSchema) {
  test::ScratchFolder folder;
  const std::string path = (folder.path() / "scores.db").string();
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // user_version is an integer SQLite keeps in the file for the application's use; setting it by
  // hand imitates a file from a later schema.
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::string error;
  EXPECT_FALSE(SqliteStore::open(path, error));
  EXPECT_NE(error.find("schema version 99"), std::string::npos) << error;
  // SQLite creates a missing file but not a missing folder, so this open fails.
  EXPECT_FALSE(SqliteStore::open((folder.path() / "missing" / "x.db").string(), error));
}

TEST(RateLimit, BucketsRefillPerAddress) {
  // Two tokens at most, with one coming back every ten seconds. take() returns 0 when it got a
  // token, otherwise the seconds to wait.
  RateLimit limit(2, 10);
  const auto t0 = RateLimit::Clock::now();
  EXPECT_EQ(limit.take("a", t0), 0);
  EXPECT_EQ(limit.take("a", t0), 0);
  EXPECT_EQ(limit.take("a", t0), 10);  // empty: the next token in ten seconds
  EXPECT_EQ(limit.take("b", t0), 0);   // another address has its own bucket
  // Four of the ten seconds have passed, leaving 6.
  EXPECT_EQ(limit.take("a", t0 + std::chrono::seconds(4)), 6);
  // The refused calls before this one neither cost a token nor put off the refill. The single
  // token returned is used here, so the next call waits the full ten again.
  EXPECT_EQ(limit.take("a", t0 + std::chrono::seconds(10)), 0);
  EXPECT_EQ(limit.take("a", t0 + std::chrono::seconds(10)), 10);
}

// Opening truncates what was there and the temporary closes at once, so the function can be called
// repeatedly on one path and the text is complete when load() reads it.
void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST(NewsConfig, PicksTheLanguageWithEnglishAsFallback) {
  test::ScratchFolder folder;
  const auto path = folder.path() / "news.json";
  write(path, R"({"languages": {"en": {"newsId": 4, "newsText": "Hello|world", "banner": "banner_en.png",
                                       "adClickURL": "https://example.org/", "forceCustomAds": true},
                               "de": {"newsId": 4, "newsText": "Hallo", "interstitial": "full_de.png"}}})");
  std::string error;
  const auto config = NewsConfig::load(path.string(), "http://h/pictures/", error);
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->replyFor("de").newsText, "Hallo");
  EXPECT_EQ(config->replyFor("de").interstitialFile, "full_de.png");
  EXPECT_EQ(config->replyFor("fr").newsText, "Hello|world");
  EXPECT_TRUE(config->replyFor("fr").forceCustomAds);
  EXPECT_EQ(config->replyFor("fr").pictureBaseURL, "http://h/pictures/");
  // Built without a file, the configuration answers with an otherwise default reply that still
  // carries the picture base.
  EXPECT_EQ(NewsConfig("http://b/").replyFor("en"), (NewsReply{.pictureBaseURL = "http://b/"}));
}

TEST(NewsConfig, RefusesFilesItCannotUse) {
  test::ScratchFolder folder;
  const auto path = folder.path() / "news.json";
  for (const char* text : {
           "",
           "[1]",
           R"({"languages": {"en": {"banner": "../banner.png"}}})",
           R"({"languages": {"en": {"interstitial": ".hidden.png"}}})",
           R"({"languages": {"en": {"newsId": -1}}})",
           R"({"languages": {"en": {"newsText": 5}}})",
           R"({"languages": {"en": {"colour": "red"}}})",
           R"({"languages": {"en": {"newsText": "a\u00a7b"}}})",
           R"({"pictureBase": "http://h/"})",
       }) {
    write(path, text);
    std::string error;
    // The error string is new in each round, so a message from an earlier text cannot satisfy the
    // check that follows.
    EXPECT_FALSE(NewsConfig::load(path.string(), "http://h/", error)) << text;
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  // A path that does not exist is refused too, unlike a configuration built with no file at all.
  EXPECT_FALSE(NewsConfig::load((folder.path() / "none.json").string(), "", error));
}

}  // namespace
}  // namespace kx::server
