// A tiny HTTP server on 127.0.0.1 for tests: one thread, one connection at a time (or, when asked, a
// thread per connection), every wait bounded. The handler sees each request and says what goes
// back: raw bytes (whole, or trickled in small sends), a reply held until `release()`, or silence
// until the client leaves.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kx::test {

struct LoopbackRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lowerName) const {
    for (const auto& [n, v] : headers)
      if (n == lowerName) return v;
    return {};
  }
};

struct LoopbackReply {
  std::string raw;        // sent as it stands, then the connection closes
  bool held = false;      // wait for release() (or the client leaving) before sending
  bool silent = false;    // send nothing; keep the connection until the client leaves
  size_t chunkBytes = 0;  // when set, `raw` goes out in sends of this many bytes, each its own packet
};

struct LoopbackOptions {
  // A thread per connection, so that many transfers run at once; the handler then runs on several
  // threads at the same time.
  bool concurrent = false;
};

// A whole HTTP/1.1 reply. Without a length the body ends when the connection closes.
inline std::string httpReply(int status, const std::string& body, bool withLength = true) {
  std::string r = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n";
  if (withLength) r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return r + "\r\n" + body;
}

class LoopbackServer {
 public:
  using Handler = std::function<LoopbackReply(const LoopbackRequest&)>;
  static constexpr int kMaxWaitMs = 5000;  // the longest any wait of the server may last

  explicit LoopbackServer(Handler handler, LoopbackOptions options = {})
      : handler_(std::move(handler)), options_(options) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listen_, 128) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~LoopbackServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // Only the serving thread adds connection threads, and it has ended.
    for (std::thread& t : connections_) t.join();
    if (listen_ >= 0) close(listen_);
  }

  bool ok() const { return port_ != 0; }
  int port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Lets held replies go.
  void release() { released_ = true; }

  std::vector<LoopbackRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  size_t requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      if (options_.concurrent)
        connections_.emplace_back([this, client] { answer(client); });
      else
        answer(client);
    }
  }

  void answer(int client) {
    timeval limit{2, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    LoopbackRequest request;
    if (readRequest(client, request)) {
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      const LoopbackReply reply = handler_(request);
      if (reply.silent) {
        waitWhile(client, [] { return true; });
      } else {
        if (reply.held) waitWhile(client, [this] { return !released_; });
        if (reply.chunkBytes > 0) {
          const int one = 1;
          setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        sendAll(client, reply.raw, reply.chunkBytes);
      }
    }
    close(client);
  }

  // Waits while `keep` holds, until the client hangs up, the server stops or kMaxWaitMs passes.
  template <typename Keep>
  void waitWhile(int client, Keep keep) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxWaitMs);
    while (keep() && !stop_ && std::chrono::steady_clock::now() < end) {
      pollfd p{client, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char c;
        if (recv(client, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return;  // the client left
      }
    }
  }

  // Stops early when the server stops, so a long trickle never holds up its destructor.
  void sendAll(int fd, const std::string& data, size_t chunk = 0) {
    size_t sent = 0;
    while (sent < data.size() && !stop_) {
      const size_t len = chunk > 0 ? std::min(chunk, data.size() - sent) : data.size() - sent;
      const ssize_t n = send(fd, data.data() + sent, len, MSG_NOSIGNAL);
      if (n <= 0) return;  // the client left (a size cap) or stopped reading
      sent += static_cast<size_t>(n);
    }
  }

  static bool readRequest(int fd, LoopbackRequest& out) {
    std::string data;
    size_t headerEnd;
    char buf[4096];
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0 || data.size() > (1 << 20)) return false;
      data.append(buf, static_cast<size_t>(n));
    }
    const std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
    out.method = first.substr(0, sp1);
    out.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
      const size_t next = head.find("\r\n", lineEnd + 2);
      const std::string line =
          head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t v = line.find_first_not_of(' ', colon + 1);
        out.headers.emplace_back(name, v == std::string::npos ? "" : line.substr(v));
      }
      lineEnd = next;
    }
    const size_t length = std::strtoul(out.header("content-length").c_str(), nullptr, 10);
    out.body = data.substr(headerEnd + 4);
    while (out.body.size() < length) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      out.body.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  Handler handler_;
  LoopbackOptions options_;
  std::vector<std::thread> connections_;
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> released_{false};
  mutable std::mutex mutex_;
  std::vector<LoopbackRequest> requests_;
};

}  // namespace kx::test
