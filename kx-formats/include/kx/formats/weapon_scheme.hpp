// Weapon schemes: 38 rows of 35 signed words, one row per weapon (stock,
// delay, retreat, shots, damage, blast, homing and cluster values ...), and
// the weapon editor's controls that edit those words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"
#include "kx/formats/schemes.hpp"

namespace kx::formats {

struct WeaponSchemeError {
    struct Container {
        OpaqueSchemeError error;
        friend bool operator==(const Container&, const Container&) = default;
    };
    struct RowIndex {
        std::size_t index;
        friend bool operator==(const RowIndex&, const RowIndex&) = default;
    };
    struct WordIndex {
        std::size_t index;
        friend bool operator==(const WordIndex&, const WordIndex&) = default;
    };
    struct UnknownControl {
        std::uint16_t input_id;
        friend bool operator==(const UnknownControl&, const UnknownControl&) = default;
    };
    struct NotSlider {
        std::uint16_t input_id;
        friend bool operator==(const NotSlider&, const NotSlider&) = default;
    };
    struct EditorRange {
        std::uint16_t input_id;
        std::int32_t value;
        std::int32_t minimum;
        std::int32_t maximum;
        friend bool operator==(const EditorRange&, const EditorRange&) = default;
    };
    std::variant<Container, RowIndex, WordIndex, UnknownControl, NotSlider, EditorRange> value;
    friend bool operator==(const WeaponSchemeError&, const WeaponSchemeError&) = default;
};

std::string to_string(const WeaponSchemeError& error);

// The words of a weapon scheme that passed the container check (borrowed).
class WeaponSchemeWords {
public:
    [[nodiscard]] static std::expected<WeaponSchemeWords, OpaqueSchemeError> parse(Bytes bytes);

    // A word of the fixed layout: row below 38 and word below 35 (checked).
    std::int32_t word(std::size_t row, std::size_t word) const;
    // For indices that come from outside: RowIndex or WordIndex when out of range.
    [[nodiscard]] std::expected<std::int32_t, WeaponSchemeError> checked_word(std::size_t row, std::size_t word) const;
    Bytes bytes() const { return bytes_; }

private:
    explicit WeaponSchemeWords(Bytes bytes) : bytes_(bytes) {}
    Bytes bytes_;
};

// An owned copy of a checked weapon scheme; holds its bytes inline, so
// keeping one never allocates.
class OwnedWeaponScheme {
public:
    [[nodiscard]] static std::expected<OwnedWeaponScheme, OpaqueSchemeError> parse(Bytes bytes);

    Bytes bytes() const { return bytes_; }
    WeaponSchemeWords words() const { return *WeaponSchemeWords::parse(bytes_); }

private:
    OwnedWeaponScheme() = default;
    std::array<std::uint8_t, schemes::kWeaponSchemeBytes> bytes_{};
};

// None when the bytes are a weapon scheme, else the text of the Container error.
std::optional<std::string> weapon_scheme_check_text(Bytes bytes);

// One input control of the weapon editor.
struct WeaponControl {
    bool slider;
    std::int32_t minimum;  // 0 for a control that is not a slider
    std::int32_t maximum;
    std::uint16_t edit_control;  // the text field paired with it: control - 1
    std::uint16_t control;
    std::uint8_t kind;     // 0 slider, 1 other control
    std::uint8_t ordinal;  // the slider's place 0 to 31; 32 for the other controls
    std::uint8_t word;     // the word of the row it edits
    friend bool operator==(const WeaponControl&, const WeaponControl&) = default;
};

namespace weapon_scheme {

inline constexpr std::size_t kControlCount = 34;

[[nodiscard]] std::expected<WeaponControl, WeaponSchemeError> weapon_control(std::uint16_t control);
// The control a slider edit goes to, after checking that it is a slider and
// that the value lies in its range (NotSlider, EditorRange).
[[nodiscard]] std::expected<WeaponControl, WeaponSchemeError> slider_edit(std::uint16_t control, std::int32_t value);

}  // namespace weapon_scheme
}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::WeaponSchemeError> = true;
