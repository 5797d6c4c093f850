// A table from Id to a value for the records a pass rebuilds: the entries sit
// in one array in the order they were added (an erased entry's place is
// taken by the last one), found through an open-addressing index with linear
// probing. Clearing keeps both allocations, so a pass that records as many
// widgets as the one before allocates nothing. Which slots are in use is kept
// apart in one bit a slot: that small array stays in the nearest cache, so a
// probe that meets a free slot, as most insertions into a table being refilled
// do, reads no slot at all and an insertion only writes one; clearing empties
// the bits alone. Ids are hash values already, so their low bits pick the
// home slot; each slot keeps its entry's Id beside the entry's index, so a
// probe reads only the slot array and touches the one entry it finds. Adding
// an entry may move the others: no reference into the table outlives the next
// insertion.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kx/ui/id.hpp"

namespace kx::ui {

template <class T>
class IdTable {
public:
    using value_type = std::pair<Id, T>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    iterator find(Id id) {
        const std::size_t s = slot_of(id);
        return s == kNone ? entries_.end() : entries_.begin() + static_cast<std::ptrdiff_t>(slots_[s].entry);
    }
    const_iterator find(Id id) const {
        const std::size_t s = slot_of(id);
        return s == kNone ? entries_.end() : entries_.begin() + static_cast<std::ptrdiff_t>(slots_[s].entry);
    }
    bool contains(Id id) const { return slot_of(id) != kNone; }
    // The entry of `id` at index `hint` when it is there, else wherever it is;
    // a hint from an earlier lookup spares the probe.
    iterator find_at(Id id, std::size_t hint) {
        if (hint < entries_.size() && entries_[hint].first == id)
            return entries_.begin() + static_cast<std::ptrdiff_t>(hint);
        return find(id);
    }

    // Asks the processor for the slot a lookup of `id` starts at. Always
    // inlined: a call to it, which only reads, could otherwise be dropped as
    // a call without effects.
    [[gnu::always_inline]] void prefetch(Id id) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[home(id)]);
    }

    template <class... Args>
    std::pair<iterator, bool> try_emplace(Id id, Args&&... args) {
        reserve_one();
        std::size_t s = home(id);
        while (used(s)) {
            if (slots_[s].id == id.value()) return {entries_.begin() + slots_[s].entry, false};
            s = (s + 1) & mask_;
        }
        if (entries_.size() == entries_.capacity()) entries_.reserve(std::max(slots_.size() / 2, entries_.size() + 1));
        entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(id),
                              std::forward_as_tuple(std::forward<Args>(args)...));
        slots_[s] = Slot{id.value(), static_cast<std::uint32_t>(entries_.size() - 1)};
        mark(s);
        return {entries_.end() - 1, true};
    }
    template <class V>
    std::pair<iterator, bool> insert_or_assign(Id id, V&& value) {
        auto r = try_emplace(id, std::forward<V>(value));
        if (!r.second) r.first->second = std::forward<V>(value);
        return r;
    }
    T& operator[](Id id) { return try_emplace(id).first->second; }

    bool erase(Id id) {
        const std::size_t s = slot_of(id);
        if (s == kNone) return false;
        remove_at(s);
        return true;
    }
    void erase(const_iterator it) { erase(it->first); }
    // Erases every entry the predicate picks; the others keep their order.
    template <class Pred>
    void erase_if(Pred pick) {
        if (std::erase_if(entries_, pick) != 0) reindex();
    }

    // Empties the table and keeps its capacity.
    void clear() {
        entries_.clear();
        empty_slots();
    }
    // Hands out the entry array, leaving the table empty; `storage` (emptied)
    // becomes its array, so a caller can give back one it took earlier.
    std::vector<value_type> release_entries(std::vector<value_type> storage) {
        std::vector<value_type> out = std::move(entries_);
        entries_ = std::move(storage);
        clear();
        return out;
    }
    void swap(IdTable& other) noexcept {
        entries_.swap(other.entries_);
        slots_.swap(other.slots_);
        used_.swap(other.used_);
        std::swap(mask_, other.mask_);
    }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};

    // An entry's Id and index, valid while the slot's bit is set.
    struct Slot {
        std::uint64_t id = 0;
        std::uint32_t entry = 0;
    };

    std::size_t home(Id id) const { return home(id.value()); }
    std::size_t home(std::uint64_t value) const { return static_cast<std::size_t>(value) & mask_; }
    bool used(std::size_t s) const { return ((used_[s >> 6] >> (s & 63)) & 1) != 0; }
    void mark(std::size_t s) { used_[s >> 6] |= std::uint64_t{1} << (s & 63); }
    void unmark(std::size_t s) { used_[s >> 6] &= ~(std::uint64_t{1} << (s & 63)); }

    std::size_t slot_of(Id id) const {
        if (slots_.empty()) return kNone;
        for (std::size_t s = home(id);; s = (s + 1) & mask_) {
            if (!used(s)) return kNone;
            if (slots_[s].id == id.value()) return s;
        }
    }

    // Every slot free: only the bits are written.
    void empty_slots() { std::fill(used_.begin(), used_.end(), std::uint64_t{0}); }

    // At most half the slots are in use. The check is inlined into every
    // insertion; the growth it rarely needs is not.
    void reserve_one() {
        if ((entries_.size() + 1) * 2 > slots_.size()) [[unlikely]]
            grow();
    }
    [[gnu::noinline]] void grow() {
        const std::size_t n = slots_.empty() ? 64 : slots_.size() * 2;
        slots_.assign(n, Slot{});
        used_.assign(n / 64, 0);
        mask_ = n - 1;
        entries_.reserve(n / 2);
        reindex();
    }

    void reindex() {
        empty_slots();
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            std::size_t s = home(entries_[e].first);
            while (used(s)) s = (s + 1) & mask_;
            slots_[s] = Slot{entries_[e].first.value(), static_cast<std::uint32_t>(e)};
            mark(s);
        }
    }

    // Empties slot `s` by shifting back the entries of its probe run that may
    // move, then fills the freed entry with the last one.
    void remove_at(std::size_t s) {
        const std::uint32_t removed = slots_[s].entry;
        std::size_t hole = s;
        for (std::size_t j = (s + 1) & mask_; used(j); j = (j + 1) & mask_) {
            const std::size_t h = home(slots_[j].id);
            const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
            if (!stays) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        unmark(hole);
        const std::uint32_t last = static_cast<std::uint32_t>(entries_.size() - 1);
        if (removed != last) {
            const std::size_t moved = slot_of(entries_[last].first);
            entries_[removed] = std::move(entries_[last]);
            slots_[moved].entry = removed;
        }
        entries_.pop_back();
    }

    std::vector<value_type> entries_;
    std::vector<Slot> slots_;
    std::vector<std::uint64_t> used_;  // bit s of word s / 64: slot s is in use
    std::size_t mask_ = 0;
};

// A set of Ids on an index of the same kind, with no entry array behind it:
// each slot holds the Id itself.
class IdSet {
public:
    bool contains(Id id) const {
        if (slots_.empty()) return false;
        for (std::size_t s = home(id.value());; s = (s + 1) & mask_) {
            if (!used(s)) return false;
            if (slots_[s].id == id.value()) return true;
        }
    }
    // Tells whether the id was new.
    bool insert(Id id) {
        if ((size_ + 1) * 2 > slots_.size()) [[unlikely]]
            grow();
        std::size_t s = home(id.value());
        while (used(s)) {
            if (slots_[s].id == id.value()) return false;
            s = (s + 1) & mask_;
        }
        slots_[s] = Slot{id.value(), stamp_};
        ++size_;
        return true;
    }
    bool erase(Id id) {
        if (slots_.empty()) return false;
        std::size_t s = home(id.value());
        for (;; s = (s + 1) & mask_) {
            if (!used(s)) return false;
            if (slots_[s].id == id.value()) break;
        }
        // Shift back the slots of the probe run that may move into the hole.
        std::size_t hole = s;
        for (std::size_t j = (s + 1) & mask_; used(j); j = (j + 1) & mask_) {
            const std::size_t h = home(slots_[j].id);
            const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
            if (!stays) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = Slot{};
        --size_;
        return true;
    }
    // Empties the set and keeps its capacity.
    void clear() {
        size_ = 0;
        if (++stamp_ == 0) {
            std::fill(slots_.begin(), slots_.end(), Slot{});
            stamp_ = 1;
        }
    }
    std::size_t size() const { return size_; }

private:
    // An Id, present while `stamp` is the set's.
    struct Slot {
        std::uint64_t id = 0;
        std::uint32_t stamp = 0;
    };

    std::size_t home(std::uint64_t value) const { return static_cast<std::size_t>(value) & mask_; }
    bool used(std::size_t s) const { return slots_[s].stamp == stamp_; }

    // At most half the slots are in use.
    [[gnu::noinline]] void grow() {
        std::vector<Slot> old = std::move(slots_);
        const std::uint32_t old_stamp = stamp_;
        const std::size_t n = old.empty() ? 64 : old.size() * 2;
        slots_.assign(n, Slot{});
        mask_ = n - 1;
        stamp_ = 1;
        for (const Slot& slot : old) {
            if (slot.stamp != old_stamp) continue;
            std::size_t s = home(slot.id);
            while (used(s)) s = (s + 1) & mask_;
            slots_[s] = Slot{slot.id, stamp_};
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
    std::uint32_t stamp_ = 1;
};

}  // namespace kx::ui
