// The bounds-checked little-endian cursor every format reader is built on,
// the error of a short read, and the shared payloads of the readers' errors.
//
// Readers of the original formats share one vocabulary of error variants
// (each reader has its own error type): Truncated, WrongSignature,
// UnsupportedLength { actual }, InvalidDeclaredLength(n), RecordTooLarge(n),
// TrailingBytes(n), UnterminatedOrExcessiveName, LengthMismatch { declared,
// expected }, ArithmeticOverflow, AllocationFailed. Their texts are the
// structural form built with debug_form.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "kx/base/bytes.hpp"

namespace kx::formats {

using Bytes = std::span<const std::uint8_t>;

// A read that needed more bytes than were left.
struct Truncated {
    std::size_t offset = 0;     // position at which the read was attempted
    std::size_t requested = 0;  // bytes the read needed
    std::size_t remaining = 0;  // bytes left from offset to the end

    friend bool operator==(const Truncated&, const Truncated&) = default;
};

// "Truncated { offset: 16, requested: 8, remaining: 3 }"
std::string debug_form(const Truncated& t);

// Payload of UnsupportedLength.
struct UnsupportedLength {
    std::size_t actual = 0;
    friend bool operator==(const UnsupportedLength&, const UnsupportedLength&) = default;
};
// "UnsupportedLength { actual: 5 }"
std::string debug_form(const UnsupportedLength& v);

// Payload of LengthMismatch.
struct LengthMismatch {
    std::size_t declared = 0;
    std::size_t expected = 0;
    friend bool operator==(const LengthMismatch&, const LengthMismatch&) = default;
};
// "LengthMismatch { declared: 1, expected: 2 }"
std::string debug_form(const LengthMismatch& v);

// A cursor over a borrowed byte run. Reads return views into the input and
// copy nothing; a failed read leaves the position where it was.
class Reader {
public:
    explicit Reader(Bytes bytes) : bytes_(bytes) {}

    Bytes bytes() const { return bytes_; }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool at_end() const { return position_ == bytes_.size(); }
    // Everything not yet read, without advancing.
    Bytes rest() const { return bytes_.subspan(position_); }

    [[nodiscard]] std::expected<Bytes, Truncated> take(std::size_t n) {
        if (n > remaining()) return std::unexpected(short_read(n));
        Bytes out = bytes_.subspan(position_, n);
        position_ += n;
        return out;
    }
    [[nodiscard]] std::expected<std::uint8_t, Truncated> u8() {
        if (remaining() < 1) return std::unexpected(short_read(1));
        return bytes_[position_++];
    }
    [[nodiscard]] std::expected<std::uint16_t, Truncated> u16_le() {
        if (remaining() < 2) return std::unexpected(short_read(2));
        const std::uint8_t* p = bytes_.data() + position_;
        position_ += 2;
        return base::load_u16le(p);
    }
    [[nodiscard]] std::expected<std::uint32_t, Truncated> u32_le() {
        if (remaining() < 4) return std::unexpected(short_read(4));
        const std::uint8_t* p = bytes_.data() + position_;
        position_ += 4;
        return base::load_u32le(p);
    }

private:
    Truncated short_read(std::size_t n) const { return Truncated{position_, n, remaining()}; }

    Bytes bytes_;
    std::size_t position_ = 0;
};

// The bytes of a fixed-size name field before its first zero byte; none when
// the field holds no zero.
std::optional<Bytes> before_first_zero(Bytes field);

// Index, relative to offset 8, of the first zero byte in the window
// [8, min(maximum + 9, record size)) of a record whose 8-byte header the
// caller has already read; none when the window holds no zero. A name of
// exactly `maximum` bytes followed by its zero is accepted. The header must
// be there (checked).
std::optional<std::size_t> name_terminator(Bytes record, std::size_t maximum);

}  // namespace kx::formats
