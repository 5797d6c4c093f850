// The GAME record: the original game's configuration of one match (teams,
// options, per-weapon settings) in 3,284 bytes behind "GAME". This checks the
// header and splits the record from the bytes that follow it; the importers
// that read its fields build on the split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

struct GameConfigError {
    struct WrongSignature {
        friend bool operator==(const WrongSignature&, const WrongSignature&) = default;
    };
    struct UnsupportedLength {
        std::uint32_t size;  // the stored record size
        friend bool operator==(const UnsupportedLength&, const UnsupportedLength&) = default;
    };
    struct UnsupportedLayout {
        std::uint32_t layout;
        friend bool operator==(const UnsupportedLayout&, const UnsupportedLayout&) = default;
    };
    struct TrailingBytes {
        std::size_t count;
        friend bool operator==(const TrailingBytes&, const TrailingBytes&) = default;
    };
    std::variant<Truncated, WrongSignature, UnsupportedLength, UnsupportedLayout, TrailingBytes> value;
    friend bool operator==(const GameConfigError&, const GameConfigError&) = default;
};

// "UnsupportedLength(3283)", "Truncated(Truncated { ... })" ...
std::string debug_form(const GameConfigError& error);
// "invalid or unsupported GAME configuration: " and the structural form.
std::string to_string(const GameConfigError& error);

struct GameConfigRecord {
    static constexpr std::size_t kSize = 3284;
    static constexpr std::uint32_t kLayout = 1280;
    static constexpr std::size_t kWeaponAreaBegin = 2724;
    static constexpr std::size_t kWeaponAreaEnd = 3124;  // one past the last byte

    Bytes record;  // all 3,284 bytes, header included

    struct Split;
    [[nodiscard]] static std::expected<Split, GameConfigError> parse_prefix(Bytes bytes);
    // As parse_prefix, but nothing may follow the record (TrailingBytes).
    [[nodiscard]] static std::expected<GameConfigRecord, GameConfigError> parse(Bytes bytes);
};

struct GameConfigRecord::Split {
    GameConfigRecord record;
    Bytes tail;  // every byte after the record, possibly none
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::GameConfigError> = true;
