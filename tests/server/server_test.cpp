// The server as the game meets it, on 127.0.0.1: the four replies decoded by the client's decoders,
// pictures, /healthz, restarts, SIGTERM and the log lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <regex>

#include "protocol/layouts.h"
#include "tests/server/games.h"
#include "tests/server/http_client.h"
#include "tests/server/server_process.h"

namespace kx::test {
namespace {

using namespace std::chrono_literals;

// Starts a real server for each test, talks to it over HTTP and compares the decoded replies, the
// exit code and the log with what was sent. Requests pass through the protocol encoders and
// decoders, so both ends of the format are exercised. Scratch folders hold the database,
// configuration and logs, and a second server on the same folder shows what outlived the first.
// The rank helper turns an undecodable reply into -1, which no expected rank equals.
std::int64_t rankOf(int port, std::int64_t score) {
  const auto reply = decodeRankReply(post(port, requestBody(RankRequest{score})).body);
  return reply ? reply->rank : -1;
}

// A reply that does not decode gives an empty optional, which compares unequal to any AddReply, so
// a refusal fails the caller's check.
std::optional<AddReply> add(int port, const Submission& s) { return decodeAddReply(post(port, requestBody(s)).body); }

TEST(Server, AnswersTheGamesRequestsAndKeepsThemOverARestart) {
  ScratchFolder folder;
  const Submission first = game("Ann", 1700000000, 24), tie = game("bob b", 1700000100, 24), low = game("cy-9", 1700000200, 3);
  {
    ServerProcess server(folder.path());
    ASSERT_NE(server.port(), 0) << server.log();
    const auto empty = decodeBestPlayersReply(post(server.port(), "action=getbestplayers").body);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries.empty());
    // Rank is one more than the number of stored scores at or above the one asked for, hence 1 on
    // an empty board.
    EXPECT_EQ(rankOf(server.port(), 50), 1);
    Submission shortName = first;
    shortName.name = "Ann";
    // Three letters are too few for a name. The refusal must also leave no row behind, or the
    // count of three after the restart would be off.
    EXPECT_EQ(post(server.port(), requestBody(shortName)).status, 400);
    for (const auto* s : {&first, &tie, &low}) {
      Submission named = *s;
      // The fourth letter makes the name acceptable; the score stays the same because it comes
      // from the lines and difficulty.
      if (named.name == "Ann") named.name = "Anna";
      EXPECT_EQ(add(server.port(), named), AddReply{.stored = true});
    }
    // Waits for the process to end, so the next server opens the database after this one has let
    // go of it.
    EXPECT_EQ(server.stop(), 0);
  }
  ServerProcess server(folder.path());
  ASSERT_NE(server.port(), 0) << server.log();
  // The re-sent submission is acknowledged, not stored again.
  EXPECT_EQ(add(server.port(), tie), AddReply{.stored = false});
  const auto best = decodeBestPlayersReply(post(server.port(), "action=getbestplayers").body);
  ASSERT_TRUE(best);
  ASSERT_EQ(best->entries.size(), 3u);
  EXPECT_EQ(best->entries[0].name, "Anna");  // equal scores: the earlier submission first
  EXPECT_EQ(best->entries[1].name, "bob b");
  // The decoded entries carry their numbers as text, so the expected score is turned into a
  // string.
  EXPECT_EQ(best->entries[2].score, std::to_string(low.score));
  EXPECT_EQ(best->entries[1].stage, "3");
  EXPECT_EQ(best->entries[1].difficulty, "1");
  EXPECT_EQ(best->entries[1].data, formatStatistics(tie.stats));
  EXPECT_TRUE(std::regex_match(best->entries[0].date, std::regex(R"(\d{4}-\d{2}-\d{2})"))) << best->entries[0].date;
  EXPECT_EQ(rankOf(server.port(), first.score), 3);  // ties rank below both stored ones
  // Above both tied scores nothing is counted, giving 0 + 1.
  EXPECT_EQ(rankOf(server.port(), first.score + 50), 1);
  // Just below the lowest score all three rows count, giving 3 + 1.
  EXPECT_EQ(rankOf(server.port(), low.score - 50), 4);
}

TEST(Server, NewsAndPicturesFollowTheConfiguration) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "pictures");
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // server starts.
  std::ofstream(folder.path() / "pictures" / "banner_en.png") << "PNG-BYTES";
  std::ofstream(folder.path() / "news.json")
      << R"({"languages": {"en": {"newsId": 2, "newsText": "New|bricks", "banner": "banner_en.png",
                                  "adClickURL": "https://example.org/?a=b&c=d"},
                           "de": {"newsId": 2, "newsText": "Neue Steine"}}})";
  ServerProcess server(folder.path(), {"--config", (folder.path() / "news.json").string(), "--pictures",
                                       (folder.path() / "pictures").string()});
  ASSERT_NE(server.port(), 0) << server.log();
  // There is no entry for fr, so the English one answers. Its text holds a bar and its link holds
  // & and =, which must come through the reply's encoding unchanged.
  const auto en = decodeNewsReply(post(server.port(), requestBody(NewsRequest{"fr", "v1.0.0"})).body);
  ASSERT_TRUE(en);
  EXPECT_EQ(en->newsId, 2);
  EXPECT_EQ(en->newsText, "New|bricks");
  EXPECT_EQ(en->adClickURL, "https://example.org/?a=b&c=d");
  // The configuration leaves this key out, and it then reads as false.
  EXPECT_FALSE(en->forceCustomAds);
  const auto de = decodeNewsReply(post(server.port(), requestBody(NewsRequest{"de", "v1.0.0"})).body);
  ASSERT_TRUE(de);
  EXPECT_EQ(de->newsText, "Neue Steine");
  // The picture is fetched from the base address followed by its name.
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  // Asserted first because the next step cuts this prefix off: with port 40000 the base is 22
  // characters, and the rest of the address is the path to request.
  ASSERT_EQ(en->pictureBaseURL.substr(0, base.size()), base);
  const auto picture = roundTrip(server.port(), getRequest(en->pictureBaseURL.substr(base.size()) + en->bannerFile));
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.body, "PNG-BYTES");
  EXPECT_NE(picture.headers.find("image/png"), std::string::npos);
  EXPECT_EQ(roundTrip(server.port(), getRequest("/pictures/none.png")).status, 404);
}

TEST(Server, RefusesToStartOnAConfigurationItCannotUse) {
  ScratchFolder folder;
  std::ofstream(folder.path() / "news.json") << R"({"languages": {"en": {"banner": "../x.png"}}})";
  // The constructor stops waiting as soon as the child has ended, so a refused start need not use
  // up the five seconds.
  ServerProcess server(folder.path(), {"--config", (folder.path() / "news.json").string()});
  EXPECT_EQ(server.port(), 0);
  // The exit status noted while waiting for the port is returned without sending a signal. A
  // failed exec would show as 127 instead of 1.
  EXPECT_EQ(server.stop(), 1);
  EXPECT_NE(server.log().find("not a bare file name"), std::string::npos) << server.log();
}

TEST(Server, SigtermFinishesTheRequestInFlightAndExitsZero) {
  ScratchFolder folder;
  ServerProcess server(folder.path());
  ASSERT_NE(server.port(), 0) << server.log();
  const std::string request = postRequest(requestBody(game("late", 1700000000, 12)));
  Connection inFlight(server.port());
  // Content-Length states the whole body, so with five bytes held back the server must keep
  // waiting for the rest.
  ASSERT_TRUE(inFlight.send(request.substr(0, request.size() - 5)));
  std::this_thread::sleep_for(100ms);  // the headers are read: the request is in flight
  // stop() blocks until the process ends, and the process cannot finish this request before the
  // last bytes are sent below, so it runs on its own thread.
  std::thread stopper([&] { EXPECT_EQ(server.stop(SIGTERM), 0); });
  std::this_thread::sleep_for(100ms);
  // Two outcomes count as turned away. An accepted connection may be closed at once, or the
  // connect may fail; then the descriptor is -1, poll ignores it, closedByPeer runs out its time
  // and connected() decides.
  EXPECT_EQ(Connection(server.port()).closedByPeer(500ms) || !Connection(server.port()).connected(), true);
  ASSERT_TRUE(inFlight.send(request.substr(request.size() - 5)));
  const auto response = inFlight.receive();
  stopper.join();
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(decodeAddReply(response.body), AddReply{.stored = true});
  // The submission was durable before its answer.
  ServerProcess again(folder.path());
  // The one stored submission is at or above 0, so the rank is 1 + 1.
  EXPECT_EQ(rankOf(again.port(), 0), 2);
  // Each ServerProcess numbers its own log file, so the second server has not overwritten this
  // one.
  EXPECT_NE(server.log().find("\"event\":\"stopped\""), std::string::npos) << server.log();
}

TEST(Server, LogsOneStructuredLinePerRequest) {
  ScratchFolder folder;
  ServerProcess server(folder.path());
  ASSERT_NE(server.port(), 0) << server.log();
  EXPECT_EQ(roundTrip(server.port(), getRequest("/healthz")).status, 200);
  EXPECT_EQ(post(server.port(), "action=getrank&score=100").status, 200);
  EXPECT_EQ(post(server.port(), "action=getrank&score=x").status, 400);
  // The escape decodes to a line feed; written raw it would split the log line, and the parse
  // below would fail.
  EXPECT_EQ(post(server.port(), "action=%0Aevil").status, 400);
  // The log is read after the process has ended, when no more lines can be added.
  EXPECT_EQ(server.stop(), 0);
  std::vector<nlohmann::json> requests;
  std::istringstream lines(server.log());
  for (std::string line; std::getline(lines, line);) {
    // With exceptions turned off, a line that is not JSON comes back as a discarded value, and the
    // assertion can print it.
    const auto entry = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(entry.is_discarded()) << line;
    // Event lines such as the one for listening carry no status and are left out of the count.
    if (entry.contains("status")) requests.push_back(entry);
  }
  ASSERT_EQ(requests.size(), 4u);
  for (const auto& r : requests) {
    for (const char* key : {"time", "addr", "route", "action", "status", "ms"}) EXPECT_TRUE(r.contains(key)) << r << key;
    EXPECT_EQ(r["addr"], "127.0.0.1");
  }
  // A request's line is written when its answer has gone, from the server's own threads: the lines
  // of requests one after another may come in either order.
  const auto count = [&](const char* key, const nlohmann::json& value, int status) {
    return std::count_if(requests.begin(), requests.end(),
                         [&](const nlohmann::json& r) { return r[key] == value && r["status"] == status; });
  };
  EXPECT_EQ(count("route", "healthz", 200), 1);
  EXPECT_EQ(count("action", "getrank", 200), 1);
  EXPECT_EQ(count("action", "getrank", 400), 1);
  EXPECT_EQ(count("action", "-", 400), 1);  // a sender's text never reaches the log
}

}  // namespace
}  // namespace kx::test
