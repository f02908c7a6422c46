#include "engine/http.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/temp_file.h"
#include "tests/engine/http_flood.h"
#include "tests/engine/loopback_server.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using test::httpReply;
using test::LoopbackReply;
using test::LoopbackRequest;
using test::LoopbackServer;

struct Outcome {
  int calls = 0;
  HttpReply reply;
  std::thread::id thread;
};

HttpCompletion record(Outcome& o) {
  return [&o](const HttpReply& r) {
    ++o.calls;
    o.reply = r;
    o.thread = std::this_thread::get_id();
  };
}

// Frames of 10 ms until `done` holds; at most 5 seconds' worth.
template <typename Done>
bool pumpUntil(Http& http, Done done) {
  for (int frame = 0; frame < 500 && !done(); ++frame) {
    http.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

void pumpFrames(Http& http, int frames) {
  for (int i = 0; i < frames; ++i) {
    http.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

LoopbackServer::Handler always(LoopbackReply reply) {
  return [reply](const LoopbackRequest&) { return reply; };
}

// The client's network threads now running in this process.
int networkThreads() {
  int n = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "kx-http") ++n;
  }
  return n;
}

// A joined thread can still be listed for a moment while the kernel finishes its exit; waits for
// the count to settle, at most a second.
bool networkThreadsBecome(int n) {
  for (int i = 0; i < 100 && networkThreads() != n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return networkThreads() == n;
}

// [SECTION] Posts

TEST(Http, PostSendsBodyAndHeadersAndDeliversTheReply) {
  const std::string reply = "getnews%C2%A71%C2%A7Hello+World";
  LoopbackServer server([&](const LoopbackRequest& req) {
    return LoopbackReply{.raw = httpReply(req.target == "/fail" ? 500 : 200, reply)};
  });
  ASSERT_TRUE(server.ok());
  Http http;
  // Over 1 MiB, where libcurl would otherwise ask for "100 Continue" and wait for it.
  const std::string body = "action=add&name=Zo%C3%AB&data=" + std::string(Http::kMaxReplyBytes, 'x');

  Outcome ok, failed;
  const HttpPost params{.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Kx", "1"}},
                        .body = body};
  http.post(server.url("/games/php/s.php"), params, record(ok));
  ASSERT_TRUE(pumpUntil(http, [&] { return ok.calls > 0; }));
  http.post(server.url("/fail"), params, record(failed));
  ASSERT_TRUE(pumpUntil(http, [&] { return failed.calls > 0; }));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/games/php/s.php");
  EXPECT_EQ(requests[0].header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].header("x-kx"), "1");
  EXPECT_EQ(requests[0].header("expect"), "");
  EXPECT_EQ(requests[0].body, body);

  EXPECT_FALSE(ok.reply.failed) << ok.reply.error;
  EXPECT_EQ(ok.reply.status, 200);
  EXPECT_EQ(ok.reply.body, reply);
  // A reply with an error status is still a reply: the caller decides.
  EXPECT_FALSE(failed.reply.failed);
  EXPECT_EQ(failed.reply.status, 500);
  EXPECT_EQ(failed.reply.body, reply);

  pumpFrames(http, 5);
  EXPECT_EQ(ok.calls, 1);
  EXPECT_EQ(failed.calls, 1);
  EXPECT_EQ(http.pending(), 0u);
}

// The engine holds the start of libcurl during its first frame: what is asked for meanwhile waits
// and then goes, and a client that goes while held drops it like any other.
TEST(Http, RequestsMadeWhileTheStartIsHeldGoWhenTheHoldEnds) {
  LoopbackServer server(always({.raw = httpReply(200, "news")}));
  ASSERT_TRUE(server.ok());
  Outcome held, dropped;
  {
    Http http;
    http.holdStart(true);
    http.post(server.url(), {.body = "a=1"}, record(held));
    http.pump();
    EXPECT_EQ(http.pending(), 1u);
    http.holdStart(false);
    ASSERT_TRUE(pumpUntil(http, [&] { return held.calls > 0; }));
    EXPECT_FALSE(held.reply.failed) << held.reply.error;
    EXPECT_EQ(held.reply.body, "news");
  }
  {
    Http http;
    http.holdStart(true);
    http.post(server.url(), {.body = "a=2"}, record(dropped));
  }
  EXPECT_EQ(dropped.calls, 0);
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST(Http, NeverBlocksAndDeliversOnlyThroughPump) {
  LoopbackServer server(always({.raw = httpReply(200, "late"), .held = true}));
  ASSERT_TRUE(server.ok());
  Http http;
  Outcome o;
  http.post(server.url(), {.body = "a=1"}, record(o));
  EXPECT_EQ(o.calls, 0);
  EXPECT_EQ(http.pending(), 1u);

  // Pumps go on returning while the server sits on the request.
  ASSERT_TRUE(pumpUntil(http, [&] { return server.requestCount() == 1; }));
  pumpFrames(http, 10);
  EXPECT_EQ(o.calls, 0);

  server.release();
  // The reply waits for a pump, however long the test sleeps.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(o.calls, 0);
  ASSERT_TRUE(pumpUntil(http, [&] { return o.calls > 0; }));
  EXPECT_EQ(o.thread, std::this_thread::get_id());
  EXPECT_EQ(o.reply.body, "late");
}

TEST(Http, TimesOutOnASilentServer) {
  LoopbackServer server(always({.silent = true}));
  ASSERT_TRUE(server.ok());
  Http http;
  Outcome o;
  http.post(server.url(), {.timeoutMs = 300}, record(o));
  ASSERT_TRUE(pumpUntil(http, [&] { return o.calls > 0; }));
  EXPECT_TRUE(o.reply.failed);
  EXPECT_EQ(o.reply.status, 0);
  EXPECT_NE(o.reply.error.find("timed out"), std::string::npos) << o.reply.error;
}

TEST(Http, CapsTheReplySize) {
  struct Case {
    size_t size;
    bool withLength;
    bool fails;
  };
  const Case cases[] = {
      {Http::kMaxReplyBytes, true, false},
      {Http::kMaxReplyBytes, false, false},
      {Http::kMaxReplyBytes + 1, true, true},
      // Of unknown length: only our own count stops it.
      {Http::kMaxReplyBytes + 1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.withLength ? " with length" : " without length"));
    LoopbackServer server(always({.raw = httpReply(200, std::string(c.size, 'r'), c.withLength)}));
    ASSERT_TRUE(server.ok());
    Http http;
    Outcome o;
    http.post(server.url(), {}, record(o));
    ASSERT_TRUE(pumpUntil(http, [&] { return o.calls > 0; }));
    EXPECT_EQ(o.reply.failed, c.fails) << o.reply.error;
    if (c.fails) {
      EXPECT_NE(o.reply.error.find("larger than 1048576 bytes"), std::string::npos) << o.reply.error;
      EXPECT_TRUE(o.reply.body.empty());
    } else {
      EXPECT_EQ(o.reply.body.size(), c.size);
    }
  }
}

TEST(Http, RefusedConnectionFailsOnce) {
  int port;
  {
    LoopbackServer gone(always({}));
    port = gone.port();
  }
  Http http;
  Outcome o;
  http.post("http://127.0.0.1:" + std::to_string(port) + "/", {}, record(o));
  ASSERT_TRUE(pumpUntil(http, [&] { return o.calls > 0; }));
  pumpFrames(http, 5);
  EXPECT_EQ(o.calls, 1);
  EXPECT_TRUE(o.reply.failed);
  EXPECT_FALSE(o.reply.error.empty());
}

TEST(Http, BadInputFailsAtTheNextPump) {
  char folder[] = "/tmp/kx-http-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  const std::string good = "http://127.0.0.1:9/";
  struct Case {
    const char* what;
    std::function<void(Http&, HttpCompletion)> send;
  };
  const Case cases[] = {
      {"empty address", [](Http& h, HttpCompletion d) { h.post("", {}, d); }},
      {"ftp", [](Http& h, HttpCompletion d) { h.post("ftp://127.0.0.1/x", {}, d); }},
      {"file", [](Http& h, HttpCompletion d) { h.post("file:///etc/passwd", {}, d); }},
      {"no scheme", [](Http& h, HttpCompletion d) { h.post("127.0.0.1/x", {}, d); }},
      {"scheme only", [](Http& h, HttpCompletion d) { h.post("https://", {}, d); }},
      {"header injection",
       [&](Http& h, HttpCompletion d) {
         h.post(good, {.headers = {{"X-A", "1\r\nX-B: 2"}}}, d);
       }},
      {"header name",
       [&](Http& h, HttpCompletion d) {
         h.post(good, {.headers = {{"X A", "1"}}}, d);
       }},
      {"no time-out", [&](Http& h, HttpCompletion d) { h.post(good, {.timeoutMs = 0}, d); }},
      {"download ftp",
       [&](Http& h, HttpCompletion d) { h.download("ftp://127.0.0.1/x", dir + "/a.png", d); }},
      {"download to nothing", [&](Http& h, HttpCompletion d) { h.download(good, "", d); }},
      {"download to a folder", [&](Http& h, HttpCompletion d) { h.download(good, dir + "/", d); }},
      {"download into a missing folder",
       [&](Http& h, HttpCompletion d) { h.download(good, dir + "/no/a.png", d); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Http http;
    Outcome o;
    c.send(http, record(o));
    EXPECT_EQ(o.calls, 0);
    http.pump();
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(o.reply.failed);
    EXPECT_FALSE(o.reply.error.empty());
    http.pump();
    EXPECT_EQ(o.calls, 1);
  }
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

// [SECTION] Downloads

class HttpDownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kx-http-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    dest_ = dir_ + "/banner1.png";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
  }
  // The names in the folder: a leftover temporary file shows here.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_, dest_;
};

TEST_F(HttpDownloadTest, ReplacesTheDestinationWithTheWholeFile) {
  std::string picture;
  for (int i = 0; i < 300000; ++i) picture += static_cast<char>(i * 7);
  LoopbackServer server([&](const LoopbackRequest& req) {
    if (req.target == "/moved")
      return LoopbackReply{.raw =
                               "HTTP/1.1 302 Found\r\nLocation: /pics/banner1.png\r\nContent-Length: 0\r\n"
                               "Connection: close\r\n\r\n"};
    return LoopbackReply{.raw = httpReply(200, picture)};
  });
  ASSERT_TRUE(server.ok());
  write(dest_, "old");
  Http http;
  Outcome o;
  http.download(server.url("/moved"), dest_, record(o));
  ASSERT_TRUE(pumpUntil(http, [&] { return o.calls > 0; }));
  EXPECT_FALSE(o.reply.failed) << o.reply.error;
  EXPECT_EQ(o.reply.status, 200);
  EXPECT_EQ(o.reply.path, dest_);
  EXPECT_TRUE(o.reply.body.empty());
  EXPECT_EQ(read(dest_), picture);
  EXPECT_EQ(files(), std::vector<std::string>{"banner1.png"});
  ASSERT_EQ(server.requestCount(), 2u);
  EXPECT_EQ(server.requests()[1].method, "GET");
}

TEST_F(HttpDownloadTest, FailureLeavesNoTraceAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    std::string raw;
    const char* error;
  };
  const Case cases[] = {
      {"not found", httpReply(404, "<html>missing</html>"), "HTTP status 404"},
      {"announced too large", httpReply(200, std::string(Http::kMaxDownloadBytes + 1, 'p')), "larger than"},
      {"too large", httpReply(200, std::string(Http::kMaxDownloadBytes + 1, 'p'), false), "larger than"},
      {"cut short",
       "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(500, 'p'), ""},
  };
  for (const auto& c : cases) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (existing ? ", over an old file" : ", no old file"));
      LoopbackServer server(always({.raw = c.raw}));
      ASSERT_TRUE(server.ok());
      fs::remove(dest_);
      if (existing) write(dest_, "old");
      Http http;
      Outcome o;
      http.download(server.url("/banner1.png"), dest_, record(o));
      ASSERT_TRUE(pumpUntil(http, [&] { return o.calls > 0; }));
      EXPECT_TRUE(o.reply.failed);
      EXPECT_NE(o.reply.error.find(c.error), std::string::npos) << o.reply.error;
      EXPECT_EQ(o.reply.path, dest_);
      if (existing) {
        EXPECT_EQ(read(dest_), "old");
        EXPECT_EQ(files(), std::vector<std::string>{"banner1.png"});
      } else {
        EXPECT_TRUE(files().empty());
      }
    }
  }
}

// [SECTION] Cancelling, owners and re-entry

TEST_F(HttpDownloadTest, CancelAllDropsEveryCompletion) {
  LoopbackServer server(always({.raw = httpReply(200, "late"), .held = true}));
  ASSERT_TRUE(server.ok());
  Http http;
  Outcome post, download, failedEarly;
  http.post(server.url(), {}, record(post));
  http.download(server.url("/banner1.png"), dest_, record(download));
  http.post("gopher://x", {}, record(failedEarly));
  http.pump();
  EXPECT_EQ(failedEarly.calls, 1);
  ASSERT_TRUE(pumpUntil(http, [&] { return server.requestCount() == 1; }));

  http.post("gopher://x", {}, record(failedEarly));  // finished, waiting for delivery
  http.cancelAll();
  EXPECT_EQ(http.pending(), 0u);
  // The worker removes the download's temporary file.
  EXPECT_TRUE(pumpUntil(http, [&] { return files().empty(); }));
  server.release();
  pumpFrames(http, 20);
  EXPECT_EQ(post.calls, 0);
  EXPECT_EQ(download.calls, 0);
  EXPECT_EQ(failedEarly.calls, 1);

  // The client is still usable.
  LoopbackServer next(always({.raw = httpReply(200, "again")}));
  Outcome after;
  http.post(next.url(), {}, record(after));
  ASSERT_TRUE(pumpUntil(http, [&] { return after.calls > 0; }));
  EXPECT_EQ(after.reply.body, "again");
}

// Outcomes the worker finished wait for a pump; a cancel before or during it drops them.
TEST_F(HttpDownloadTest, CancelAllDropsWhatTheWorkerFinishedButNoPumpDelivered) {
  LoopbackServer server(always({.raw = httpReply(200, "picture")}));
  ASSERT_TRUE(server.ok());
  Http http;
  int calls = 0;
  const auto cancelling = [&](const HttpReply&) {
    ++calls;
    http.cancelAll();
  };
  for (const char* name : {"a.png", "b.png", "c.png"})
    http.download(server.url(), dir_ + "/" + name, cancelling);
  // All three finish on the worker while no pump runs.
  const std::vector<std::string> inPlace = {"a.png", "b.png", "c.png"};
  for (int i = 0; i < 500 && files() != inPlace; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(files(), inPlace);
  pumpFrames(http, 10);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(http.pending(), 0u);
}

TEST(Http, CompletionsMayPostAndCancel) {
  Http http;
  int first = 0, second = 0, chained = 0;
  // Both fail at once and so arrive in the same pump; the first cancels the second.
  http.post("bad:1", {}, [&](const HttpReply&) {
    ++first;
    http.post("bad:3", {}, [&](const HttpReply&) { ++chained; });
    http.cancelAll();
    http.post("bad:4", {}, [&](const HttpReply&) { ++chained; });
  });
  http.post("bad:2", {}, [&](const HttpReply&) { ++second; });
  http.pump();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(chained, 0);  // a request made in a completion waits for the next pump
  http.pump();
  EXPECT_EQ(chained, 1);  // only the one made after the cancel
  EXPECT_EQ(second, 0);
}

TEST(Http, CompletionOfAGoneOwnerIsDropped) {
  LoopbackServer server(always({.raw = httpReply(200, "ok"), .held = true}));
  ASSERT_TRUE(server.ok());
  Http http;
  auto widget = std::make_shared<int>(0);
  auto module = std::make_shared<int>(0);
  Outcome gone, alive;
  http.post(server.url(), {.owner = widget}, record(gone));
  http.post(server.url(), {.owner = module}, record(alive));
  ASSERT_TRUE(pumpUntil(http, [&] { return server.requestCount() >= 1; }));
  widget.reset();
  server.release();
  ASSERT_TRUE(pumpUntil(http, [&] { return http.pending() == 0; }));
  EXPECT_EQ(gone.calls, 0);
  EXPECT_EQ(alive.calls, 1);
  EXPECT_EQ(alive.reply.body, "ok");
}

TEST_F(HttpDownloadTest, DestroyingTheClientDropsPendingRequestsAndEndsItsThread) {
  LoopbackServer server(always({.raw = httpReply(200, "late"), .held = true}));
  ASSERT_TRUE(server.ok());
  const int threadsBefore = networkThreads();
  Outcome post, download;
  {
    Http http;
    EXPECT_EQ(networkThreads(), threadsBefore + 1);
    http.post(server.url(), {}, record(post));
    http.download(server.url("/banner1.png"), dest_, record(download));
    ASSERT_TRUE(pumpUntil(http, [&] { return server.requestCount() == 1; }));

    // The download's file in the making has the one temporary form, and the start-up sweep leaves
    // it alone while this process runs.
    const std::vector<std::string> inFlight = files();
    ASSERT_EQ(inFlight.size(), 1u);
    long pid = 0;
    EXPECT_TRUE(isTemporaryFileName(inFlight[0], &pid)) << inFlight[0];
    EXPECT_EQ(inFlight[0].rfind("banner1.png.", 0), 0u) << inFlight[0];
    EXPECT_EQ(pid, long(getpid()));
    EXPECT_EQ(removeStaleTemporaryFiles(dir_), 0);
    EXPECT_EQ(files(), inFlight);
  }
  EXPECT_TRUE(networkThreadsBecome(threadsBefore));
  server.release();
  EXPECT_EQ(post.calls, 0);
  EXPECT_EQ(download.calls, 0);
  EXPECT_TRUE(files().empty());
}

TEST_F(HttpDownloadTest, DestroyingTheClientInTheMiddleOfAFloodEndsEverything) {
  // Bodies that take far longer to trickle in than the test waits.
  LoopbackServer server(always({.raw = httpReply(200, std::string(1 << 20, 'p')), .chunkBytes = 1}),
                        {.concurrent = true});
  ASSERT_TRUE(server.ok());
  const int threadsBefore = networkThreads();
  Outcome o;
  auto http = std::make_unique<Http>();
  for (int i = 0; i < 40; ++i)
    http->download(server.url(), dir_ + "/picture" + std::to_string(i) + ".png", record(o));
  ASSERT_TRUE(pumpUntil(*http, [&] { return server.requestCount() == 40; }));
  pumpFrames(*http, 5);
  const auto before = std::chrono::steady_clock::now();
  http.reset();
  const double destroyMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
  std::printf("destroying the client with 40 downloads under way took %.2f ms\n", destroyMs);
  EXPECT_TRUE(networkThreadsBecome(threadsBefore));
  EXPECT_EQ(o.calls, 0);
  EXPECT_TRUE(files().empty()) << "every temporary file is removed";
}

TEST(Http, SeveralRequestsInFlightEachCompleteOnce) {
  LoopbackServer server(
      [](const LoopbackRequest& req) { return LoopbackReply{.raw = httpReply(200, req.body)}; });
  ASSERT_TRUE(server.ok());
  Http http;
  Outcome o[3];
  for (int i = 0; i < 3; ++i) http.post(server.url(), {.body = "n=" + std::to_string(i)}, record(o[i]));
  ASSERT_TRUE(pumpUntil(http, [&] { return http.pending() == 0; }));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o[i].calls, 1);
    EXPECT_EQ(o[i].reply.body, "n=" + std::to_string(i));
  }
}

// [SECTION] Symbolic links

TEST_F(HttpDownloadTest, ASymbolicLinkAtTheDestinationIsNeverWrittenThrough) {
  char folder[] = "/tmp/kx-http-outside-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string outside = std::string(folder) + "/players-file";
  for (const bool plantedLate : {false, true}) {
    SCOPED_TRACE(plantedLate ? "planted while the file arrives" : "there from the start");
    write(outside, "the player's own file");
    fs::remove(dest_);
    LoopbackServer server(always({.raw = httpReply(200, "picture"), .held = true}));
    ASSERT_TRUE(server.ok());
    if (!plantedLate) fs::create_symlink(outside, dest_);
    Http http;
    Outcome o;
    http.download(server.url("/banner1.png"), dest_, record(o));
    if (plantedLate) {
      ASSERT_TRUE(pumpUntil(http, [&] { return server.requestCount() == 1; }));
      fs::create_symlink(outside, dest_);
    }
    server.release();
    ASSERT_TRUE(pumpUntil(http, [&] { return o.calls > 0; }));
    EXPECT_TRUE(o.reply.failed);
    EXPECT_NE(o.reply.error.find("symbolic link"), std::string::npos) << o.reply.error;
    EXPECT_EQ(read(outside), "the player's own file");
    EXPECT_TRUE(fs::is_symlink(dest_));
    EXPECT_EQ(fs::read_symlink(dest_), outside);
    EXPECT_EQ(files(), std::vector<std::string>{"banner1.png"}) << "no temporary file is left";
  }
  fs::remove_all(folder);
}

// [SECTION] The frame never waits

TEST_F(HttpDownloadTest, TheTransferAndItsFileWorkGoOnWithoutAnyPump) {
  const std::string picture(Http::kMaxDownloadBytes, 'p');
  LoopbackServer server(always({.raw = httpReply(200, picture), .held = true}));
  ASSERT_TRUE(server.ok());
  Http http;
  Outcome o;
  http.download(server.url("/banner1.png"), dest_, record(o));
  // Handing the request over may wait for a pump (the worker may hold its lock just then); the
  // held reply keeps anything from completing meanwhile.
  ASSERT_TRUE(pumpUntil(http, [&] { return server.requestCount() == 1; }));
  server.release();
  // From here not one pump: the file arrives, is synced and takes its name all the same.
  std::error_code ec;
  for (int i = 0; i < 500 && fs::file_size(dest_, ec) != picture.size(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(fs::file_size(dest_, ec), picture.size());
  EXPECT_EQ(files(), std::vector<std::string>{"banner1.png"});
  EXPECT_EQ(o.calls, 0) << "completions come only through the pump";
  ASSERT_TRUE(pumpUntil(http, [&] { return o.calls > 0; }));
  EXPECT_FALSE(o.reply.failed) << o.reply.error;
  EXPECT_EQ(read(dest_), picture);
}

// A pump only hands over what the worker finished: it reads no socket and touches no file. Its own
// work stays far under the 4 ms a frame can give it: 0.3 ms of processor time at worst seen under
// the sanitizers, where the old pump spent over 20 ms reading a flood. On the clock a pump takes
// 0.05 ms at worst (bench/http_pump_bench.cpp), but a loaded machine can stop any thread for a
// while: up to 104 ms seen with eight of these floods at once under the sanitizers. So the clock
// only has to stay under three frames; the test above shows the file work happens without pumps.
constexpr double kWorstPumpCpuMs = 4;
constexpr double kWorstPumpMs = 100;

TEST_F(HttpDownloadTest, NoPumpWaitsForTheNetworkOrTheDisk) {
  for (const auto& c : test::kFloodCases) {
    SCOPED_TRACE(c.name);
    const test::FloodResult r = test::runFlood(c, dir_);
    std::printf("%s: %zu pumps, median %.4f ms, worst %.4f ms (%.4f ms of processor time)\n", c.name,
                r.pumpMs.size(), r.quantile(0.5), r.worst(), r.worstCpu());
    EXPECT_EQ(r.whole, c.transfers) << r.firstError;
    EXPECT_LE(r.mostPerPump, Http::kMaxDeliveriesPerPump);
    EXPECT_LT(r.worstCpu(), kWorstPumpCpuMs);
    EXPECT_LT(r.worst(), kWorstPumpMs);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
  }
}

}  // namespace
}  // namespace kx
