// OrderedMap: text-keyed map that iterates in insertion order. The update writes its records
// and walks its lists "in the map's order", and files on disk must come out the same way on
// every run, so a hash map's order will not do. Replacing a value keeps the key's place.
// Not thread-safe; owned by the main thread like the rest of the update state.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace update {

template <class V>
class OrderedMap {
public:
    using Entry = std::pair<std::string, V>;

    // Adds or replaces; returns true when the key was new.
    bool Set(const std::string& key, V value) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            entries_[it->second].second = std::move(value);
            return false;
        }
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
        return true;
    }
    // Adds only when absent; returns false (and changes nothing) for a repeated key.
    bool Add(const std::string& key, V value) {
        if (index_.count(key)) return false;
        return Set(key, std::move(value));
    }
    bool Contains(const std::string& key) const { return index_.count(key) != 0; }
    const V* Find(const std::string& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    V* Find(const std::string& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool Erase(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        std::size_t pos = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
        for (std::size_t i = pos; i < entries_.size(); ++i) index_[entries_[i].first] = i;
        return true;
    }
    void Clear() {
        entries_.clear();
        index_.clear();
    }
    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const std::vector<Entry>& Entries() const { return entries_; }

    bool operator==(const OrderedMap& o) const { return entries_ == o.entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace update
