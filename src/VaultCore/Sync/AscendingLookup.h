#pragma once
// Looks keys up in a sorted map in one pass over it when they are asked in ascending order, as a sync round asks for
// every item in turn: each lookup moves on from where the last one stopped instead of searching the whole map. A key
// asked out of order is searched for as usual. The map must outlive the lookup and stay unchanged meanwhile.

#include <map>

namespace drovane {

template <class Key, class Value>
class AscendingLookup {
  public:
    explicit AscendingLookup(const std::map<Key, Value>& map) : map_(map), next_(map.begin()) {}

    // The value at `key`, or null when the map has none.
    const Value* find(const Key& key) {
        if (next_ != map_.begin() && !(std::prev(next_)->first < key)) next_ = map_.lower_bound(key);
        while (next_ != map_.end() && next_->first < key) ++next_;
        if (next_ == map_.end() || key < next_->first) return nullptr;
        return &(next_++)->second;
    }

  private:
    const std::map<Key, Value>& map_;
    typename std::map<Key, Value>::const_iterator next_;
};

}  // namespace drovane
