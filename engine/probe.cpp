/*
 * Tests whether a TCP connection to a host can be opened within a time limit, and splits an http
 * or https address into a host and port that pass such a test's argument checks. One deadline,
 * fixed when the probe starts, bounds both the name lookup and the connection attempts, so a slow
 * lookup leaves less time to connect. A failed probe returns false and logs its reason. The probe
 * and its detached lookup thread share a single record, which lives until both have let go of it.
 */
#include "engine/probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/log.h"

namespace kx {

namespace {

using Clock = std::chrono::steady_clock;

struct AddressList {
  addrinfo* list = nullptr;
  ~AddressList() {
    if (list) freeaddrinfo(list);
  }
};

// A name lookup that may outlive the probe: getaddrinfo has no time-out, so it runs on a thread of
// its own, and when the probe gives up the thread finishes later and frees what it shares.
struct Lookup {
  // Guards done, status and list, which the lookup thread writes while the probe may be waiting.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  int status = 0;
  addrinfo* list = nullptr;
  ~Lookup() {
    if (list) freeaddrinfo(list);
  }
};

addrinfo hintsFor(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  return hints;
}

// Numeric addresses resolve at once; names go through a lookup bounded by the deadline.
// Returns the getaddrinfo status, or EAI_AGAIN with `timedOut` set when the deadline passed.
int resolve(const std::string& host, const std::string& port, Clock::time_point deadline, AddressList& out,
            bool& timedOut) {
  // AI_NUMERICHOST forbids a name lookup, so this call doesn't wait on the network; a host name
  // makes it fail with EAI_NONAME.
  const addrinfo numeric = hintsFor(AI_NUMERICHOST | AI_NUMERICSERV);
  const int status = getaddrinfo(host.c_str(), port.c_str(), &numeric, &out.list);
  if (status != EAI_NONAME) return status;

  auto lookup = std::make_shared<Lookup>();
  // Everything is captured by value, since the thread may still be running after the caller's
  // strings are gone.
  std::thread([lookup, host, port] {
    const addrinfo hints = hintsFor(AI_NUMERICSERV | AI_ADDRCONFIG);
    addrinfo* list = nullptr;
    const int s = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    std::lock_guard lock(lookup->mutex);
    lookup->status = s;
    lookup->list = list;
    lookup->done = true;
    lookup->finished.notify_one();
  }).detach();

  std::unique_lock lock(lookup->mutex);
  // The predicate covers a thread that finished before the wait began, as well as spurious
  // wake-ups.
  if (!lookup->finished.wait_until(lock, deadline, [&] { return lookup->done; })) {
    timedOut = true;
    return EAI_AGAIN;
  }
  out.list = lookup->list;
  // The list now belongs to out; left here, it would be freed a second time by ~Lookup.
  lookup->list = nullptr;
  return lookup->status;
}

// Rounds down to whole milliseconds, so 0.9 ms left counts as none. Never negative, because poll
// would take that as waiting without limit.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// One non-blocking connect, waited for until the deadline. 0 on success, else an errno value.
int connectOne(const addrinfo& a, Clock::time_point deadline) {
  const int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return errno;
  int error = 0;
  if (connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int ready;
      // A signal restarts the wait with the time recomputed, so interruptions can't stretch the
      // deadline.
      do {
        ready = poll(&p, 1, remainingMs(deadline));
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) {
        error = ETIMEDOUT;
      } else if (ready < 0) {
        error = errno;
      } else {
        // Becoming writable only means the attempt has ended; SO_ERROR tells how, with 0 for a
        // connection.
        socklen_t len = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
      }
    }
  }
  close(fd);
  return error;
}

}  // namespace

bool probeConnect(const std::string& host, int port, int timeoutMs) {
  const std::string where = host + ":" + std::to_string(port);
  if (host.empty() || port < 1 || port > 65535 || timeoutMs <= 0) {
    diag("probe: bad target \"" + where + "\" or time-out " + std::to_string(timeoutMs) + " ms");
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

  AddressList addresses;
  bool lookupTimedOut = false;
  const int status = resolve(host, std::to_string(port), deadline, addresses, lookupTimedOut);
  if (lookupTimedOut) {
    diag("probe: looking up " + host + " took longer than " + std::to_string(timeoutMs) + " ms");
    return false;
  }
  if (status != 0) {
    diag("probe: cannot resolve " + host + ": " + gai_strerror(status));
    return false;
  }

  // Try each address in the resolver's order (IPv6 and IPv4) while time is left.
  int error = ETIMEDOUT;
  // The first address that connects settles it; otherwise the last error is the one logged.
  for (const addrinfo* a = addresses.list; a; a = a->ai_next) {
    if (remainingMs(deadline) == 0) {
      error = ETIMEDOUT;
      break;
    }
    error = connectOne(*a, deadline);
    if (error == 0) return true;
  }
  diag("probe: no connection to " + where + ": " + std::strerror(error));
  return false;
}

// host is written only on success, but port may already have changed when false is returned.
bool splitHostPort(const std::string& address, std::string& host, int& port) {
  size_t start = 0;
  int defaultPort = 0;
  if (address.rfind("http://", 0) == 0) {
    start = 7;
    defaultPort = 80;
  } else if (address.rfind("https://", 0) == 0) {
    start = 8;
    defaultPort = 443;
  } else {
    return false;
  }
  const size_t end = address.find_first_of("/?#", start);
  std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.find('@') != std::string::npos) return false;
  port = defaultPort;
  std::string h = authority;
  if (!authority.empty() && authority[0] == '[') {  // [::1]:8080
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    // For "[::1]:8080" close is 4, giving host "::1" and the port text from index 6.
    h = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      const std::string p = authority.substr(close + 2);
      // At most five digits, so atoi can't overflow; the range check below refuses 0 and 65536 to
      // 99999.
      if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos || p.size() > 5) return false;
      port = std::atoi(p.c_str());
    }
  } else if (const size_t colon = authority.rfind(':'); colon != std::string::npos) {
    h = authority.substr(0, colon);
    const std::string p = authority.substr(colon + 1);
    if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos || p.size() > 5) return false;
    port = std::atoi(p.c_str());
  }
  if (h.empty() || port <= 0 || port > 65535) return false;
  for (char c : h)
    if (c <= ' ' || c == 0x7F) return false;
  host = h;
  return true;
}

}  // namespace kx
