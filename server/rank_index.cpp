/*
 * Guards the score tree with a shared mutex: counts run side by side, and an insert waits for
 * them.
 */
#include "server/rank_index.h"

#include <limits>
#include <mutex>

namespace kx::server {

void RankIndex::insert(std::int64_t score, std::int64_t id) {
  std::unique_lock lock(mutex_);
  tree_.insert({score, id});
}

std::int64_t RankIndex::countAtOrAbove(std::int64_t score) const {
  std::shared_lock lock(mutex_);
  // The smallest id sorts before every entry of this score, so ties are counted: for 20 among 10,
  // 20, 20, 30, one lies below and 3 remain.
  const auto below = tree_.order_of_key({score, std::numeric_limits<std::int64_t>::min()});
  return static_cast<std::int64_t>(tree_.size() - below);
}

std::int64_t RankIndex::size() const {
  std::shared_lock lock(mutex_);
  return static_cast<std::int64_t>(tree_.size());
}

}  // namespace kx::server
