// Option schemes: the original game's match rules as 32-bit words behind
// "OPTFILE". `ImportedOptions` keeps the bytes a user imported; `validated`
// checks every word against the range the original options dialog allowed and
// gives a `RuleConfiguration` with named accessors for the rules match setup
// reads directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

// One word of an option scheme: its inclusive range, the original dialog's
// control that edits it, and the frontend's default.
struct OptionWordRange {
    std::size_t word;
    std::int32_t minimum;
    std::int32_t maximum;
    std::uint16_t control;
    std::int32_t default_value;
};

// In word order; word 31 exists only in the extended (135-byte) form.
inline constexpr std::array<OptionWordRange, 32> kOptionWordRanges{{
    {0, 0, 30, 0x898, 10},    {1, 15, 90, 0x89a, 60},   {2, 0, 5, 0x89c, 4},       {3, 0, 5, 0x89e, 3},
    {4, 0, 8, 0x8a0, 8},      {5, -1, 3, 0x8a2, -1},    {6, 0, 1, 0x800, 1},       {7, 0, 100, 0x8a4, 50},
    {8, 0, 5, 0x808, 0},      {9, 1, 10, 0x8a6, 3},     {10, 10, 999, 0x8a8, 250}, {11, 0, 1, 0x80e, 1},
    {12, 0, 100, 0x8ac, 20},  {13, 0, 9, 0x8aa, 3},     {14, 0, 1, 0x80b, 0},      {15, 0, 32, 0x8ae, 16},
    {16, 0, 1, 0x80c, 1},     {17, 0, 1, 0x819, 0},     {18, 0, 1, 0x818, 0},      {19, 0, 2, 0x816, 2},
    {20, 0, 1, 0x822, 0},     {21, 0, 15, 0x8b0, 10},   {22, 0, 1, 0x827, 0},      {23, 0, 100, 0x8b2, 15},
    {24, 0, 100, 0x8b4, 25},  {25, 10, 100, 0x8b6, 25}, {26, 0, 1, 0x831, 1},      {27, 0, 1, 0x84b, 1},
    {28, 1, 200, 0x8b8, 100}, {29, 0, 1, 0x824, 0},     {30, 0, 1, 0x8c6, 0},      {31, 0, 1, 0x801, 0},
}};

struct OptionRulesError {
    struct WrongSignature {
        friend bool operator==(const WrongSignature&, const WrongSignature&) = default;
    };
    struct TooLarge {
        std::size_t bytes;
        friend bool operator==(const TooLarge&, const TooLarge&) = default;
    };
    struct AllocationFailed {
        friend bool operator==(const AllocationFailed&, const AllocationFailed&) = default;
    };
    struct WordOutOfRange {
        std::size_t word;
        std::int32_t value;
        std::int32_t minimum;
        std::int32_t maximum;
        std::uint16_t control;
        friend bool operator==(const WordOutOfRange&, const WordOutOfRange&) = default;
    };
    std::variant<Truncated, WrongSignature, UnsupportedLength, TooLarge, AllocationFailed, WordOutOfRange> value;
    friend bool operator==(const OptionRulesError&, const OptionRulesError&) = default;
};

std::string to_string(const OptionRulesError& error);

class RuleConfiguration;

// An owned copy of option-file bytes with the signature present and at most
// 4,096 bytes; its length and words are checked only by `validated`.
class ImportedOptions {
public:
    static constexpr std::size_t kMaxBytes = 4096;

    [[nodiscard]] static std::expected<ImportedOptions, OptionRulesError> parse(Bytes bytes);
    // "OPTFILE" and the 32 default words: 135 bytes.
    [[nodiscard]] static std::expected<ImportedOptions, OptionRulesError> frontend_defaults();

    // The configuration borrows these bytes: it must not outlive this value.
    [[nodiscard]] std::expected<RuleConfiguration, OptionRulesError> validated() const;
    Bytes bytes() const { return bytes_; }

private:
    explicit ImportedOptions(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::vector<std::uint8_t> bytes_;
};

// A checked view of option bytes: 131 or 135 of them, every word in range.
class RuleConfiguration {
public:
    // The checks of `ImportedOptions::validated` over borrowed bytes.
    [[nodiscard]] static std::expected<RuleConfiguration, OptionRulesError> validate(Bytes bytes);

    Bytes bytes() const { return bytes_; }
    bool extended() const { return extended_; }

    std::uint32_t round_seconds() const;
    std::int32_t turn_seconds() const { return word(1); }
    std::int32_t kelbo_retreat() const { return word(2); }
    std::int32_t rope_retreat() const { return word(3); }
    std::int32_t wind_strength() const { return word(7); }
    std::int32_t fall_damage() const { return word(12); }
    // Word 8 picks a friction; 0 keeps the caller's (the theme's) friction.
    std::uint8_t game_friction_byte(std::uint8_t default_byte) const;

    // The stored word, or none past the scheme's last word.
    std::optional<std::int32_t> value(std::size_t index) const;
    // As `value`, except that a short scheme's missing word 31 reads as 0.
    std::optional<std::int32_t> effective_value(std::size_t index) const;
    // A word the scheme is known to hold (index < 31, or 31 when extended).
    std::int32_t word(std::size_t index) const;

private:
    RuleConfiguration(Bytes bytes, bool extended) : bytes_(bytes), extended_(extended) {}
    Bytes bytes_;
    bool extended_;
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::OptionRulesError> = true;
