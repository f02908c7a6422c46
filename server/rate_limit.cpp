#include "server/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace kx::server {

namespace {

// Past this many addresses, buckets that have filled up again are dropped: they hold nothing a new
// bucket would not.
constexpr std::size_t kBucketsBeforeSweep = 10000;

}  // namespace

double RateLimit::tokensAt(const Bucket& b, Clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - b.at).count();
  return std::min(burst_, b.tokens + seconds / refillSeconds_);
}

void RateLimit::forgetFullBuckets(Clock::time_point now) {
  std::erase_if(buckets_, [&](const auto& entry) { return tokensAt(entry.second, now) >= burst_; });
}

int RateLimit::take(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= kBucketsBeforeSweep) forgetFullBuckets(now);
  auto [it, added] = buckets_.try_emplace(address, Bucket{burst_, now});
  Bucket& b = it->second;
  b.tokens = tokensAt(b, now);
  b.at = now;
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) * refillSeconds_)));
}

}  // namespace kx::server
