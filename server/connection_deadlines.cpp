/*
 * Keeps a list of open connections and lets one thread shut down those whose deadline has passed.
 * The HTTP callbacks move a deadline, and the thread compares it with the clock about every 100
 * ms. The latest possible time stands for "no deadline". One mutex guards the list, the deadlines
 * and the stop flag.
 */
#include "server/connection_deadlines.h"

#include <sys/socket.h>

namespace kx::server {

namespace {

constexpr auto kCheckEvery = std::chrono::milliseconds(100);

}  // namespace

struct ConnectionDeadlines::Connection {
  int fd;
  Clock::time_point deadline;
};

ConnectionDeadlines::ConnectionDeadlines(std::chrono::milliseconds limit, std::function<void()> tick)
    : limit_(limit), tick_(std::move(tick)), watcher_([this] { watch(); }) {}

// The flag is set under the lock and the thread joined before the members it uses are destroyed.
ConnectionDeadlines::~ConnectionDeadlines() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

ConnectionDeadlines::Connection* ConnectionDeadlines::opened(int fd) {
  auto c = std::make_unique<Connection>(Connection{fd, Clock::now() + limit_});
  Connection* raw = c.get();
  std::lock_guard lock(mutex_);
  open_.emplace(raw, std::move(c));
  return raw;
}

void ConnectionDeadlines::requestReceived(Connection* c) {
  std::lock_guard lock(mutex_);
  c->deadline = Clock::time_point::max();
}

void ConnectionDeadlines::answered(Connection* c) {
  std::lock_guard lock(mutex_);
  c->deadline = Clock::now() + limit_;
}

// The library closes the socket only after telling us, so a socket still listed here is still its.
void ConnectionDeadlines::closed(Connection* c) {
  std::lock_guard lock(mutex_);
  open_.erase(c);
}

void ConnectionDeadlines::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, kCheckEvery);
    const auto now = Clock::now();
    for (auto& [raw, c] : open_) {
      if (c->deadline > now) continue;
      shutdown(c->fd, SHUT_RDWR);
      // Keeps the next rounds from shutting the same socket down again before closed() removes it.
      c->deadline = Clock::time_point::max();
    }
    // The tick runs unlocked, so slow work in it does not hold up the HTTP callbacks.
    lock.unlock();
    tick_();
    lock.lock();
  }
}

}  // namespace kx::server
