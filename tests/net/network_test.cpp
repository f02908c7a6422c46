// The server's client: what it keeps of house-ad pictures, the submission queue on disk, and the
// replies of a loopback server — well formed, garbage, refused — and what each changes.
#include "net/network.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/globals.h"
#include "core/network.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"
#include "net/picture_check.h"
#include "protocol/layouts.h"
#include "tests/engine/loopback_server.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using test::httpReply;
using test::LoopbackReply;
using test::LoopbackRequest;
using test::LoopbackServer;

// The first bytes of a PNG of w × h pixels.
std::string pngHead(uint32_t w, uint32_t h) {
  // None of these eight signature bytes is zero, so building the string from a literal keeps them
  // all. The zero bytes of the numbers are appended as single chars below, because a literal would
  // end at the first one.
  std::string s = "\x89PNG\r\n\x1a\n";
  // Appends the highest byte first, the order PNG uses: 640 is 0x00000280 and becomes 00 00 02 80.
  auto be = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
  };
  // An IHDR chunk carries 13 bytes of data: width and height take 8, and the 5 that follow are
  // zeros here.
  be(13);
  s += "IHDR";
  be(w);
  be(h);
  // Covers the rest of the IHDR data and its checksum, then a few bytes more, 37 bytes in total.
  // The checksum is not a real one, so the cases expected to pass also show that the check does
  // not depend on it.
  s += std::string(13, '\0');
  return s;
}

// The head and the file size go in separately, so the size limit is tested at its exact edge
// without building a file that large. Both limits are taken from either side: 2048 passes and 2049
// fails, kMaxPictureBytes passes and one byte more fails. The head cut to 20 bytes ends after the
// width, before the height; the one without IHDR has the full 24 bytes but the wrong chunk name.
TEST(PictureCheck, OnlyAPngOfBoundedSizeIsKept) {
  struct Case {
    const char* name;
    std::string head;
    size_t size;
    bool kept;
  } cases[] = {
      {"a banner", pngHead(640, 100), 5000, true},
      {"the largest side", pngHead(2048, 2048), kMaxPictureBytes, true},
      {"a side too long", pngHead(2049, 10), 5000, false},
      {"no pixels", pngHead(0, 10), 5000, false},
      {"a file too large", pngHead(10, 10), kMaxPictureBytes + 1, false},
      {"a JPEG", "\xFF\xD8\xFF\xE0" + std::string(30, 'j'), 5000, false},
      {"a web page", "<html><body>not found</body></html>", 35, false},
      {"cut in its header", pngHead(10, 10).substr(0, 20), 20, false},
      {"a signature without its header", "\x89PNG\r\n\x1a\n" + std::string(16, 'x'), 24, false},
  };
  // An empty result means the picture is accepted; otherwise it holds something to say against it.
  for (const Case& c : cases) EXPECT_EQ(checkPictureBytes(c.head, c.size).empty(), c.kept) << c.name;
}

// A headless engine on a documents folder of its own.
class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kx-net-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    docs_ = pattern;
    start();
    // Options is a global that outlives each test, so what an earlier test stored is cleared here.
    Options = OptionsRecord{};
  }
  // The hooks go first, since those set by the tests capture locals of a test body that has
  // already returned. The engine goes before the folder it was configured with.
  void TearDown() override {
    clearNetworkHooks();
    engine_.reset();
    fs::remove_all(docs_);
  }
  // Also serves as a restart in the middle of a test: the old engine is gone before the new one is
  // made, and docs_ stays the same, so files such as the queue carry over.
  void start() {
    engine_.reset();
    EngineConfig cfg;
    cfg.device.documentsDir = docs_;
    cfg.device.launchUrls = false;
    engine_ = std::make_unique<Engine>(makeHeadlessBackend(), cfg);
  }
  // Frames with a little real time between them, until `done` or 3 seconds.
  template <typename Done>
  bool frameUntil(Done done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      engine_->frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asks once more after the last frame, so `done` can run again after it has been true and must
    // have no side effects.
    return done();
  }
  // About 150 ms of frames for checks that something did not happen: a late reply gets time to
  // arrive before the test looks. It also lets a reply be handled after the server has merely
  // counted its request.
  void settle() {
    for (int i = 0; i < 30; ++i) {
      engine_->frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string doc(const std::string& name) const { return docs_ + "/" + name; }

  std::string docs_;
  std::unique_ptr<Engine> engine_;
};

// [SECTION] The queue

TEST_F(NetworkTest, TheQueueKeepsWhatTheServerHasNotAcknowledged) {
  const std::string path = doc(SubmissionQueue::kFileName);
  {
    // The scope ends this queue's life, so the one opened after it can know the entries from the
    // file alone.
    SubmissionQueue q(path);
    q.add("action=add&name=Anna");
    q.add("action=add&name=Anna");  // a repeat
    q.add("action=add&name=Ben");
    q.remove("action=add&name=Ben");
  }
  SubmissionQueue again(path);
  ASSERT_EQ(again.entries().size(), 1u);
  EXPECT_EQ(again.entries()[0].body, "action=add&name=Anna");
  // Each start that sends it counts; after the last it is given up.
  for (int i = 0; i < SubmissionQueue::kMaxAttempts - 1; ++i) again.attempted("action=add&name=Anna");
  // A new queue on the same path reads the file, which shows that the attempts were written out
  // and not just counted in memory.
  EXPECT_EQ(SubmissionQueue(path).entries()[0].attempts, SubmissionQueue::kMaxAttempts - 1);
  again.attempted("action=add&name=Anna");
  EXPECT_TRUE(SubmissionQueue(path).entries().empty());

  // Three more than fit: with room for N, bodies n=0 to n=N+2 are added, and n=0, n=1 and n=2 are
  // pushed out.
  for (size_t i = 0; i < SubmissionQueue::kMaxEntries + 3; ++i) again.add("n=" + std::to_string(i));
  EXPECT_EQ(again.entries().size(), SubmissionQueue::kMaxEntries);
  EXPECT_EQ(again.entries().front().body, "n=3") << "the oldest give way";
}

TEST_F(NetworkTest, ADamagedQueueIsKeptAsideAndTheQueueStartsEmpty) {
  const std::string path = doc(SubmissionQueue::kFileName);
  // Three depths of damage: JSON that breaks off, valid JSON whose top level is an array, and the
  // right outline with a number where the body's text belongs.
  for (const char* damaged : {"{\"submissions\": [", "[1, 2]", "{\"submissions\": [{\"body\": 5}]}"}) {
    SCOPED_TRACE(damaged);
    // Clears the previous round's files, or the count of copies kept aside would grow with each
    // case.
    for (const auto& e : fs::directory_iterator(docs_)) fs::remove(e.path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // queue opens the file.
    std::ofstream(path) << damaged;
    SubmissionQueue q(path);
    EXPECT_TRUE(q.entries().empty());
    size_t keptAside = 0;
    for (const auto& e : fs::directory_iterator(docs_)) {
      // rfind with position 0 can match at the start alone, which makes it a prefix test; whatever
      // follows the prefix is left open.
      if (e.path().filename().string().rfind("submissions.dat.corrupt-", 0) != 0) continue;
      ++keptAside;
      std::ifstream in(e.path());
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    }
    EXPECT_EQ(keptAside, 1u);
  }
}

// [SECTION] Replies

TEST_F(NetworkTest, RepliesOutOfTheirLayoutAreIgnored) {
  // %C2%A7 is the percent-encoded UTF-8 of the section sign, which separates the fields.
  // "getrank%C2%A75" therefore reads as getrank, the separator, then 5; the last digit is not part
  // of the escape.
  struct Case {
    const char* name;
    std::string raw;
    long long rank;  // what reaches the hook; -1: nothing
  } cases[] = {
      {"a rank", httpReply(200, "getrank%C2%A75"), 5},
      {"rank 0 counts as 1", httpReply(200, "getrank%C2%A70"), 1},
      {"no rank", httpReply(200, "getrank"), -1},
      {"a word for a rank", httpReply(200, "getrank%C2%A7first"), -1},
      {"a field too many", httpReply(200, "getrank%C2%A75%C2%A75"), -1},
      {"an unknown action", httpReply(200, "hello%C2%A71"), -1},
      {"nothing at all", httpReply(200, ""), -1},
      {"broken escapes", httpReply(200, "%%%C2%A7%ZZ"), -1},
      {"a refusal", httpReply(400, "bad score"), -1},
      {"a server error", httpReply(500, "getrank%C2%A75"), -1},
      {"half a reply", "HTTP/1.1 200 X\r\nContent-Length: 100\r\n\r\ngetrank", -1},
      {"not HTTP", "hello there\r\n\r\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const LoopbackRequest&) { return LoopbackReply{.raw = c.raw}; });
    ASSERT_TRUE(server.ok());
    Network network(*engine_, server.url(""));
    // Starts at the value that stands for "nothing reached the hook", so an untouched variable
    // matches the -1 cases.
    long long got = -1;
    int calls = 0;
    // The hook is global and captures this round's locals; each round replaces it before sending
    // its own request.
    onRankReply = [&](long long r) {
      got = r;
      ++calls;
    };
    network.sendData(RankRequest{1200});
    ASSERT_TRUE(frameUntil([&] { return server.requestCount() == 1; }));
    settle();
    EXPECT_EQ(got, c.rank);
    // The value alone would not reveal a hook called twice with the same rank.
    EXPECT_LE(calls, 1);
  }
}

TEST_F(NetworkTest, TheLeaderboardArrivesWithNamesInCapitals) {
  BestPlayersReply board;
  board.entries = {{"9000", "4", "anna", "2", "03:10|40|2|1|1|13|2", "2026-12-24"},
                   {"500", "1", "Ben-1", "1", "00:40|5|0|0|0|5|0", "2026-12-23"}};
  LoopbackServer server(
      [&](const LoopbackRequest&) { return LoopbackReply{.raw = httpReply(200, *encodeBestPlayersReply(board))}; });
  ASSERT_TRUE(server.ok());
  Network network(*engine_, server.url(""));
  std::vector<LeaderboardEntry> got;
  // Copies the entries, as the test reads them long after the hook has returned. A non-empty copy
  // is also the signal that ends the wait.
  onBestPlayersReply = [&](const std::vector<LeaderboardEntry>& e) { got = e; };
  network.sendData(BestPlayersRequest{});
  ASSERT_TRUE(frameUntil([&] { return !got.empty(); }));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "ANNA");
  EXPECT_EQ(got[1].name, "BEN-1");
  EXPECT_EQ(got[0].data, "03:10|40|2|1|1|13|2") << "the bars of the statistics stay in their field";
}

// [SECTION] News and house-ad pictures

TEST_F(NetworkTest, NewsSetsItsGlobalsOnceNewer_AndTheHouseAdPicturesAreFetchedChecked) {
  struct Picture {
    std::string file;
    std::string body;
  };
  std::vector<std::string> fetched;
  // Guards `fetched`, which the server's handler fills and the test body clears and reads.
  std::mutex m;
  NewsReply news{.newsId = 7,
                 .newsText = "New levels!|Come and see.",
                 .newsLinkURL = "https://example.invalid/news",
                 .newsLinkCaption = "MORE",
                 .interstitialFile = "house_full.png",
                 .bannerFile = "banner_house.png",
                 .adClickURL = "https://example.invalid/ad",
                 .forceCustomAds = true};
  // The second body is served with status 200 under a .png name, so its content is what has to
  // give it away.
  std::map<std::string, std::string> pictures = {
      {"/pictures/house_full.png", pngHead(720, 1280) + std::string(100, 'p')},
      {"/pictures/banner_house.png", "<html>not a picture</html>"}};
  LoopbackServer server([&](const LoopbackRequest& req) {
    if (req.method == "GET") {
      std::lock_guard lock(m);
      fetched.push_back(req.target);
      auto it = pictures.find(req.target);
      return LoopbackReply{.raw = it == pictures.end() ? httpReply(404, "") : httpReply(200, it->second)};
    }
    return LoopbackReply{.raw = httpReply(200, *encodeNewsReply(news))};
  });
  ASSERT_TRUE(server.ok());
  // The address is known once the server runs. The handler holds `news` by reference and encodes
  // it for each request, so this and later changes reach the client.
  news.pictureBaseURL = server.url("/pictures/");
  Network network(*engine_, server.url(""));

  // One below the reply's id of 7, which makes the news count as newer.
  Options.lastNewsID = 6;
  network.sendData(NewsRequest{"en", "v1.0.0"});
  ASSERT_TRUE(frameUntil([&] { return Options.interstitialImg.has_value(); }));
  settle();
  EXPECT_EQ(gotNews, 7);
  EXPECT_EQ(newsText, "New levels!|Come and see.");
  EXPECT_EQ(newsButtonURL, "https://example.invalid/news");
  EXPECT_EQ(newsButtonText, "MORE");
  EXPECT_EQ(Options.adClickURL, "https://example.invalid/ad");
  EXPECT_EQ(Options.forceCustomAds, "YES");
  // The full-screen picture is kept; the "banner" that is no PNG is not, and nothing of it stays.
  EXPECT_EQ(Options.interstitialImg, "house_full.png");
  EXPECT_TRUE(fs::exists(doc("house_full.png")));
  EXPECT_FALSE(Options.bannerImg.has_value());
  // Searches for any name containing "banner", so a partial or temporary download would be noticed
  // as well as the final file.
  for (const auto& e : fs::directory_iterator(docs_))
    EXPECT_EQ(e.path().filename().string().find("banner"), std::string::npos) << e.path();

  // The same news again: no news is set, the configuration is, and only the missing picture is
  // asked for again.
  gotNews.reset();
  Options.lastNewsID = 7;
  // The changed address is the visible sign that the second reply was handled, since its other
  // fields are the same as before.
  news.adClickURL = "https://example.invalid/other";
  {
    std::lock_guard lock(m);
    fetched.clear();
  }
  network.sendData(NewsRequest{"en", "v1.0.0"});
  ASSERT_TRUE(frameUntil([&] { return Options.adClickURL == "https://example.invalid/other"; }));
  settle();
  EXPECT_FALSE(gotNews.has_value());
  std::lock_guard lock(m);
  EXPECT_EQ(fetched, std::vector<std::string>{"/pictures/banner_house.png"});
}

TEST_F(NetworkTest, PictureNamesThatAreNotBareOrAreTheAppsOwnAreNeverFetched) {
  engine_->device().claimDocuments({.names = {"settings.dat"}});
  int gets = 0;
  NewsReply news{.newsId = 1};
  LoopbackServer server([&](const LoopbackRequest& req) {
    if (req.method == "GET") ++gets;
    // Every GET would get an acceptable picture, so a name that slipped through could not be
    // stopped by the content check.
    return LoopbackReply{.raw = req.method == "GET" ? httpReply(200, pngHead(10, 10)) : httpReply(200, *encodeNewsReply(news))};
  });
  ASSERT_TRUE(server.ok());
  news.pictureBaseURL = server.url("/");
  Network network(*engine_, server.url(""));
  for (const char* name : {"../outside.png", "sub/dir.png", "..", ".", "settings.dat", ""}) {
    SCOPED_TRACE(name);
    news.interstitialFile = name;
    news.bannerFile = name;
    // One server counts for all the names, so each round waits for the count to pass its own
    // starting point.
    const size_t before = server.requestCount();
    network.sendData(NewsRequest{"en", "v1.0.0"});
    ASSERT_TRUE(frameUntil([&] { return server.requestCount() > before; }));
    settle();
  }
  EXPECT_EQ(gets, 0);
  // Where "../outside.png" would land if it were joined to the documents folder as it stands.
  EXPECT_FALSE(fs::exists(fs::path(docs_).parent_path() / "outside.png"));
}

// [SECTION] Submissions

TEST_F(NetworkTest, ASubmissionTheServerDidNotTakeIsSentAgainAtTheNextStart) {
  Submission s{.ts = 1798000000, .score = 5000, .stage = 1, .difficulty = 2, .name = "Anna"};
  s.stats = {3, 0, 0, 0, 0, 0, 0};
  // The server is down: the submission stays in the queue file.
  {
    // A loopback port where no server is expected to answer, so the send fails. This client is
    // destroyed at the end of the scope, before start() replaces the engine it was given.
    Network network(*engine_, "http://127.0.0.1:9");
    network.sendData(s);
    settle();
    ASSERT_EQ(network.queue().entries().size(), 1u);
  }
  // The next start: sent once, acknowledged, forgotten.
  start();
  std::vector<std::string> bodies;
  LoopbackServer server([&](const LoopbackRequest& req) {
    bodies.push_back(req.body);
    return LoopbackReply{.raw = httpReply(200, *encodeAddReply({}))};
  });
  ASSERT_TRUE(server.ok());
  Network network(*engine_, server.url(""));
  // The new client has the entry from the file before anything is sent; resendQueued then does the
  // sending.
  ASSERT_EQ(network.queue().entries().size(), 1u);
  network.resendQueued();
  ASSERT_TRUE(frameUntil([&] { return network.queue().entries().empty(); }));
  // Compares the whole list, so it checks both that one request was made and that the body read
  // back from disk equals the one built from the submission.
  EXPECT_EQ(bodies, std::vector<std::string>{requestBody(s)});
  EXPECT_TRUE(SubmissionQueue(doc(SubmissionQueue::kFileName)).entries().empty());
}

TEST_F(NetworkTest, ARefusedSubmissionStaysQueued) {
  // The server answers here, unlike in the test before, but with a refusal: a reply by itself must
  // not count as an acknowledgement that empties the queue.
  LoopbackServer server([](const LoopbackRequest&) { return LoopbackReply{.raw = httpReply(429, "later")}; });
  ASSERT_TRUE(server.ok());
  Network network(*engine_, server.url(""));
  Submission s{.ts = 1798000000, .score = 5000, .stage = 1, .difficulty = 2, .name = "Anna"};
  network.sendData(s);
  ASSERT_TRUE(frameUntil([&] { return server.requestCount() == 1; }));
  settle();
  EXPECT_EQ(network.queue().entries().size(), 1u);
}

}  // namespace
}  // namespace kx
