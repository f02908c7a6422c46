// A small blocking HTTP/1.1 client on raw sockets for the server's tests: it can also send what no
// well-behaved client would (oversized parts, bytes dripped slowly, connections left open).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "protocol/actions.h"

namespace kx::test {

struct HttpResponse {
  int status = 0;  // 0: the connection ended without a status line
  std::string headers;
  std::string body;
};

// One client connection to 127.0.0.1. Every wait is bounded by the time-out given.
class Connection {
 public:
  explicit Connection(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return fd_ >= 0; }

  // False once the peer has closed or reset the connection.
  bool send(const std::string& bytes) {
    return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // Everything until the peer closes, or until the time-out; then the parsed response.
  HttpResponse receive(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::string raw;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (fd_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[65536];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      raw.append(buffer, static_cast<size_t>(n));
      if (complete(raw)) break;
    }
    return parse(raw);
  }

  // Whether the server closed the connection within the time-out (nothing more to read).
  bool closedByPeer(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buffer[4096];
        if (recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
      }
    }
    return false;
  }

 private:
  // A response whose body has arrived as far as its Content-Length says.
  static bool complete(const std::string& raw) {
    const size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const size_t at = lowered(raw.substr(0, end)).find("content-length:");
    if (at == std::string::npos) return false;
    return raw.size() >= end + 4 + std::stoul(raw.substr(at + 15));
  }

  static std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  static HttpResponse parse(const std::string& raw) {
    HttpResponse r;
    if (raw.rfind("HTTP/1.", 0) != 0 || raw.size() < 12) return r;
    r.status = std::stoi(raw.substr(9, 3));
    const size_t end = raw.find("\r\n\r\n");
    r.headers = raw.substr(0, end);
    if (end != std::string::npos) r.body = raw.substr(end + 4);
    return r;
  }

  int fd_;
};

inline std::string postRequest(const std::string& body, const std::string& type = "application/x-www-form-urlencoded") {
  return "POST " + std::string(kScriptPath) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " +
         type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline std::string getRequest(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// One raw request on a fresh connection.
inline HttpResponse roundTrip(int port, const std::string& request) {
  Connection c(port);
  if (!c.send(request)) return {};
  return c.receive();
}

inline HttpResponse post(int port, const std::string& body) { return roundTrip(port, postRequest(body)); }

}  // namespace kx::test
