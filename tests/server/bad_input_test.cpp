// Bad requests and abuse against a running server on 127.0.0.1: each gets its 4xx or is cut off,
// nothing is stored, and the server keeps answering.
#include <gtest/gtest.h>

#include <memory>

#include "protocol/layouts.h"
#include "tests/server/games.h"
#include "tests/server/http_client.h"
#include "tests/server/server_process.h"

namespace kx::test {
namespace {

using namespace std::chrono_literals;

class BadInput : public ::testing::Test {
 protected:
  explicit BadInput(const char* requestTimeout = "1")
      : server{folder.path(),
               {"--request-timeout", requestTimeout, "--max-per-address", "8", "--add-burst", "3", "--add-refill",
                "3600"}} {}

  ScratchFolder folder;
  ServerProcess server;

  void SetUp() override { ASSERT_NE(server.port(), 0) << server.log(); }

  std::size_t stored() {
    const auto reply = decodeBestPlayersReply(post(server.port(), "action=getbestplayers").body);
    return reply ? reply->entries.size() : 999;
  }

  void expectStillServing() {
    EXPECT_EQ(roundTrip(server.port(), getRequest("/healthz")).status, 200);
    EXPECT_EQ(stored(), 0u);
  }
};

std::string addBody(const Submission& s) { return requestBody(s); }

// The body of a valid submission with one field replaced.
std::string withField(const std::string& field, const std::string& value) {
  Submission s = game("good", 1700000000, 12);
  std::string body = addBody(s);
  const size_t at = body.find("&" + field + "=");
  const size_t end = body.find('&', at + 1);
  return body.substr(0, at) + "&" + field + "=" + value + (end == std::string::npos ? "" : body.substr(end));
}

TEST_F(BadInput, EachBadRequestGetsItsRefusal) {
  const std::string big(5000, 'a');
  const struct {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"no action", postRequest("score=5"), 400},
      {"unknown action", postRequest("action=drop"), 400},
      {"action twice", postRequest("action=getrank&action=add&score=1"), 400},
      {"not a form", postRequest("hello"), 400},
      {"malformed escape", postRequest("action=getrank&score=%G1"), 400},
      {"unknown field", postRequest("action=getbestplayers&limit=1000"), 400},
      {"rank of a negative score", postRequest("action=getrank&score=-1"), 400},
      {"rank of a score no game reaches", postRequest("action=getrank&score=9999999999"), 400},
      {"news without language", postRequest("action=getnews&version=v1.0.0"), 400},
      {"name too short", postRequest(withField("name", "abc")), 400},
      {"name too long", postRequest(withField("name", "abcdefghijk")), 400},
      {"name with a quote", postRequest(withField("name", "ab%27+OR+1")), 400},
      {"name with a section sign", postRequest(withField("name", "ab%C2%A7cd")), 400},
      {"difficulty 0", postRequest(withField("difficulty", "0")), 400},
      {"difficulty 5", postRequest(withField("difficulty", "5")), 400},
      {"stage 0", postRequest(withField("stage", "0")), 400},
      {"stage that the lines do not reach", postRequest(withField("stage", "3")), 400},
      {"score above the statistics", postRequest(withField("score", "99950")), 400},
      {"score not a number", postRequest(withField("score", "1e5")), 400},
      {"ts not a number", postRequest(withField("ts", "yesterday")), 400},
      {"ts negative", postRequest(withField("ts", "-5")), 400},
      {"data of six values", postRequest(withField("data", "10%3A00%7C12%7C0%7C0%7C0%7C1")), 400},
      {"data with a letter", postRequest(withField("data", "10%3A00%7C12%7C0%7C0%7Cx%7C1%7C0")), 400},
      {"wrong content type", postRequest("action=getbestplayers", "application/json"), 415},
      {"GET of the script", getRequest(std::string(kScriptPath)), 405},
      {"POST of /healthz", "POST /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", 405},
      {"unknown path", getRequest("/admin"), 404},
      {"picture outside the folder", getRequest("/pictures/../scores.db"), 404},
      {"hidden picture", getRequest("/pictures/.scores.db"), 404},
      {"body over 4 KiB", postRequest("action=getrank&score=1&x=" + big), 413},
      {"headers over 8 KiB",
       "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-Pad: " + std::string(9000, 'p') + "\r\n\r\n", 431},
  };
  for (const auto& c : cases) {
    const auto response = roundTrip(server.port(), c.request);
    EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
    EXPECT_EQ(std::count(response.body.begin(), response.body.end(), '\n'), response.status >= 400 ? 1 : 0) << c.what;
  }
  expectStillServing();
}

TEST_F(BadInput, OversizedPartsWithoutALengthAreCutOff) {
  const struct {
    const char* what;
    std::string request;
  } cases[] = {
      {"chunked body past 4 KiB",
       "POST " + std::string(kScriptPath) +
           " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n"
           "1000\r\n" + std::string(4096, 'a') + "\r\n10\r\n" + std::string(16, 'b') + "\r\n0\r\n\r\n"},
      {"headers of 64 KiB", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(65536, 'p') + "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    const auto response = roundTrip(server.port(), c.request);
    EXPECT_TRUE(response.status == 0 || (response.status >= 400 && response.status < 500)) << c.what << response.status;
  }
  expectStillServing();
}

TEST_F(BadInput, ASlowDripIsCutOffAtTheRequestDeadline) {
  Connection slow(server.port());
  const std::string request = postRequest("action=getbestplayers");
  const auto start = std::chrono::steady_clock::now();
  bool cut = false;
  // One byte every 100 ms beats any idle time-out; the 1 s deadline for the whole request does not.
  for (size_t i = 0; i < request.size() && std::chrono::steady_clock::now() - start < 5s; ++i) {
    if (!slow.send(request.substr(i, 1))) {
      cut = true;
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(cut || slow.closedByPeer(1s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  expectStillServing();
}

// The cap is tried with connections that send nothing: at the one-second request deadline of the
// other cases the server would close the first of them before, on a loaded machine, it had taken
// the last (seen under the sanitizers).
class HeldConnections : public BadInput {
 protected:
  HeldConnections() : BadInput("30") {}
};

TEST_F(HeldConnections, PastTheCapAreClosed) {
  // Nine from the same address: one of them is closed without an answer. Which one is up to the
  // server: its threads take connections side by side, so the last to arrive may be counted before
  // one that came earlier.
  std::vector<std::unique_ptr<Connection>> held;
  for (int i = 0; i < 9; ++i) held.push_back(std::make_unique<Connection>(server.port()));
  std::vector<bool> closed(held.size(), false);
  int closedCount = 0;
  const auto sweep = [&] {
    for (size_t i = 0; i < held.size(); ++i) {
      if (!closed[i] && held[i]->closedByPeer(10ms)) {
        closed[i] = true;
        ++closedCount;
      }
    }
  };
  const auto until = std::chrono::steady_clock::now() + 3s;
  do sweep();
  while (closedCount == 0 && std::chrono::steady_clock::now() < until);
  sweep();  // a second one closed would show here
  EXPECT_EQ(closedCount, 1);
  // The eight left are all counted now, so a tenth is closed too.
  EXPECT_EQ(post(server.port(), "action=getbestplayers").status, 0);
  held.clear();
  // The server notices the closed connections on its next poll.
  const auto healthyBy = std::chrono::steady_clock::now() + 3s;
  int status = 0;
  while (status != 200 && std::chrono::steady_clock::now() < healthyBy) {
    status = roundTrip(server.port(), getRequest("/healthz")).status;
    if (status != 200) std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(status, 200);
  expectStillServing();
}

TEST_F(BadInput, SubmissionsPastTheRateLimitWaitAndAreNotStored) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(post(server.port(), addBody(game("fast", 1700000000 + i, 12))).status, 200);
  const auto refused = post(server.port(), addBody(game("fast", 1700000099, 12)));
  EXPECT_EQ(refused.status, 429);
  EXPECT_NE(refused.headers.find("Retry-After: 3600"), std::string::npos) << refused.headers;
  EXPECT_NE(refused.body.find("retry in 3600 s"), std::string::npos) << refused.body;
  // Asking for a rank is not limited.
  EXPECT_EQ(post(server.port(), "action=getrank&score=50").status, 200);
  const auto reply = decodeBestPlayersReply(post(server.port(), "action=getbestplayers").body);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->entries.size(), 3u);
}

}  // namespace
}  // namespace kx::test
