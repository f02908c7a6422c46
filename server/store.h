// Where the leaderboard lives. The server talks to its store through this interface only, so a store
// shared by several servers can stand in for the embedded one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/layouts.h"
#include "protocol/request.h"

namespace kx::server {

enum class AddOutcome {
  stored,     // durable before this returns
  duplicate,  // the same ts, name and score were stored before; nothing written
  failed,     // the store could not write it
};

class Store {
 public:
  virtual ~Store() = default;

  // Stores a checked submission with the server's date of it.
  virtual AddOutcome add(const Submission& submission, const std::string& date) = 0;

  // The place a score would take: 1 + the number of stored scores at or above it (a tie ranks below
  // the stored score). O(log n).
  virtual std::int64_t rankOf(std::int64_t score) = 0;

  // The best entries, highest score first, and among equal scores the earlier submission first.
  // Nothing when the store cannot be read.
  virtual std::optional<std::vector<LeaderboardEntry>> best(std::size_t count) = 0;

  // Whether the store answers.
  virtual bool healthy() = 0;
};

}  // namespace kx::server
