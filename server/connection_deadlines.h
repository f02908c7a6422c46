// A deadline for receiving each whole request, against senders that drip their bytes just fast
// enough to beat an idle time-out. A connection gets `limit` from its opening, and again from each
// answer it was sent, to deliver the next complete request; while its request is being answered it
// has none. An overdue connection's socket is shut down, which makes the HTTP library close it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kx::server {

class ConnectionDeadlines {
 public:
  using Clock = std::chrono::steady_clock;
  struct Connection;  // one per open connection, owned here

  // `tick` runs on the watching thread after every check (the server flushes its log there).
  ConnectionDeadlines(std::chrono::milliseconds limit, std::function<void()> tick);
  ~ConnectionDeadlines();

  Connection* opened(int fd);
  void requestReceived(Connection* c);
  void answered(Connection* c);
  void closed(Connection* c);

 private:
  void watch();

  const std::chrono::milliseconds limit_;
  const std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::unordered_map<Connection*, std::unique_ptr<Connection>> open_;
  std::thread watcher_;
};

}  // namespace kx::server
