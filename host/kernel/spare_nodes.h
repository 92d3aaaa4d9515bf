// Entries of an ordered map kept when they are removed and used again for
// the next entry put in, so that a map whose entries come and go at every
// request (a kernel buffer's block, a global alias, a stretch of the free
// list) takes nothing from the free store once it has held as many as it
// holds at once.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace stelo {

template <class Map>
class SpareNodes {
 public:
  using Node = typename Map::node_type;
  // At most `keep` removed entries are kept.
  explicit SpareNodes(size_t keep = 8) : keep_(keep) { nodes_.reserve(keep); }

  // Removes the entry at it, keeping its node.
  void erase(Map& map, typename Map::iterator it) { keep(map.extract(it)); }
  void keep(Node node) {
    if (node && nodes_.size() < keep_) nodes_.push_back(std::move(node));
  }
  // Puts key -> value in (a key the map does not hold), in a kept node when
  // there is one; the hint as for Map::insert.
  typename Map::iterator put(Map& map, typename Map::const_iterator hint,
                             const typename Map::key_type& key,
                             const typename Map::mapped_type& value) {
    if (nodes_.empty()) return map.emplace_hint(hint, key, value);
    Node node = std::move(nodes_.back());
    nodes_.pop_back();
    node.key() = key;
    node.mapped() = value;
    return map.insert(hint, std::move(node));
  }
  typename Map::iterator put(Map& map, const typename Map::key_type& key,
                             const typename Map::mapped_type& value) {
    return put(map, map.lower_bound(key), key, value);
  }

 private:
  std::vector<Node> nodes_;
  size_t keep_;
};

}  // namespace stelo
