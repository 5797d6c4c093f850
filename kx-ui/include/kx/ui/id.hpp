// Widget identities. An Id is a pure function of the key a page supplies: the
// key's items are written into one byte stream and hashed with SipHash-1-3 under
// an all-zero key, so the same key gives the same Id in every frame, run and
// machine. Deriving an Id allocates nothing: the hash state lives on the stack
// and texts are fed without copying.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kx::ui {

class Id;

// Incremental SipHash-1-3 with a zero key. Feeding a message in pieces gives the
// same result as feeding it whole.
class IdHasher {
public:
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        length_ += n;
        if (ntail_ != 0) {
            while (n != 0 && ntail_ < 8) {
                tail_ |= std::uint64_t{*p++} << (8 * ntail_++);
                --n;
            }
            if (ntail_ < 8) return;
            compress(tail_);
            tail_ = 0;
            ntail_ = 0;
        }
        while (n >= 8) {
            std::uint64_t m;
            std::memcpy(&m, p, 8);
            if constexpr (std::endian::native == std::endian::big) m = std::byteswap(m);
            compress(m);
            p += 8;
            n -= 8;
        }
        while (n != 0) {
            tail_ |= std::uint64_t{*p++} << (8 * ntail_++);
            --n;
        }
    }

    // Key items. A text is its UTF-8 bytes and the end marker 0xFF, which UTF-8
    // never contains, so ("ab", "c") and ("a", "bc") differ. Numbers are
    // little-endian at their own width; a flag is one byte.
    void item(std::string_view text) {
        bytes(text.data(), text.size());
        le(0xFF, 1);
    }
    void item(const char* text) { item(std::string_view(text)); }
    void item(const std::string& text) { item(std::string_view(text)); }
    void item(bool flag) { item(static_cast<std::uint8_t>(flag ? 1 : 0)); }
    void item(std::uint8_t v) { le(v, 1); }
    void item(std::uint16_t v) { le(v, 2); }
    void item(std::uint32_t v) { le(v, 4); }
    void item(std::uint64_t v) { le(v, 8); }
    inline void item(Id parent);
    // Marker 0 when absent; marker 1 and the number when present.
    void item(std::optional<std::uint64_t> v) {
        item(std::uint64_t{v.has_value() ? 1u : 0u});
        if (v) item(*v);
    }
    // Plain int and similar must say their width: a 32-bit and a 64-bit item of
    // the same number give different Ids.
    template <class T>
    void item(T) = delete;

    [[gnu::always_inline]] std::uint64_t finish() const {
        std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
        const std::uint64_t b = ((length_ & 0xFF) << 56) | tail_;
        v3 ^= b;
        round(v0, v1, v2, v3);
        v0 ^= b;
        v2 ^= 0xFF;
        round(v0, v1, v2, v3);
        round(v0, v1, v2, v3);
        round(v0, v1, v2, v3);
        return v0 ^ v1 ^ v2 ^ v3;
    }

private:
    // A number's little-endian bytes go straight into the pending word: no
    // byte loop, and a word-aligned 64-bit item is one compression.
    [[gnu::always_inline]] void le(std::uint64_t v, int width) {
        const auto n = static_cast<std::uint64_t>(width);
        length_ += n;
        tail_ |= v << (8 * ntail_);  // ntail_ < 8 between calls
        if (ntail_ + n < 8) {
            ntail_ += n;
            return;
        }
        compress(tail_);
        const std::uint64_t used = 8 - ntail_;  // bytes of v in the word just compressed
        ntail_ = ntail_ + n - 8;
        tail_ = used == 8 ? 0 : v >> (8 * used);
    }
    // Inlined, so that a key of fixed shape (a parent and a number, say)
    // folds into straight-line rounds with no calls.
    [[gnu::always_inline]] static void round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2,
                                             std::uint64_t& v3) {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    [[gnu::always_inline]] void compress(std::uint64_t m) {
        v3_ ^= m;
        round(v0_, v1_, v2_, v3_);
        v0_ ^= m;
    }

    std::uint64_t v0_ = 0x736f6d6570736575ULL;
    std::uint64_t v1_ = 0x646f72616e646f6dULL;
    std::uint64_t v2_ = 0x6c7967656e657261ULL;
    std::uint64_t v3_ = 0x7465646279746573ULL;
    std::uint64_t tail_ = 0;
    std::uint64_t ntail_ = 0;
    std::uint64_t length_ = 0;
};

class Id {
public:
    // The Id of a key of one or more items, hashed in order as one message.
    // (`make` stands for the toolkit's `Id::new`, a reserved word here.)
    template <class... Items>
    requires(sizeof...(Items) >= 1) static Id make(const Items&... items) {
        IdHasher h;
        (h.item(items), ...);
        return from_hash(h.finish());
    }

    // A child key under a parent: the parent's value is the first item.
    template <class... Items>
    requires(sizeof...(Items) >= 1) static Id with(Id parent, const Items&... items) { return make(parent, items...); }

    // Named key forms pages use.
    static Id from_text(std::string_view t) { return make(t); }
    static Id from_record(std::optional<std::uint64_t> n, std::string_view t) { return make(n, t); }
    static Id from_pair(std::string_view a, std::string_view b) { return make(a, b); }
    static Id from_key(std::string_view a, std::string_view b, std::uint64_t n) { return make(a, b, n); }
    static Id from_text_and_byte(std::string_view t, std::uint8_t b) { return make(t, b); }
    static Id from_text_and_flag(std::string_view t, bool f) { return make(t, f); }
    static Id with_number(std::string_view t, std::uint64_t n) { return make(t, n); }
    static Id from_str_index(std::string_view t, std::uint32_t i) { return make(t, i); }
    static Id from_text_and_u16(std::string_view t, std::uint16_t n) { return make(t, n); }
    static Id child_str(Id parent, std::string_view t) { return make(parent, t); }
    static Id with_text(Id parent, std::string_view a, std::string_view b) { return make(parent, a, b); }
    static Id with_number_text_number(Id parent, std::string_view t, std::uint64_t n) { return make(parent, t, n); }

    // A hash result of 0 or 1 becomes 1, so no Id is ever 0.
    static constexpr Id from_hash(std::uint64_t h) { return Id(h <= 1 ? 1 : h); }
    // An Id value that came back from outside (an accessibility node id).
    static constexpr Id from_value(std::uint64_t v) { return Id(v == 0 ? 1 : v); }

    constexpr std::uint64_t value() const { return value_; }
    friend constexpr auto operator<=>(const Id&, const Id&) = default;

private:
    constexpr explicit Id(std::uint64_t v) : value_(v) {}
    std::uint64_t value_;
};

inline void IdHasher::item(Id parent) { item(parent.value()); }

}  // namespace kx::ui

template <>
struct std::hash<kx::ui::Id> {
    std::size_t operator()(const kx::ui::Id& id) const noexcept {
        // Ids are already well-mixed hash values.
        return static_cast<std::size_t>(id.value());
    }
};
