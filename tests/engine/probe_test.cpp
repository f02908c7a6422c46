#include "engine/probe.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kx {
namespace {

// A listening socket on 127.0.0.1 that never accepts.
class Listener {
 public:
  explicit Listener(int backlog) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, backlog) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~Listener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port with nothing listening on it (bound once, then freed).
int closedPort() {
  Listener l(1);
  return l.port();
}

TEST(Probe, ConnectsToALoopbackListener) {
  Listener server(8);
  ASSERT_NE(server.port(), 0);
  EXPECT_TRUE(probeConnect("127.0.0.1", server.port(), 2000));
  // By name: "localhost" may resolve to ::1 first, which refuses; the next address must be tried.
  EXPECT_TRUE(probeConnect("localhost", server.port(), 2000));
}

TEST(Probe, FailsWhenRefused) {
  const int port = closedPort();
  ASSERT_NE(port, 0);
  EXPECT_FALSE(probeConnect("127.0.0.1", port, 2000));
}

TEST(Probe, GivesUpAtTheTimeOut) {
  // A full accept queue makes the kernel drop further handshakes: the connect hangs, as it would
  // against a host that does not answer.
  Listener server(0);
  ASSERT_NE(server.port(), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(server.port()));
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(probeConnect("127.0.0.1", server.port(), 300));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("timed out"), std::string::npos);
  for (int fd : fillers) close(fd);
}

TEST(Probe, RejectsBadTargets) {
  Listener server(8);
  struct Case {
    const char* host;
    int port;
    int timeoutMs;
  };
  const Case cases[] = {
      {"", server.port(), 1000},
      {"127.0.0.1", 0, 1000},
      {"127.0.0.1", 65536, 1000},
      {"127.0.0.1", -1, 1000},
      {"127.0.0.1", server.port(), 0},
      {"not a host name", server.port(), 1000},
      {"no-such-host.invalid", server.port(), 1000},  // fails by lookup or by the time-out
  };
  for (const auto& c : cases)
    EXPECT_FALSE(probeConnect(c.host, c.port, c.timeoutMs)) << c.host << ":" << c.port << " " << c.timeoutMs;
}

}  // namespace
}  // namespace kx
