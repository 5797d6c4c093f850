// The class rule's checks, the palette image builder, the transform and the
// shading. Every check runs before any output is allocated.
#include "kx/client/hotseat_match/presentation/palette_classes.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KX_INDEXED_IMAGE_AVX2 1
#endif

#include <fmt/format.h>

#include "kx/base/byte_buffer.hpp"
#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::client::hotseat_match::presentation {
namespace environment {
namespace {

bool binary_alpha(std::span<const std::uint8_t> rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 0 && rgba[i] != 255) return false;
    return true;
}

// Open addressing at most half full: a key is the class above the four
// colour bytes, and 0 marks a free cell, so keys are stored plus one. The
// table starts small and doubles as entries arrive, so an image of a few
// colours touches a few cells; positions follow first appearance whatever
// the table's size.
class EntryTable {
public:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};

    EntryTable() : cells_(64) {}
    // Room for `entries` without growing.
    explicit EntryTable(std::uint32_t entries) : cells_(std::bit_ceil(2 * std::max<std::uint32_t>(entries, 32))) {
        shift_ = 64 - std::countr_zero(cells_.size());
    }

    // The key's position, a new one for a new key, or kNone past the bound.
    // A plain word rather than an optional, so the caller reads it back
    // from a register.
    std::uint32_t find_or_add(std::uint64_t key) {
        const std::uint64_t stored = key + 1;
        const std::size_t mask = cells_.size() - 1;
        std::size_t cell = first_cell(key);
        while (cells_[cell].key != 0) {
            if (cells_[cell].key == stored) return cells_[cell].position;
            cell = (cell + 1) & mask;
        }
        return add(key, cell);
    }

private:
    struct Cell {
        std::uint64_t key = 0;
        std::uint32_t position = 0;
    };

    __attribute__((noinline)) std::uint32_t add(std::uint64_t key, std::size_t cell) {
        if (count_ >= kPaletteImageMaxEntries) return kNone;
        if (2 * (count_ + 1) > cells_.size()) {
            grow();
            cell = free_cell(key);
        }
        cells_[cell] = {key + 1, count_};
        return count_++;
    }

    std::size_t first_cell(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_) & (cells_.size() - 1);
    }
    std::size_t free_cell(std::uint64_t key) const {
        std::size_t cell = first_cell(key);
        while (cells_[cell].key != 0) cell = (cell + 1) & (cells_.size() - 1);
        return cell;
    }
    void grow() {
        std::vector<Cell> old(2 * cells_.size());
        old.swap(cells_);
        --shift_;
        for (const Cell& c : old)
            if (c.key != 0) cells_[free_cell(c.key - 1)] = c;
    }

    std::vector<Cell> cells_;
    int shift_ = 58;  // 64 - log2 of the cell count
    std::uint32_t count_ = 0;
};

// std::lower_bound without branches on the data: a palette's colours
// come in no order, so a branching search would mostly guess wrong.
const std::uint64_t* first_not_below(std::span<const std::uint64_t> sorted, std::uint64_t value) {
    if (sorted.empty()) return sorted.data();
    const std::uint64_t* base = sorted.data();
    for (std::size_t n = sorted.size(); n > 1;) {
        const std::size_t half = n / 2;
        base = base[half] < value ? base + half : base;
        n -= half;
    }
    return base + (*base < value);
}

// A plane of `n` positions of `bytes` each, each written by its caller,
// then zeros to a multiple of four bytes.
void size_positions(ui::IndexedPixels& plane, std::size_t n, std::size_t bytes = 2) {
    plane.data.resize((bytes * n + 3) / 4 * 4);
    std::memset(plane.data.data() + bytes * n, 0, plane.data.size() - bytes * n);
}

// The planes an indexed picture is written to, by index.
struct IndexedPlanes {
    const std::uint8_t* indices;
    std::uint8_t* positions;  // one byte a pixel
    std::uint8_t* rgba;
    std::uint8_t* classes;
};

// What one index writes, in one word: its colour's four bytes as they lie in
// memory in the low half, then its position, its class and, in the top
// byte, a mark while it has no position yet.
constexpr int kPositionShift = 32, kClassShift = 48, kUnseenShift = 56;
constexpr std::uint64_t kUnseen = std::uint64_t{0xFF} << kUnseenShift;

void write_one_index(const IndexedPlanes& p, std::size_t i, const std::uint64_t* entry_of) {
    const std::uint64_t e = entry_of[p.indices[i]];
    const auto colour = static_cast<std::uint32_t>(e);
    p.positions[i] = static_cast<std::uint8_t>(e >> kPositionShift);
    std::memcpy(p.rgba + 4 * i, &colour, 4);
    p.classes[i] = static_cast<std::uint8_t>(e >> kClassShift);
}

// Four pixels a step from `i` while all four indices have positions; where
// the loop stops, the pixel it stopped at. Each step looks up one word a
// pixel and splits the four words into the three planes in vector lanes.
// Sixteen pixels of one index, which sprites mostly are around their
// shapes, are written from that one word.
std::size_t write_known_indices(const IndexedPlanes& p, std::size_t i, std::size_t n, const std::uint64_t* entry_of) {
#if defined(__SSE2__)
    static_assert(std::endian::native == std::endian::little);
    const __m128i low_byte = _mm_set1_epi32(0xFF), low_half = _mm_set1_epi32(0xFFFF);
    const auto four = [&](std::size_t at) {
        const std::uint8_t* v = p.indices + at;
        const __m128 low =
            _mm_castsi128_ps(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&entry_of[v[0]])),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&entry_of[v[1]]))));
        const __m128 high =
            _mm_castsi128_ps(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&entry_of[v[2]])),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&entry_of[v[3]]))));
        // The upper halves, position, class and mark of each pixel; the
        // mark sets a half's sign.
        const __m128 rest = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        if (_mm_movemask_ps(rest) != 0) return false;
        const __m128i colours = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i halves = _mm_castps_si128(rest);
        // Positions stay below 256 and classes are bytes, so the saturating
        // packs keep them.
        const __m128i positions = _mm_and_si128(halves, low_half);
        const __m128i classes = _mm_and_si128(_mm_srli_epi32(halves, 16), low_byte);
        const __m128i packed = _mm_packs_epi32(positions, classes);
        const __m128i bytes = _mm_packus_epi16(packed, packed);  // four positions, then four classes
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p.rgba + 4 * at), colours);
        const auto four_positions = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
        const auto four_classes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
        std::memcpy(p.positions + at, &four_positions, 4);
        std::memcpy(p.classes + at, &four_classes, 4);
        return true;
    };
    // Pixels that all repeat the pixel before them, which was written, are
    // written from its word: sprites are mostly runs of one index. The
    // word's three lanes are spread once for as long as it repeats.
    std::uint64_t spread_word = ~std::uint64_t{0};  // never a word with a position
    __m128i spread_colour = _mm_setzero_si128(), spread_position = spread_colour, spread_class = spread_colour;
    const auto spread = [&](std::size_t at) {
        const std::uint64_t e = entry_of[p.indices[at]];
        if (e == spread_word) return;
        spread_word = e;
        spread_colour = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(e)));
        spread_position = _mm_set1_epi8(static_cast<char>(e >> kPositionShift));
        spread_class = _mm_set1_epi8(static_cast<char>(e >> kClassShift));
    };
    const auto splat16 = [&](std::size_t at) {
        spread(at);
        for (std::size_t k = 0; k < 4; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p.rgba + 4 * (at + 4 * k)), spread_colour);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p.positions + at), spread_position);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p.classes + at), spread_class);
    };
    if (i == 0 && n >= 4) {
        if (!four(0)) return 0;
        i = 4;
    }
    while (i != 0 && i + 16 <= n) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.indices + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.indices + i - 1));
        auto repeats = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)));
        if (repeats == 0xFFFF) {
            splat16(i);
            i += 16;
            continue;
        }
        for (std::size_t k = 0; k < 4; ++k, i += 4)
            if (!four(i)) return i;
    }
    for (; i + 4 <= n; i += 4)
        if (!four(i)) return i;
#endif
    return i;
}

#if defined(KX_INDEXED_IMAGE_AVX2)
// write_known_indices eight pixels a step in 32-byte lanes, with runs of
// sixteen written in four stores; where eight pixels meet a new index, the
// narrow loop writes the four before it if it can. The same bytes.
[[gnu::target("avx2"), gnu::always_inline]] inline std::size_t write_known_indices_avx2(const IndexedPlanes& p,
                                                                                        std::size_t i, std::size_t n,
                                                                                        const std::uint64_t* entry_of) {
    // Within each 16-byte lane of four upper halves: their positions, then
    // their classes.
    const __m256i split = _mm256_setr_epi8(0, 4, 8, 12, 2, 6, 10, 14, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                           0, 4, 8, 12, 2, 6, 10, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const auto eight = [&](std::size_t at) __attribute__((target("avx2"), always_inline)) {
        const std::uint8_t* v = p.indices + at;
        // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7, so that lane-wise shuffles
        // put pixels 0 to 3 in the lower lane and 4 to 7 in the upper.
        const auto words = [&](std::size_t a, std::size_t b) __attribute__((target("avx2"), always_inline)) {
            return _mm256_castsi256_ps(
                _mm256_setr_epi64x(static_cast<long long>(entry_of[v[a]]), static_cast<long long>(entry_of[v[a + 1]]),
                                   static_cast<long long>(entry_of[v[b]]), static_cast<long long>(entry_of[v[b + 1]])));
        };
        const __m256 one = words(0, 4), other = words(2, 6);
        // The upper halves, position, class and mark of each pixel; the
        // mark sets a half's sign.
        const __m256 rest = _mm256_shuffle_ps(one, other, _MM_SHUFFLE(3, 1, 3, 1));
        if (_mm256_movemask_ps(rest) != 0) return false;
        const __m256i colours = _mm256_castps_si256(_mm256_shuffle_ps(one, other, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256i parts = _mm256_shuffle_epi8(_mm256_castps_si256(rest), split);
        const __m128i low = _mm256_castsi256_si128(parts), high = _mm256_extracti128_si256(parts, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.rgba + 4 * at), colours);
        // Positions 0 to 7, then classes 0 to 7.
        const __m128i bytes = _mm_unpacklo_epi32(low, high);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p.positions + at), bytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p.classes + at), _mm_unpackhi_epi64(bytes, bytes));
        return true;
    };
    std::uint64_t spread_word = ~std::uint64_t{0};  // never a word with a position
    __m256i spread_colour = _mm256_setzero_si256();
    __m128i spread_position = _mm_setzero_si128(), spread_class = spread_position;
    const auto splat16 = [&](std::size_t at) __attribute__((target("avx2"), always_inline)) {
        const std::uint64_t e = entry_of[p.indices[at]];
        if (e != spread_word) {
            spread_word = e;
            spread_colour = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(e)));
            spread_position = _mm_set1_epi8(static_cast<char>(e >> kPositionShift));
            spread_class = _mm_set1_epi8(static_cast<char>(e >> kClassShift));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.rgba + 4 * at), spread_colour);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.rgba + 4 * at + 32), spread_colour);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p.positions + at), spread_position);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p.classes + at), spread_class);
    };
    const auto narrow_four = [&](std::size_t at) __attribute__((target("avx2"), always_inline)) {
        return write_known_indices(p, at, std::min(at + 4, n), entry_of);
    };
    if (i == 0) {
        i = narrow_four(0);
        if (i < 4) return i;
    }
    while (i + 16 <= n) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.indices + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.indices + i - 1));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)) == 0xFFFF) {
            splat16(i);
            i += 16;
            continue;
        }
        for (std::size_t k = 0; k < 2; ++k, i += 8)
            if (!eight(i)) return narrow_four(i);
    }
    for (; i + 8 <= n; i += 8)
        if (!eight(i)) return narrow_four(i);
    return write_known_indices(p, i, n, entry_of);
}
#endif

// The positions indices take where they are first met, in order: each
// index's word takes the position of its group of equal entries. The words
// and the positions by group are the caller's, which lists the indices
// placed so that it can put back just their words and groups.
struct FirstSights {
    FirstSights(const std::array<std::uint8_t, 256>& groups, std::uint64_t* entries, std::uint16_t* positions)
        : equal_group(groups), entry_of(entries), position_of(positions) {}

    const std::array<std::uint8_t, 256>& equal_group;
    std::uint64_t* entry_of;
    std::uint16_t* position_of;            // by group, 0xFFFF while it has none
    std::array<std::uint8_t, 256> placed;  // the index whose entry each position takes, the first placed_count
    std::size_t placed_count = 0;
    std::array<std::uint8_t, 256> touched;  // every index placed, the first touched_count
    std::size_t touched_count = 0;

    // Scalar code only, so the wide loop may call it.
    [[gnu::noinline]] void place(std::uint8_t v) {
        std::uint16_t& position = position_of[equal_group[v]];
        if (position == 0xFFFF) {
            position = static_cast<std::uint16_t>(placed_count);
            placed[placed_count++] = v;
        }
        if ((entry_of[v] & kUnseen) != 0) touched[touched_count++] = v;
        entry_of[v] = (entry_of[v] & ~kUnseen) | std::uint64_t{position} << kPositionShift;
    }
};

// Where the loop over known indices stopped at `i`: the new indices of the
// next four pixels (or of the last few) are placed in pixel order and those
// pixels written one by one. The pixel to go on from.
[[gnu::always_inline]] inline std::size_t write_new_indices(const IndexedPlanes& p, std::size_t i, std::size_t n,
                                                            FirstSights& sights) {
    const std::size_t end = std::min<std::size_t>(i + 4, n);
    for (; i < end; ++i) {
        if ((sights.entry_of[p.indices[i]] & kUnseen) != 0) [[unlikely]]
            sights.place(p.indices[i]);
        write_one_index(p, i, sights.entry_of);
    }
    return i;
}

// Every pixel: runs whose indices were all met before, then the new ones.
void write_indices_narrow(const IndexedPlanes& p, std::size_t n, FirstSights& sights) {
    for (std::size_t i = 0; i < n;) i = write_new_indices(p, write_known_indices(p, i, n, sights.entry_of), n, sights);
}
#if defined(KX_INDEXED_IMAGE_AVX2)
// A sprite atlas mostly holds a handful of indices. While at most 16 have
// been met, 32 pixels at a time find their positions by comparing their
// indices with those met, then take their classes and colours from tables
// by position. Where the 32 hold an index not met yet, those before it are
// written so, it takes its position as the general loop gives it, and the
// next 32 start after it. The pixel to go on from: past the last 32, or the
// pixel of a seventeenth index.
[[gnu::target("avx2"), gnu::always_inline]] inline std::size_t write_few_indices_avx2(const IndexedPlanes& p,
                                                                                      std::size_t n,
                                                                                      FirstSights& sights) {
    constexpr std::size_t kMost = 16;
    std::size_t met_count = 0;
    // Each index met and its position plus one.
    __m256i met_index[kMost], met_position[kMost];
    // The same by low nibble: each index met lies in the first of up to
    // four tables whose slot for its nibble is free, beside its position
    // plus one; a free slot holds an index of another nibble. A pixel can
    // only be the index in its nibble's slot of some table, so one shuffle
    // and one compare a table find it, where the list above takes a compare
    // an index. The tables serve while they take fewer steps than the list.
    constexpr std::size_t kTables = 4;
    __m256i table_index[kTables], table_position[kTables];
    std::array<std::uint32_t, kTables> slots_taken{};
    std::size_t table_count = 0;
    bool tables_full = false, by_tables = false;
    // By position: each one's colour, the first eight and the rest, and
    // class in both halves. A new position is blended into them where they
    // lie in registers: a store to memory read back as a whole vector would
    // wait for the store.
    __m256i low_colours = _mm256_setzero_si256(), high_colours = low_colours, class_table = low_colours;
    const __m256i low_lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i high_lanes = _mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i class_lanes = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5,
                                                 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const std::uint8_t* const indices = p.indices;
    std::uint8_t* const positions_out = p.positions;
    std::uint8_t* const classes_out = p.classes;
    std::uint8_t* const rgba_out = p.rgba;
    std::size_t i = 0;
    while (i + 32 <= n) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + i));
        // 255, which no position is, where no index met matches. The indices
        // met differ, so a pixel matches one at most: its position plus one
        // is the OR over all, in two independent chains, less one.
        const __m256i none = _mm256_set1_epi8(-1);
        __m256i found = _mm256_setzero_si256(), also_found = found;
        if (by_tables) {
            const __m256i slot = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
            for (std::size_t t = 0; t < table_count; ++t) {
                const __m256i here = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table_index[t], slot), v);
                found = _mm256_or_si256(found, _mm256_and_si256(here, _mm256_shuffle_epi8(table_position[t], slot)));
            }
        } else {
            std::size_t k = 0;
            for (; k + 2 <= met_count; k += 2) {
                found = _mm256_or_si256(found, _mm256_and_si256(_mm256_cmpeq_epi8(v, met_index[k]), met_position[k]));
                also_found = _mm256_or_si256(
                    also_found, _mm256_and_si256(_mm256_cmpeq_epi8(v, met_index[k + 1]), met_position[k + 1]));
            }
            if (k < met_count)
                found = _mm256_or_si256(found, _mm256_and_si256(_mm256_cmpeq_epi8(v, met_index[k]), met_position[k]));
        }
        const __m256i positions = _mm256_add_epi8(_mm256_or_si256(found, also_found), none);
        // Pixels past an index not met are written again from after it.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(positions_out + i), positions);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(classes_out + i), _mm256_shuffle_epi8(class_table, positions));
        // Each eight pixels' positions in 32-bit lanes, for the colour tables.
        const __m128i low_half = _mm256_castsi256_si128(positions);
        const __m128i high_half = _mm256_extracti128_si256(positions, 1);
        const __m256i at[4] = {_mm256_cvtepu8_epi32(low_half), _mm256_cvtepu8_epi32(_mm_srli_si128(low_half, 8)),
                               _mm256_cvtepu8_epi32(high_half), _mm256_cvtepu8_epi32(_mm_srli_si128(high_half, 8))};
        if (met_count > 8) {
            // Past eight positions, position bit 3 picks the upper table.
#pragma GCC unroll 4
            for (std::size_t q = 0; q < 4; ++q) {
                const __m256 low = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low_colours, at[q]));
                const __m256 high = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high_colours, at[q]));
                const __m256 colour = _mm256_blendv_ps(low, high, _mm256_castsi256_ps(_mm256_slli_epi32(at[q], 28)));
                _mm256_storeu_ps(reinterpret_cast<float*>(rgba_out + 4 * (i + 8 * q)), colour);
            }
        } else {
#pragma GCC unroll 4
            for (std::size_t q = 0; q < 4; ++q)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(rgba_out + 4 * (i + 8 * q)),
                                    _mm256_permutevar8x32_epi32(low_colours, at[q]));
        }
        const auto unmet = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(positions, none)));
        if (unmet == 0) [[likely]] {
            i += 32;
            continue;
        }
        i += static_cast<std::size_t>(std::countr_zero(unmet));
        if (met_count == kMost) return i;
        const std::uint8_t value = indices[i];
        if ((sights.entry_of[value] & kUnseen) != 0) sights.place(value);
        write_one_index(p, i, sights.entry_of);
        const std::uint64_t e = sights.entry_of[value];
        const auto position = static_cast<std::uint8_t>(e >> kPositionShift);
        met_index[met_count] = _mm256_set1_epi8(static_cast<char>(value));
        met_position[met_count] = _mm256_set1_epi8(static_cast<char>(position + 1));
        ++met_count;
        if (!tables_full) {
            const unsigned nibble = value & 0x0F;
            std::size_t t = 0;
            while (t < table_count && (slots_taken[t] >> nibble & 1) != 0) ++t;
            if (t == kTables) {
                tables_full = true;
            } else {
                if (t == table_count) {
                    table_index[t] = _mm256_xor_si256(class_lanes, _mm256_set1_epi8(1));
                    table_position[t] = _mm256_setzero_si256();
                    ++table_count;
                }
                slots_taken[t] |= 1u << nibble;
                const __m256i at = _mm256_cmpeq_epi8(class_lanes, _mm256_set1_epi8(static_cast<char>(nibble)));
                table_index[t] = _mm256_blendv_epi8(table_index[t], met_index[met_count - 1], at);
                table_position[t] = _mm256_blendv_epi8(table_position[t], met_position[met_count - 1], at);
            }
        }
        // A table costs about as much as two compares of the list.
        by_tables = !tables_full && 2 * table_count < met_count;
        // Positions are given in order, each below the count of indices met.
        const __m256i colour = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(e)));
        const __m256i at_word = _mm256_set1_epi32(position);
        low_colours = _mm256_blendv_epi8(low_colours, colour, _mm256_cmpeq_epi32(low_lanes, at_word));
        high_colours = _mm256_blendv_epi8(high_colours, colour, _mm256_cmpeq_epi32(high_lanes, at_word));
        class_table = _mm256_blendv_epi8(class_table, _mm256_set1_epi8(static_cast<char>(e >> kClassShift)),
                                         _mm256_cmpeq_epi8(class_lanes, _mm256_set1_epi8(static_cast<char>(position))));
        ++i;
    }
    return i;
}

// The same in one function built for the processor, with everything it
// calls built into it: 16-byte code run between 32-byte steps costs more
// than the steps save, so the loop never leaves it for vector code.
[[gnu::target("avx2"), gnu::flatten]] void write_indices_avx2(const IndexedPlanes& p, std::size_t n,
                                                              FirstSights& sights) {
    for (std::size_t i = write_few_indices_avx2(p, n, sights); i < n;)
        i = write_new_indices(p, write_known_indices_avx2(p, i, n, sights.entry_of), n, sights);
}

// Sprite atlases in 64-byte lanes, where the processor can shuffle bytes
// across them: each pixel's position comes from a table of all 256 indices
// held in four registers (0xFF for an index not met yet), its class and
// colour from tables by position, so a step costs the same however many
// indices were met. An index not met is handled as write_few_indices_avx2
// handles it. The pixel to go on from: past the last, or that of the index
// that would take a 65th position.
[[gnu::target("avx512f,avx512bw,avx512vbmi"), gnu::always_inline]] inline std::size_t write_few_indices_avx512(
    const IndexedPlanes& p, std::size_t n, FirstSights& sights) {
    constexpr std::size_t kMost = 64;
    const __m512i none = _mm512_set1_epi8(-1);
    // By index, 64 a register; by position, each class and 16 colours a register.
    __m512i position_of[4] = {none, none, none, none};
    __m512i class_of = _mm512_setzero_si512();
    __m512i colours[4] = {class_of, class_of, class_of, class_of};
    // The planes and the position count in locals, which stores through
    // byte pointers could otherwise reach.
    const std::uint8_t* const indices = p.indices;
    std::uint8_t* const positions_out = p.positions;
    std::uint8_t* const classes_out = p.classes;
    std::uint8_t* const rgba_out = p.rgba;
    bool over_32 = false;
    const auto step = [&](std::size_t i, std::uint64_t lanes)
        __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) {
        const bool full = lanes == ~std::uint64_t{0};
        const __m512i v = full ? _mm512_loadu_si512(indices + i) : _mm512_maskz_loadu_epi8(lanes, indices + i);
        const __m512i low = _mm512_permutex2var_epi8(position_of[0], v, position_of[1]);
        const __m512i high = _mm512_permutex2var_epi8(position_of[2], v, position_of[3]);
        const __m512i positions = _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
        // Zero-masking forms here and below where plain ones would do: g++ 12
        // warns of the plain forms' undefined source lanes as uninitialised.
        const __m512i classes = _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, positions, class_of);
        if (full) {
            _mm512_storeu_si512(positions_out + i, positions);
            _mm512_storeu_si512(classes_out + i, classes);
        } else {
            _mm512_mask_storeu_epi8(positions_out + i, lanes, positions);
            _mm512_mask_storeu_epi8(classes_out + i, lanes, classes);
        }
        // Each quarter's lane number is an immediate operand: one call each.
        const auto quarter = [&](auto lane) __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) {
            constexpr int q = decltype(lane)::value;
            const __m512i at = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, positions, q));
            __m512i colour = _mm512_permutex2var_epi32(colours[0], at, colours[1]);
            if (over_32)
                colour = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(at, _mm512_set1_epi32(32)), colour,
                                                 _mm512_permutex2var_epi32(colours[2], at, colours[3]));
            std::uint8_t* const to = rgba_out + 4 * (i + 16 * static_cast<std::size_t>(q));
            if (full)
                _mm512_storeu_si512(to, colour);
            else
                _mm512_mask_storeu_epi32(to, static_cast<__mmask16>(lanes >> (16 * q)), colour);
        };
        quarter(std::integral_constant<int, 0>{});
        quarter(std::integral_constant<int, 1>{});
        quarter(std::integral_constant<int, 2>{});
        quarter(std::integral_constant<int, 3>{});
        return _mm512_mask_cmpeq_epi8_mask(lanes, positions, none);
    };
    std::size_t i = 0;
    while (i < n) {
        const std::size_t left = n - i;
        const std::uint64_t lanes = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
        const std::uint64_t unmet = left >= 64 ? step(i, ~std::uint64_t{0}) : step(i, lanes);
        if (unmet == 0) [[likely]] {
            i += 64;
            continue;
        }
        // Pixels past an index not met are written again from after it.
        i += static_cast<std::size_t>(std::countr_zero(unmet));
        if (sights.placed_count == kMost) return i;
        const std::uint8_t value = indices[i];
        sights.place(value);
        write_one_index(p, i, sights.entry_of);
        over_32 = sights.placed_count > 32;
        const std::uint64_t e = sights.entry_of[value];
        const auto position = static_cast<std::uint8_t>(e >> kPositionShift);
        const __m512i at_position = _mm512_set1_epi8(static_cast<char>(position));
#pragma GCC unroll 4
        for (unsigned q = 0; q < 4; ++q) {
            position_of[q] = _mm512_mask_mov_epi8(position_of[q],
                                                  value >> 6 == q ? std::uint64_t{1} << (value & 63) : 0, at_position);
            colours[q] = _mm512_mask_mov_epi32(colours[q],
                                               static_cast<__mmask16>(position >> 4 == q ? 1u << (position & 15) : 0),
                                               _mm512_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(e))));
        }
        class_of = _mm512_mask_mov_epi8(class_of, std::uint64_t{1} << position,
                                        _mm512_set1_epi8(static_cast<char>(e >> kClassShift)));
        ++i;
    }
    return i;
}

[[gnu::target("avx512f,avx512bw,avx512vbmi,avx2"), gnu::flatten]] void write_indices_avx512(const IndexedPlanes& p,
                                                                                            std::size_t n,
                                                                                            FirstSights& sights) {
    for (std::size_t i = write_few_indices_avx512(p, n, sights); i < n;)
        i = write_new_indices(p, write_known_indices_avx2(p, i, n, sights.entry_of), n, sights);
}
#endif

using WriteIndices = void (*)(const IndexedPlanes&, std::size_t, FirstSights&);
WriteIndices pick_write_indices(IndexedLanes lanes) {
#if defined(KX_INDEXED_IMAGE_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool avx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    if (lanes == IndexedLanes::Widest && avx512) return write_indices_avx512;
    if ((lanes == IndexedLanes::Widest || lanes == IndexedLanes::Wide) && avx2) return write_indices_avx2;
#endif
    (void)lanes;
    return write_indices_narrow;
}

std::uint8_t darkened(std::uint8_t c, std::uint32_t level) {
    const std::uint32_t cut = (std::uint32_t{c} * level + 65535) / 65536;
    return static_cast<std::uint8_t>(c - cut);
}

}  // namespace

std::expected<void, std::string> check_palette_group_pixels(std::uint64_t pixel_count,
                                                            std::span<const std::uint8_t> rgba, std::uint64_t bound) {
    if (pixel_count > bound) return fail("Palette group pixels exceed the bounded sidecar cache.");
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(pixel_count, std::uint64_t{4}, &bytes))
        return fail("Palette group RGBA length overflow.");
    if (rgba.size() != bytes) return fail("Palette group and base RGBA pixel counts differ.");
    if (!binary_alpha(rgba)) return fail("Indexed palette pixels require the original binary alpha.");
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> classify_palette_pixels(std::span<const std::uint8_t> indices,
                                                                              std::span<const std::uint8_t> rgba,
                                                                              std::uint64_t bound) {
    if (auto checked = check_palette_group_pixels(indices.size(), rgba, bound); !checked)
        return std::unexpected(std::move(checked.error()));
    std::vector<std::uint8_t> classes(indices.size());
    std::ranges::transform(indices, classes.begin(), palette_class);
    return classes;
}

std::expected<std::shared_ptr<const PaletteImage>, std::string> palette_image(std::uint32_t width, std::uint32_t height,
                                                                              std::span<const std::uint8_t> rgba,
                                                                              std::span<const std::uint8_t> classes) {
    if (rgba.size() > kPaletteImageMaxBytes || rgba.size() != 4 * std::uint64_t{classes.size()})
        return fail("Palette image exceeds its checked pixel extent.");
    constexpr std::string_view kAlphaError = "Palette image requires retained binary source alpha.";
    const std::uint64_t n = classes.size();
    if (width < 1 || height < 1 || width > ui::IndexedPixels::kMaxSide || height > ui::IndexedPixels::kMaxSide ||
        std::uint64_t{width} * height > ui::IndexedPixels::kMaxPixels || std::uint64_t{width} * height != n) {
        // A plane the indexed image refuses: the checks before it decide
        // the error, and the plane's own refusal comes last.
        if (!binary_alpha(rgba)) return fail(kAlphaError);
        EntryTable table;
        std::uint64_t last_key = ~std::uint64_t{0};
        for (std::size_t i = 0; i < classes.size(); ++i) {
            std::uint32_t colour;
            std::memcpy(&colour, rgba.data() + 4 * i, 4);
            const std::uint64_t key = std::uint64_t{classes[i]} << 32 | colour;
            if (key == last_key) continue;
            if (table.find_or_add(key) == EntryTable::kNone) return fail("Palette image exceeds its4096-colour bound.");
            last_key = key;
        }
        return fail(std::string(ui::to_string(ui::IndexedImageError::ExceedsExtent)));
    }

    // The positions go straight into the plane, 16 bits each, little-endian,
    // and its largest index is the last entry added. The alpha is checked on
    // the same pass; where the colour bound stops the pass, the rest of the
    // alpha is checked before that error is given.
    auto plane = std::make_shared<ui::IndexedPixels>();
    size_positions(*plane, n);
    plane->width = width;
    plane->height = height;
    plane->bits = 16;
    EntryTable table;
    auto palette = std::make_shared<std::vector<PaletteEntry>>();
    std::uint8_t* out = plane->data.data();
    // The keys of the last two runs and their positions: a sprite mostly
    // alternates between its transparent surround and a colour.
    std::uint64_t last_key = ~std::uint64_t{0}, other_key = ~std::uint64_t{0};
    std::uint16_t last_position = 0, other_position = 0;
    bool binary = true;
    // A pixel whose key is neither of those: its position, or none past the
    // colour bound.
    const auto look_up = [&](std::size_t i, std::uint64_t key) __attribute__((noinline)) {
        const std::uint8_t* p = rgba.data() + 4 * i;
        const std::uint32_t position = table.find_or_add(key);
        if (position == EntryTable::kNone) return false;
        if (position == palette->size()) palette->push_back({classes[i], p[0], p[1], p[2], p[3]});
        other_key = last_key;
        other_position = last_position;
        last_key = key;
        last_position = static_cast<std::uint16_t>(position);
        return true;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = rgba.data() + 4 * i;
        // The class above the four colour bytes as they lie in memory: a key
        // only has to tell entries apart.
        std::uint32_t colour;
        std::memcpy(&colour, p, 4);
        binary &= static_cast<std::uint8_t>(p[3] + 1) <= 1;
        const std::uint64_t key = std::uint64_t{classes[i]} << 32 | colour;
        const bool repeated = key == last_key;
        if (!repeated) {
            if (key == other_key) {
                std::swap(last_key, other_key);
                std::swap(last_position, other_position);
            } else if (!look_up(i, key)) [[unlikely]] {
                if (!binary || !binary_alpha(rgba.subspan(4 * i))) return fail(kAlphaError);
                return fail("Palette image exceeds its4096-colour bound.");
            }
        }
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(last_position),
                                       static_cast<std::uint8_t>(last_position >> 8)};
        std::memcpy(out + 2 * i, bytes, 2);
        if (!repeated) continue;
        // Inside a run: four pixels at a time while all four repeat its key,
        // whose alpha was taken with the run's first pixel.
        const std::uint32_t run_colour = static_cast<std::uint32_t>(last_key);
        const std::uint8_t run_class = static_cast<std::uint8_t>(last_key >> 32);
        std::uint8_t two_colours[8], four_classes[4], four_positions[8];
        for (std::size_t k = 0; k < 2; ++k) std::memcpy(two_colours + 4 * k, &run_colour, 4);
        std::memset(four_classes, run_class, 4);
        for (std::size_t k = 0; k < 4; ++k) std::memcpy(four_positions + 2 * k, bytes, 2);
        while (i + 5 <= n && std::memcmp(rgba.data() + 4 * (i + 1), two_colours, 8) == 0 &&
               std::memcmp(rgba.data() + 4 * (i + 3), two_colours, 8) == 0 &&
               std::memcmp(classes.data() + i + 1, four_classes, 4) == 0) {
            std::memcpy(out + 2 * (i + 1), four_positions, 8);
            i += 4;
        }
    }
    if (!binary) return fail(kAlphaError);
    plane->max_index = static_cast<std::uint16_t>(palette->size() - 1);
    return std::make_shared<const PaletteImage>(PaletteImage{std::move(plane), std::move(palette)});
}

IndexedTable::IndexedTable(std::span<const PaletteEntry, 256> table) {
    std::ranges::copy(table, entries_.begin());
    EntryTable seen(256);
    for (std::size_t v = 0; v < 256; ++v) {
        const PaletteEntry& e = table[v];
        const std::uint8_t px[4] = {e.red, e.green, e.blue, e.alpha};
        std::uint32_t colour;
        std::memcpy(&colour, px, 4);
        words_[v] = kUnseen | std::uint64_t{e.palette_class} << kClassShift | colour;
        binary_alpha_ &= static_cast<std::uint8_t>(e.alpha + 1) <= 1;
        // At most 256 keys, so always a position.
        equal_group_[v] = static_cast<std::uint8_t>(seen.find_or_add(std::uint64_t{e.palette_class} << 32 | colour));
    }
}

std::expected<std::shared_ptr<const PaletteImage>, std::string> indexed_palette_image(
    std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> indices, const IndexedTable& table,
    const IndexedPicture* picture, IndexedLanes lanes) {
    const auto store = std::make_shared<IndexedImageStore>();
    auto image = indexed_palette_image_in(*store, store, width, height, indices, table, picture, lanes);
    if (!image) return std::unexpected(std::move(image.error()));
    return std::make_shared<const PaletteImage>(std::move(*image));
}

IndexedWords::IndexedWords(const IndexedTable& table) : table_(&table), entry_of_(table.words()) {
    position_of_.fill(0xFFFF);
}

std::expected<PaletteImage, std::string> indexed_palette_image_in(
    IndexedImageStore& store, const std::shared_ptr<const void>& owner, std::uint32_t width, std::uint32_t height,
    std::span<const std::uint8_t> indices, const IndexedTable& table, const IndexedPicture* picture, IndexedLanes lanes,
    IndexedWords* words) {
    // Without the caller's words, a copy of the table's for this image.
    if (!words) {
        IndexedWords own(table);
        return indexed_palette_image_in(store, owner, width, height, indices, table, picture, lanes, &own);
    }
    const std::uint64_t n = indices.size();
    KX_CHECK(!picture || (picture->rgba.size() == 4 * n && picture->classes.size() == n),
             "An indexed picture's planes must hold its pixels.");
    KX_CHECK(&words->table() == &table, "Indexed words must be those of the image's table.");
    const std::array<std::uint64_t, 256>& entry_of = table.words();
    const auto write_picture = [&](std::uint8_t* rgba, std::uint8_t* classes) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t e = entry_of[indices[i]];
            const auto colour = static_cast<std::uint32_t>(e);
            std::memcpy(rgba + 4 * i, &colour, 4);
            classes[i] = static_cast<std::uint8_t>(e >> kClassShift);
        }
    };
    if (4 * n > kPaletteImageMaxBytes || !table.binary_alpha() || width < 1 || height < 1 ||
        width > ui::IndexedPixels::kMaxSide || height > ui::IndexedPixels::kMaxSide ||
        std::uint64_t{width} * height > ui::IndexedPixels::kMaxPixels || std::uint64_t{width} * height != n) {
        if (picture) write_picture(picture->rgba.data(), picture->classes.data());
        if (4 * n > kPaletteImageMaxBytes) return fail("Palette image exceeds its checked pixel extent.");
        // Whatever palette_image says of the picture, errors included.
        std::vector<std::uint8_t> rgba(4 * n), classes(n);
        write_picture(rgba.data(), classes.data());
        auto image = palette_image(width, height, rgba, classes);
        if (!image) return std::unexpected(std::move(image.error()));
        return **image;
    }

    // Each index takes its position where it first appears, which is where
    // its entry first appears unless an earlier index holds an equal one;
    // at most 256 entries, so the colour bound is never reached.
    ui::IndexedPixels* const plane = &store.plane;
    // At most 256 positions: one byte each.
    size_positions(*plane, n, 1);
    plane->width = width;
    plane->height = height;
    plane->bits = 8;
    // Every index's word, which takes its position where it is first met,
    // put back once the image is written.
    IndexedWords& working = *words;
    FirstSights sights(table.equal_group(), working.entry_of_.data(), working.position_of_.data());
    // Without a picture to write, a scratch one, so that one loop serves.
    base::ByteBuffer scratch_rgba, scratch_classes;
    if (!picture) {
        scratch_rgba.resize(4 * n);
        scratch_classes.resize(n);
    }
    const IndexedPlanes planes{indices.data(), plane->data.data(), picture ? picture->rgba.data() : scratch_rgba.data(),
                               picture ? picture->classes.data() : scratch_classes.data()};
    pick_write_indices(lanes)(planes, n, sights);
    for (std::size_t k = 0; k < sights.touched_count; ++k) {
        const std::uint8_t v = sights.touched[k];
        working.entry_of_[v] = entry_of[v];
        working.position_of_[table.equal_group()[v]] = 0xFFFF;
    }
    const std::size_t placed_count = sights.placed_count;
    const std::array<std::uint8_t, 256>& placed = sights.placed;
    plane->max_index = static_cast<std::uint16_t>(placed_count - 1);
    store.palette.resize(placed_count);
    for (std::size_t k = 0; k < placed_count; ++k) store.palette[k] = table.entries()[placed[k]];
    return PaletteImage{std::shared_ptr<const ui::IndexedPixels>(owner, plane),
                        std::shared_ptr<const std::vector<PaletteEntry>>(owner, &store.palette)};
}

std::expected<std::vector<std::uint8_t>, std::string> apply_palette_transform(const PaletteSidecar& sidecar,
                                                                              std::uint32_t group,
                                                                              std::span<const std::uint8_t> palette) {
    if (group < 1 || group > 3) return fail("Invalid scene palette group.");
    const formats::PaletteRegistry& registry = sidecar.groups[group - 1];
    // The used slots by colour, each colour's first in the registry's order
    // first among its equals: a search finds the slot a walk of the order
    // would meet first. A colour's 48 bits sit above its place in the order,
    // so one plain sort of the words puts equal colours in order.
    const auto packed = [](const formats::PaletteColor& c) {
        return std::uint64_t{c.red} << 32 | std::uint64_t{c.green} << 16 | c.blue;
    };
    const std::vector<std::uint8_t>& order = registry.order();
    std::array<std::uint64_t, 256> by_color;
    std::size_t used = 0;
    for (std::size_t k = 0; k < order.size() && used < by_color.size(); ++k)
        if (registry.slots()[order[k]].used) by_color[used++] = packed(registry.slots()[order[k]].color) << 8 | k;
    std::sort(by_color.begin(), by_color.begin() + static_cast<std::ptrdiff_t>(used));
    const std::span<const std::uint64_t> sorted(by_color.data(), used);
    std::vector<std::uint8_t> slots;
    slots.reserve(palette.size() / 3);
    for (std::size_t k = 0; k + 3 <= palette.size(); k += 3) {
        const std::uint64_t color = packed(formats::PaletteColor{palette[k], palette[k + 1], palette[k + 2]});
        const std::uint64_t* found = first_not_below(sorted, color << 8);
        if (found == sorted.data() + sorted.size() || *found >> 8 != color)
            return fail(fmt::format(
                "The selected color was not registered in its original palette group. Native group{}, compact "
                "index{}, RGB[{}, {}, {}].",
                group, k / 3 + 1, palette[k], palette[k + 1], palette[k + 2]));
        slots.push_back(order[*found & 0xFF]);
    }
    return slots;
}

std::expected<std::vector<std::uint8_t>, std::string> shade_palette_pixels(std::int32_t darken, std::int32_t brighten,
                                                                           std::span<const std::uint8_t> rgba,
                                                                           std::span<const std::uint8_t> classes) {
    if (rgba.size() > kPaletteImageMaxBytes || rgba.size() != 4 * std::uint64_t{classes.size()})
        return fail("Palette transform exceeds its checked RGBA pixel extent.");
    if (!binary_alpha(rgba)) return fail("Palette transform requires the retained binary source alpha.");
    std::vector<std::uint8_t> out;
    try {
        out.assign(rgba.begin(), rgba.end());
    } catch (const std::bad_alloc&) {
        return fail("Could not reserve the bounded transformed palette pixels.");
    }
    const auto a = static_cast<std::uint32_t>(std::clamp(darken, 0, kLevelOne));
    const auto b = static_cast<std::uint32_t>(std::clamp(brighten, 0, kLevelOne));
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (classes[i] == 0) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            std::uint8_t& c = out[4 * i + k];
            if (classes[i] == 2) c = static_cast<std::uint8_t>(c + (255u - c) * b / 65536);
            c = darkened(c, a);
        }
    }
    return out;
}

}  // namespace environment

namespace palette_pixels {

std::expected<void, std::string> classify_indices(PalettePixelCache& cache, std::span<const std::uint8_t> indices,
                                                  std::span<const std::uint8_t> rgba, std::uint64_t bound) {
    auto classes = environment::classify_palette_pixels(indices, rgba, bound);
    if (!classes) return std::unexpected(std::move(classes.error()));
    cache.emplace_back(std::move(*classes));
    return {};
}

}  // namespace palette_pixels
}  // namespace kx::client::hotseat_match::presentation
