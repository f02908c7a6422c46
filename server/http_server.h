// The HTTP side: the form requests at the script path, the house-ad pictures under /pictures/ and
// /healthz, with the limits that keep one client from holding the server: body and header sizes,
// a deadline for each whole request, connections in total and per address.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "server/connection_deadlines.h"
#include "server/log.h"
#include "server/service.h"

struct MHD_Daemon;

namespace kx::server {

struct HttpLimits {
  std::size_t maxBodyBytes = 4096;
  std::size_t maxHeaderBytes = 8192;
  std::chrono::milliseconds requestTimeout{10000};
  unsigned maxConnections = 1000;
  unsigned maxConnectionsPerAddress = 64;
  unsigned threads = 4;
};

// The path prefix of the house-ad pictures.
inline constexpr std::string_view kPicturePath = "/pictures/";

class HttpServer {
 public:
  HttpServer(Service& service, Log& log, std::string pictureFolder, HttpLimits limits);
  ~HttpServer();

  // Serves on an already listening socket, which the server then owns. False, with the reason in
  // `error`, when the library does not start.
  bool start(int listenSocket, std::string& error);

  // Stops taking connections, lets the requests in flight finish (for `grace` at most), then closes
  // every connection.
  void stop(std::chrono::milliseconds grace);

  struct Exchange;

 private:
  friend struct Callbacks;

  Service& service_;
  Log& log_;
  const std::string pictureFolder_;
  const HttpLimits limits_;
  ConnectionDeadlines deadlines_;
  std::atomic<int> inFlight_{0};
  std::atomic<bool> stopping_{false};
  MHD_Daemon* daemon_ = nullptr;
};

// A socket listening on "host:port" (IPv4; port 0 picks a free one). -1, with the reason in
// `error`, when it cannot be made.
int listenOn(const std::string& hostAndPort, std::string& error);

// The address and port a listening socket is bound to, "127.0.0.1:8080".
std::string boundAddress(int socket);

}  // namespace kx::server
