// A token bucket per client address: `burst` tokens at most, one more every `refillSeconds`.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kx::server {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;

  RateLimit(double burst, double refillSeconds) : burst_(burst), refillSeconds_(refillSeconds) {}

  // Takes a token of the address. 0 when it was there, otherwise the whole seconds until the next one.
  int take(const std::string& address, Clock::time_point now);

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };

  double tokensAt(const Bucket& bucket, Clock::time_point now) const;
  void forgetFullBuckets(Clock::time_point now);

  const double burst_;
  const double refillSeconds_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace kx::server
