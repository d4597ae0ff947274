// A hash map with open addressing (linear probing), for the fast indexes'
// lookups: keys and values sit inline in one array, so a lookup costs one or
// two cache lines however many entries there are. Emplace keeps the first
// value given for a key, as a walk of the records in order would find it;
// Erase (used when a dropped batch takes entries back) shifts the entries
// after it back, so no tombstones pile up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

template <class K, class V, class H = std::hash<K>>
class TFlatMap {
public:
    const V* Find(const K& key) const {
        if (slots_.empty()) return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.used) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    // Adds key -> value unless the key is present; true when added.
    bool Emplace(const K& key, V value) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.used) {
                s = Slot{key, std::move(value), true};
                ++size_;
                return true;
            }
            if (s.key == key) return false;
        }
    }
    // Removes the key; true when it was present. Allocates nothing.
    bool Erase(const K& key) {
        if (slots_.empty()) return false;
        size_t hole = Home(key);
        for (;; hole = (hole + 1) & mask_) {
            if (!slots_[hole].used) return false;
            if (slots_[hole].key == key) break;
        }
        // Every later entry of the run whose home does not lie cyclically in
        // (hole, j] moves into the hole, which then moves to where it was.
        for (size_t j = (hole + 1) & mask_; slots_[j].used; j = (j + 1) & mask_) {
            const size_t home = Home(slots_[j].key);
            const bool between = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (!between) {
                slots_[hole] = std::move(slots_[j]);
                hole = j;
            }
        }
        slots_[hole] = Slot{};
        --size_;
        return true;
    }
    void Clear() {
        slots_.clear();
        size_ = 0;
        mask_ = 0;
        shift_ = 64;
    }
    size_t Size() const { return size_; }

private:
    struct Slot {
        K key{};
        V value{};
        bool used = false;
    };
    size_t Home(const K& key) const {
        // Fibonacci hashing spreads keys whose hashes differ only in low or
        // high bits over the whole table.
        return static_cast<size_t>((static_cast<uint64_t>(H{}(key)) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    // A failed allocation leaves the map as it was.
    void Grow() {
        const size_t capacity = slots_.empty() ? 16 : slots_.size() * 2;
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        mask_ = capacity - 1;
        shift_ = 64;
        for (size_t c = capacity; c > 1; c >>= 1) --shift_;
        size_ = 0;
        for (Slot& s : old)
            if (s.used) Emplace(s.key, std::move(s.value));
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
    size_t mask_ = 0;
    unsigned shift_ = 64;  // 64 - log2(capacity)
};
