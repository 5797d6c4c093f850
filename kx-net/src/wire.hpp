// The cursor the session and lobby decoders read with, and the checks of
// wire texts they share. Reading never stops the pass on a bad value: the
// first value fault is kept and the fields are still walked, so input that
// ends early reports `Truncated` before any value fault (`Bounds`), and
// bytes left over are reported last. A value that decides the shape of what
// follows (a form byte, a kind) ends the walk when it is bad.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/base/utf8.hpp"
#include "kx/net/error.hpp"

namespace kx::net::wire {

inline constexpr std::size_t kMaxFrame = 16384;

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes, std::size_t position = 0)
        : bytes_(bytes), position_(position) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return truncated_ ? 0 : bytes_.size() - position_; }
    bool truncated() const { return truncated_; }
    bool faulted() const { return faulted_; }
    // Further fields cannot be read: the input ended or a shape was bad.
    bool stopped() const { return truncated_ || stopped_; }

    // Records a value fault; the first one stands.
    void bad() { faulted_ = true; }
    // A value that decides the shape of what follows was bad: nothing more
    // can be read.
    void stop() {
        faulted_ = true;
        stopped_ = true;
    }

    // What is left to read, for a loop that walks it itself and then skips
    // what it used (at most what is left).
    std::span<const std::uint8_t> rest() const {
        return stopped() ? std::span<const std::uint8_t>() : bytes_.subspan(position_);
    }
    void skip(std::size_t n) { position_ += n; }

    // The next n bytes, or an empty span once the input has ended.
    std::span<const std::uint8_t> take(std::size_t n) {
        if (stopped() || bytes_.size() - position_ < n) {
            truncated_ = truncated_ || !stopped_;
            return {};
        }
        auto out = bytes_.subspan(position_, n);
        position_ += n;
        return out;
    }
    std::uint8_t u8() {
        auto b = take(1);
        return b.empty() ? 0 : b[0];
    }
    std::uint16_t u16() {
        auto b = take(2);
        return b.empty() ? 0 : base::load_u16le(b.data());
    }
    std::uint32_t u32() {
        auto b = take(4);
        return b.empty() ? 0 : base::load_u32le(b.data());
    }
    std::uint64_t u64() {
        auto b = take(8);
        return b.empty() ? 0 : base::load_u64le(b.data());
    }
    template <std::size_t N>
    std::array<std::uint8_t, N> array() {
        std::array<std::uint8_t, N> out{};
        auto b = take(N);
        if (!b.empty()) std::copy(b.begin(), b.end(), out.begin());
        return out;
    }
    // A one-byte flag: any value but 0 or 1 is a value fault.
    bool flag() {
        const std::uint8_t v = u8();
        if (v > 1) bad();
        return v == 1;
    }

    // The outcome of a whole read: Truncated, then Bounds, then
    // TrailingData when `whole` asks that every byte was used.
    std::expected<void, Error> finish(bool whole) const {
        if (truncated_) return std::unexpected(Error::of(Error::Kind::Truncated));
        if (faulted_) return std::unexpected(Error::of(Error::Kind::Bounds));
        if (whole && position_ != bytes_.size()) return std::unexpected(Error::of(Error::Kind::TrailingData));
        return {};
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool truncated_ = false;
    bool faulted_ = false;
    bool stopped_ = false;
};

// A control character of the wire texts: below 32, or 127 to 159.
constexpr bool is_control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

// UTF-8 without control characters.
inline bool clean_text(std::string_view text) {
    if (!base::utf8_valid(text)) return false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (is_control(base::utf8_next(text, pos))) return false;
    }
    return true;
}

template <std::size_t N>
bool all_zero(const std::array<std::uint8_t, N>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Grows the buffer by n bytes and gives where they start, for a record
// written in one go.
inline std::uint8_t* append(std::vector<std::uint8_t>& out, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + n);
    return out.data() + at;
}

inline void put_array(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    base::put_bytes(out, bytes);
}

inline std::string as_text(std::span<const std::uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline std::span<const std::uint8_t> text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::expected<void, Error> refuse(Error::Kind kind) { return std::unexpected(Error::of(kind)); }

}  // namespace kx::net::wire
