// Laid-out galleys kept per thread under their layout identity: a byte string
// that describes the request completely. Bounded by entry count and by an
// estimate of the memory the entries hold; the least recently used go first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kx/ui/keyed_hash.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {

inline constexpr std::size_t kMaxKeyedTextBytes = 65'536;
inline constexpr std::size_t kMaxKeyedSections = 4'096;
inline constexpr std::size_t kMaxLayoutIdentityBytes = 1'048'576;
inline constexpr std::size_t kLayoutCacheEntries = 4'096;
inline constexpr std::size_t kLayoutCacheBytes = 8'388'608;

// Clears the buffer and writes the prefix and the job's identity; false when
// the job is over the key limits (the buffer then holds nothing useful).
bool write_layout_key(std::string_view prefix, const LayoutJob& job, std::string& buffer);
// The same for LayoutJob::simple(text, font, colour, wrap_width) with the
// format TextFormat::simple(font, colour), without building the job.
bool write_simple_layout_key(std::string_view text, const TextFormat& format, float wrap_width, std::string& buffer,
                             std::string_view prefix = {});

// Estimated bytes a galley holds (saturating sums).
std::size_t galley_cost(const Galley& galley);

class LayoutCache {
public:
    LayoutCache();

    std::shared_ptr<const Galley> lookup(std::string_view key);
    // Stores the galley under the key when it fits, evicting the least recently used.
    void insert(std::string_view key, std::shared_ptr<const Galley> galley);

    std::size_t size() const { return entries_.size(); }
    std::size_t total_cost() const { return total_; }
    bool contains(std::string_view key) const { return slot_of(key, hash_(key)) != kNone; }

    // The scratch buffer in which keys are built.
    std::string& scratch() { return scratch_; }

private:
    struct Entry {
        std::string key;
        std::uint64_t hash = 0;
        std::shared_ptr<const Galley> galley;
        std::size_t cost = 0;
        // Neighbours in the order of use, as entry positions: the next more
        // and the next less recently used, kNoEntry at either end.
        std::uint32_t newer = kNoEntry;
        std::uint32_t older = kNoEntry;
    };
    static constexpr std::size_t kNone = ~std::size_t{0};
    static constexpr std::uint32_t kNoEntry = ~std::uint32_t{0};

    std::size_t available() const;
    // The slot that holds the key, or kNone.
    std::size_t slot_of(std::string_view key, std::uint64_t hash) const;
    void remove_slot(std::size_t slot);
    void grow();
    // Takes entry `e` out of the order of use, or puts it in as the most
    // recently used.
    void unlink(std::uint32_t e);
    void link_newest(std::uint32_t e);

    std::string scratch_;
    KeyedHash hash_;
    // Entries in one array, found through an open-addressing index of
    // power-of-two size with linear probing; a slot holds an entry's position
    // plus one, 0 when free, and at most half the slots are in use.
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;
    std::uint32_t newest_ = kNoEntry;
    std::uint32_t oldest_ = kNoEntry;
    std::size_t total_ = 0;
};

// This thread's cache, created on first use.
LayoutCache& thread_layout_cache();

}  // namespace kx::ui
