// Things shared for as long as anything holds them: a map to weak pointers, whose entries for
// things that have gone are swept out now and then as the map grows.
#pragma once

#include <map>
#include <memory>

namespace kx {

template <class Key, class T>
class WeakCache {
 public:
  // The thing kept under key, while something still holds it; else nullptr.
  std::shared_ptr<T> find(const Key& key) const {
    const auto it = entries_.find(key);
    return it != entries_.end() ? it->second.lock() : nullptr;
  }

  void insert(const Key& key, const std::shared_ptr<T>& thing) {
    entries_[key] = thing;
    if (entries_.size() >= 2 * sizeAtSweep_ + 64) {
      std::erase_if(entries_, [](const auto& entry) { return entry.second.expired(); });
      sizeAtSweep_ = entries_.size();
    }
  }

  void clear() {
    entries_.clear();
    sizeAtSweep_ = 0;
  }

 private:
  std::map<Key, std::weak_ptr<T>> entries_;
  size_t sizeAtSweep_ = 0;
};

}  // namespace kx
