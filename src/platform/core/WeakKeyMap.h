#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace rt {

// A map keyed by objects it does not own: an entry goes when its object is destroyed. Keys
// compare by ownership, so a new object at a freed address never finds an old entry.
template <class K, class V>
class WeakKeyMap {
  public:
    // The value of a live key, or null.
    V* find(const std::shared_ptr<K>& key) {
        if (!key) {
            return nullptr;
        }
        auto it = map_.find(std::weak_ptr<K>(key));
        return it == map_.end() ? nullptr : &it->second;
    }
    const V* find(const std::shared_ptr<K>& key) const {
        return const_cast<WeakKeyMap*>(this)->find(key);
    }
    bool contains(const std::shared_ptr<K>& key) const { return find(key) != nullptr; }
    // The key's value, made when missing.
    V& operator[](const std::shared_ptr<K>& key) {
        purge();
        return map_[std::weak_ptr<K>(key)];
    }
    void set(const std::shared_ptr<K>& key, V value) { (*this)[key] = std::move(value); }
    bool erase(const std::shared_ptr<K>& key) {
        return key && map_.erase(std::weak_ptr<K>(key)) > 0;
    }
    // Calls fn(key, value) for every live entry; the entries of dead keys are dropped first.
    // fn may change the map: the walk goes over a copy of the keys.
    void forEach(const std::function<void(const std::shared_ptr<K>&, V&)>& fn) {
        purge();
        std::vector<std::shared_ptr<K>> keys;
        for (auto& [k, v] : map_) {
            if (auto s = k.lock()) {
                keys.push_back(std::move(s));
            }
        }
        for (auto& k : keys) {
            if (V* v = find(k)) {
                fn(k, *v);
            }
        }
    }
    // Live entries.
    std::size_t size() {
        purge();
        return map_.size();
    }
    void clear() { map_.clear(); }
    void purge() {
        for (auto it = map_.begin(); it != map_.end();) {
            it = it->first.expired() ? map_.erase(it) : std::next(it);
        }
    }

  private:
    std::map<std::weak_ptr<K>, V, std::owner_less<>> map_;
};

}  // namespace rt
