// The registry of the match's physical identities (actors, projectiles,
// graves) with their gap-free ranks. Ranks, slots and the free-slot order are
// part of the digested match state, so every operation here is deterministic:
// the key index is an open-addressing table hashed over key fields only,
// used for lookups and never iterated.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace kx::client::hotseat_match::engine {

struct RegistryEntity {
    enum Category : std::uint8_t { kActor = 0, kProjectile = 1, kGrave = 2 };
    std::uint8_t category = kActor;
    std::uint8_t id = 0;       // actor slot (category 0)
    std::uint16_t index = 0;   // projectile or grave index (categories 1, 2)
    std::uint64_t serial = 0;  // categories 1, 2

    static RegistryEntity actor(std::uint8_t slot) { return {kActor, slot, 0, 0}; }
    static RegistryEntity projectile(std::uint16_t index, std::uint64_t serial) {
        return {kProjectile, 0, index, serial};
    }
    static RegistryEntity grave(std::uint16_t index, std::uint64_t serial) { return {kGrave, 0, index, serial}; }

    friend bool operator==(const RegistryEntity& a, const RegistryEntity& b) {
        if (a.category != b.category) return false;
        if (a.category == kActor) return a.id == b.id;
        return a.index == b.index && a.serial == b.serial;
    }
};

struct RegistryEntry {
    RegistryEntity key;
    std::uint32_t rank = 0;
    std::uint16_t slot = 0;
};

class CommonRegistry {
public:
    static constexpr std::size_t kInitialSlots = 608;
    static constexpr std::size_t kMaxSlots = 63'860;

    // 608 empty slots handed out 255, 254, …, 0, then 607, 606, …, 256.
    CommonRegistry();

    [[nodiscard]] std::expected<std::uint16_t, std::string> append(const RegistryEntity& key);
    void raise(std::uint16_t slot);
    [[nodiscard]] std::expected<void, std::string> remove(const RegistryEntity& key);
    std::optional<std::uint32_t> rank(const RegistryEntity& key) const;
    std::optional<std::uint16_t> slot_of(const RegistryEntity& key) const;
    std::vector<std::uint32_t> canonical_words() const;
    std::optional<RegistryEntity> find_actor_entry(std::uint8_t actor_slot) const;
    // Copies what `canonical_words` reads: the live entries, their order and
    // the free list. `to` answers nothing else afterwards (its index and its
    // other slots are left as they stand), so it is a copy for digests only.
    void copy_canonical_into(CommonRegistry& to) const;

    std::uint32_t live() const { return live_; }
    std::uint32_t free_count() const { return free_count_; }
    std::size_t slot_count() const { return entries_.size(); }
    const std::optional<RegistryEntry>& entry(std::uint16_t slot) const { return entries_[slot]; }

private:
    std::size_t find_bucket(const RegistryEntity& key) const;  // bucket holding key, or the empty one ending its run
    void index_insert(const RegistryEntity& key, std::uint16_t slot);
    void index_erase(const RegistryEntity& key);
    void index_grow();

    std::vector<std::optional<RegistryEntry>> entries_;
    std::vector<std::uint16_t> order_;
    std::vector<std::uint16_t> free_;
    // Open addressing with linear probing; a bucket holds slot + 1, 0 = empty.
    std::vector<std::uint16_t> buckets_;
    std::uint32_t indexed_ = 0;
    std::uint32_t live_ = 0;
    std::uint32_t free_count_ = 0;
};

}  // namespace kx::client::hotseat_match::engine
