// Container checks of the two original scheme files, option schemes
// ("OPTFILE", 31 or 32 words) and weapon schemes ("WEPFILE", 38 rows of 35
// words), and read-only views over their bytes. What the words mean is for
// option_rules and weapon_scheme; this only says whether the bytes have the
// shape of a scheme.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

// The container error shared by option and weapon schemes.
struct OpaqueSchemeError {
    struct WrongSignature {
        friend bool operator==(const WrongSignature&, const WrongSignature&) = default;
    };
    std::variant<Truncated, WrongSignature, UnsupportedLength> value;
    friend bool operator==(const OpaqueSchemeError&, const OpaqueSchemeError&) = default;
};

// Structural form: "Truncated(Truncated { ... })", "WrongSignature",
// "UnsupportedLength { actual: 5345 }".
std::string debug_form(const OpaqueSchemeError& error);
// "invalid or unsupported opaque scheme: " and the structural form.
std::string to_string(const OpaqueSchemeError& error);

namespace schemes {

inline constexpr std::size_t kOptionSignatureBytes = 7;   // "OPTFILE", no terminating zero
inline constexpr std::size_t kOptionShortBytes = 131;     // 31 words
inline constexpr std::size_t kOptionExtendedBytes = 135;  // 32 words
inline constexpr std::size_t kOptionMaxWords = 32;

inline constexpr std::size_t kWeaponSignatureOffset = 16;  // "WEPFILE" and a zero byte
inline constexpr std::size_t kWeaponRowsOffset = 24;
inline constexpr std::size_t kWeaponRows = 38;
inline constexpr std::size_t kWeaponWords = 35;
inline constexpr std::size_t kWeaponRowBytes = 4 * kWeaponWords;
inline constexpr std::size_t kWeaponSchemeBytes = kWeaponRowsOffset + kWeaponRows * kWeaponRowBytes;  // 5,344

// Signature, then a length of 131 or 135 bytes.
[[nodiscard]] std::expected<void, OpaqueSchemeError> check_option_container(Bytes bytes);
// Signature before length, so a long file with the right signature reads as
// UnsupportedLength rather than WrongSignature.
[[nodiscard]] std::expected<void, OpaqueSchemeError> check_weapon_container(Bytes bytes);

}  // namespace schemes

// Raw words of option bytes laid out as an option scheme; nothing is checked.
class OptionScheme {
public:
    explicit OptionScheme(Bytes bytes) : bytes_(bytes) {}
    Bytes bytes() const { return bytes_; }
    // The signed word at 7 + 4 × index, or none when the bytes end first.
    std::optional<std::int32_t> raw_word_at(std::size_t index) const;

private:
    Bytes bytes_;
};

// A borrowed view of a weapon scheme that passed the container check.
class WeaponScheme {
public:
    [[nodiscard]] static std::expected<WeaponScheme, OpaqueSchemeError> parse(Bytes bytes);
    Bytes bytes() const { return bytes_; }

private:
    explicit WeaponScheme(Bytes bytes) : bytes_(bytes) {}
    Bytes bytes_;
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::OpaqueSchemeError> = true;
