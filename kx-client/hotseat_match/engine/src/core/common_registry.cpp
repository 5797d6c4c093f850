// Registry operations. raise and remove touch every live entry once, which is
// what keeps ranks gap-free; lookups go through the key index.
#include "kx/client/hotseat_match/engine/core/common_registry.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kx/base/check.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Gives each registered identity a small slot number and a rank, where 0 is the front. entries_ is
// indexed by slot, order_ lists the live slots in its first live_ places, and free_ is a stack of
// unused slots. buckets_ is an open-addressed hash index from key to slot, storing slot + 1 so
// that 0 can mean empty. append and remove must keep all four in step, while raise changes ranks
// only.
constexpr std::size_t kInitialBuckets = 1024;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 31);
}

std::uint64_t key_hash(const RegistryEntity& key) {
    std::uint64_t h = mix(0, key.category);
    // Index and serial are left out for actors, so actor keys differing only there start at the
    // same bucket and the comparison in find_bucket decides between them.
    if (key.category == RegistryEntity::kActor) return mix(h, key.id);
    return mix(mix(h, key.index), key.serial);
}

}  // namespace

CommonRegistry::CommonRegistry()
    : entries_(kInitialSlots), order_(kInitialSlots, 0), free_(kInitialSlots, 0), buckets_(kInitialBuckets, 0) {
    std::size_t n = 0;
    // Slots are popped from the end, so 255 down to 0 are handed out first, then kInitialSlots - 1
    // down to 256.
    for (std::uint16_t s = 256; s < kInitialSlots; ++s) free_[n++] = s;
    for (std::uint16_t s = 0; s < 256; ++s) free_[n++] = s;
    free_count_ = static_cast<std::uint32_t>(kInitialSlots);
}

// Returns the bucket holding the key or, if it is absent, the empty bucket where it belongs;
// callers tell the two apart by testing for 0. The probe ends because index_insert keeps some
// buckets empty. The mask works only while the bucket count is a power of two, which doubling
// preserves.
std::size_t CommonRegistry::find_bucket(const RegistryEntity& key) const {
    const std::size_t mask = buckets_.size() - 1;
    std::size_t b = static_cast<std::size_t>(key_hash(key)) & mask;
    while (buckets_[b] != 0) {
        const auto& entry = entries_[buckets_[b] - 1];
        KX_CHECK(entry, "registered identity");
        if (entry->key == key) return b;
        b = (b + 1) & mask;
    }
    return b;
}

void CommonRegistry::index_insert(const RegistryEntity& key, std::uint16_t slot) {
    // Grow before the table passes seven eighths: 1024 buckets hold 896 keys.
    if ((indexed_ + 1) * 8 > buckets_.size() * 7) index_grow();
    // The search has to follow the growth step, because growing moves every key to a new table.
    buckets_[find_bucket(key)] = static_cast<std::uint16_t>(slot + 1);
    ++indexed_;
}

// The key must be indexed and its entry still present, since both the search and the shifting read
// keys through entries_.
void CommonRegistry::index_erase(const RegistryEntity& key) {
    const std::size_t mask = buckets_.size() - 1;
    std::size_t hole = find_bucket(key);
    buckets_[hole] = 0;
    --indexed_;
    // Shift later members of the probe run back so lookups never stop early.
    std::size_t b = (hole + 1) & mask;
    while (buckets_[b] != 0) {
        const std::size_t home = static_cast<std::size_t>(key_hash(entries_[buckets_[b] - 1]->key)) & mask;
        // A member may move back only if its home is not after the hole on the way to b. With hole
        // 10 and b 12, home 10 moves but home 11 stays, as a lookup starting at 11 would miss it
        // at 10. The second form covers a run that wraps past the table's end: with hole 1023 and
        // b 1, home 1023 moves and home 0 stays.
        const bool movable = hole <= b ? (home <= hole || home > b) : (home <= hole && home > b);
        if (movable) {
            buckets_[hole] = buckets_[b];
            buckets_[b] = 0;
            hole = b;
        }
        b = (b + 1) & mask;
    }
}

void CommonRegistry::index_grow() {
    std::vector<std::uint16_t> old(buckets_.size() * 2, 0);
    old.swap(buckets_);
    for (std::uint16_t value : old) {
        if (value == 0) continue;
        buckets_[find_bucket(entries_[value - 1]->key)] = value;
    }
}

std::expected<std::uint16_t, std::string> CommonRegistry::append(const RegistryEntity& key) {
    if (buckets_[find_bucket(key)] != 0) return std::unexpected("The physical identity is already registered.");
    std::uint16_t slot;
    if (free_count_ > 0) {
        slot = free_[--free_count_];
    } else {
        if (entries_.size() >= kMaxSlots) return std::unexpected("The bounded normal physical registry is full.");
        // The three arrays grow together, so free_ has room for every slot even if all are
        // released.
        entries_.emplace_back();
        order_.push_back(0);
        free_.push_back(0);
        slot = static_cast<std::uint16_t>(entries_.size() - 1);
    }
    // A new entry goes to the back: with three live entries it gets rank 3.
    entries_[slot] = RegistryEntry{key, live_, slot};
    index_insert(key, slot);
    order_[live_] = slot;
    ++live_;
    return slot;
}

void CommonRegistry::raise(std::uint16_t slot) {
    auto& target = entries_[slot];
    KX_CHECK(target, "live physical identity");
    const std::uint32_t c = target->rank;
    if (c == 0) return;
    for (std::uint32_t i = 0; i < live_; ++i) {
        auto& entry = entries_[order_[i]];
        KX_CHECK(entry, "live physical identity");
        // Only entries in front of the target step back. Raising rank 2 among ranks 0, 1, 2 gives
        // 1, 2, 0; order_ is not touched.
        if (entry->rank < c) ++entry->rank;
    }
    target->rank = 0;
}

std::expected<void, std::string> CommonRegistry::remove(const RegistryEntity& key) {
    const std::size_t bucket = find_bucket(key);
    if (buckets_[bucket] == 0) return std::unexpected("The physical identity is not registered.");
    const std::uint16_t slot = static_cast<std::uint16_t>(buckets_[bucket] - 1);
    const std::uint32_t r = entries_[slot]->rank;
    std::uint32_t position = live_;
    for (std::uint32_t i = 0; i < live_; ++i) {
        auto& entry = entries_[order_[i]];
        KX_CHECK(entry, "live physical identity");
        if (entry->rank > r) --entry->rank;
        if (order_[i] == slot) position = i;
    }
    KX_CHECK(position != live_, "live physical ID has its retained entry");
    // The last live slot fills the gap, so order_ is not kept in registration order: removing 5
    // from 5, 7, 9 leaves 9, 7. Ranks carry the real sequence.
    order_[position] = order_[live_ - 1];
    --live_;
    // This must precede the reset below, because the index search checks that the entry exists.
    // The released slot is then the next one append hands out.
    index_erase(key);
    entries_[slot].reset();
    free_[free_count_++] = slot;
    return {};
}

std::optional<std::uint16_t> CommonRegistry::slot_of(const RegistryEntity& key) const {
    const std::size_t bucket = find_bucket(key);
    if (buckets_[bucket] == 0) return std::nullopt;
    return static_cast<std::uint16_t>(buckets_[bucket] - 1);
}

std::optional<std::uint32_t> CommonRegistry::rank(const RegistryEntity& key) const {
    const auto slot = slot_of(key);
    if (!slot) return std::nullopt;
    return entries_[*slot]->rank;
}

// Writes both counts, six words per live entry and then the free stack. Entries follow order_, so
// registries with equal members but different histories can give different words.
std::vector<std::uint32_t> CommonRegistry::canonical_words() const {
    std::vector<std::uint32_t> words;
    words.reserve(2 + 6 * static_cast<std::size_t>(live_) + free_count_);
    words.push_back(live_);
    words.push_back(free_count_);
    for (std::uint32_t i = 0; i < live_; ++i) {
        const auto& entry = entries_[order_[i]];
        KX_CHECK(entry, "live physical identity");
        const auto& key = entry->key;
        const bool actor = key.category == RegistryEntity::kActor;
        words.push_back(entry->slot);
        words.push_back(key.category);
        words.push_back(actor ? key.id : key.index);
        words.push_back(actor ? 0u : static_cast<std::uint32_t>(key.serial));
        words.push_back(actor ? 0u : static_cast<std::uint32_t>(key.serial >> 32));
        words.push_back(entry->rank);
    }
    for (std::uint32_t i = 0; i < free_count_; ++i) words.push_back(free_[i]);
    return words;
}

// Copies live entries, their order, the free stack and the counts. The target's hash index is left
// as it was, so the copy serves functions that walk order_, such as canonical_words and
// find_actor_entry, not lookups by key.
void CommonRegistry::copy_canonical_into(CommonRegistry& to) const {
    to.entries_.resize(entries_.size());
    to.order_.resize(order_.size());
    to.free_.resize(free_.size());
    for (std::uint32_t i = 0; i < live_; ++i) {
        const std::uint16_t slot = order_[i];
        to.order_[i] = slot;
        to.entries_[slot] = entries_[slot];
    }
    std::copy_n(free_.begin(), free_count_, to.free_.begin());
    to.live_ = live_;
    to.free_count_ = free_count_;
}

std::optional<RegistryEntity> CommonRegistry::find_actor_entry(std::uint8_t actor_slot) const {
    for (std::uint32_t i = 0; i < live_; ++i) {
        const auto& entry = entries_[order_[i]];
        KX_CHECK(entry, "live physical identity");
        if (entry->key.category == RegistryEntity::kActor && entry->key.id == actor_slot) return entry->key;
    }
    return std::nullopt;
}

}  // namespace kx::client::hotseat_match::engine
