// Stored scores in an order-statistic tree: the count of scores at or above a value in O(log n).
// Each entry is its score and its row id, so equal scores stay apart.
#pragma once

#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <utility>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace kx::server {

class RankIndex {
 public:
  void insert(std::int64_t score, std::int64_t id);

  // How many entries have a score at or above the given one.
  std::int64_t countAtOrAbove(std::int64_t score) const;

  std::int64_t size() const;

 private:
  using Key = std::pair<std::int64_t, std::int64_t>;
  using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;

  mutable std::shared_mutex mutex_;
  Tree tree_;
};

}  // namespace kx::server
