// Container checks and word access of the two opaque scheme files.
#include "kx/formats/schemes.hpp"

#include <cstring>
#include <limits>

#include "kx/base/bytes.hpp"
#include "kx/base/debug_form.hpp"

namespace kx::formats {
namespace {

// Checks the containers of option and weapon scheme files and reads option words by index. Each
// check tests that there are enough bytes before it compares the signature, and reports the first
// fault as an OpaqueSchemeError. WeaponScheme::parse runs its check itself, while raw_word_at
// tests its own bounds and does not depend on one.
constexpr char kOptionSignature[] = "OPTFILE";
// The closing zero is part of the signature, and sizeof makes the comparison cover all eight
// bytes.
constexpr std::uint8_t kWeaponSignature[8] = {'W', 'E', 'P', 'F', 'I', 'L', 'E', 0};

std::unexpected<OpaqueSchemeError> fail_scheme(OpaqueSchemeError error) { return std::unexpected(std::move(error)); }

}  // namespace

std::string debug_form(const OpaqueSchemeError& error) {
    struct Visitor {
        std::string operator()(const Truncated& t) const {
            return base::DebugForm::tuple("Truncated").value(debug_form(t)).finish();
        }
        std::string operator()(const OpaqueSchemeError::WrongSignature&) const { return "WrongSignature"; }
        std::string operator()(const UnsupportedLength& v) const { return debug_form(v); }
    };
    return std::visit(Visitor{}, error.value);
}

std::string to_string(const OpaqueSchemeError& error) {
    return "invalid or unsupported opaque scheme: " + debug_form(error);
}

namespace schemes {

[[nodiscard]] std::expected<void, OpaqueSchemeError> check_option_container(Bytes bytes) {
    if (bytes.size() < kOptionSignatureBytes) return fail_scheme({Truncated{0, kOptionSignatureBytes, bytes.size()}});
    if (std::memcmp(bytes.data(), kOptionSignature, kOptionSignatureBytes) != 0)
        return fail_scheme({OpaqueSchemeError::WrongSignature{}});
    // Only two exact lengths are valid. This comes after the signature, so a foreign file of
    // another size reports WrongSignature.
    if (bytes.size() != kOptionShortBytes && bytes.size() != kOptionExtendedBytes)
        return fail_scheme({UnsupportedLength{bytes.size()}});
    return {};
}

[[nodiscard]] std::expected<void, OpaqueSchemeError> check_weapon_container(Bytes bytes) {
    if (bytes.size() < kWeaponSignatureOffset) return fail_scheme({Truncated{0, kWeaponSignatureOffset, bytes.size()}});
    // The check above keeps this subtraction from wrapping. Offset and remaining count from the
    // start of the signature, not of the file.
    if (bytes.size() < kWeaponRowsOffset)
        return fail_scheme({Truncated{kWeaponSignatureOffset, 8, bytes.size() - kWeaponSignatureOffset}});
    if (std::memcmp(bytes.data() + kWeaponSignatureOffset, kWeaponSignature, sizeof kWeaponSignature) != 0)
        return fail_scheme({OpaqueSchemeError::WrongSignature{}});
    // Too long and too short are different faults: extra bytes give UnsupportedLength, while
    // missing row bytes give Truncated with the number still present.
    if (bytes.size() > kWeaponSchemeBytes) return fail_scheme({UnsupportedLength{bytes.size()}});
    if (bytes.size() < kWeaponSchemeBytes)
        return fail_scheme(
            {Truncated{kWeaponRowsOffset, kWeaponSchemeBytes - kWeaponRowsOffset, bytes.size() - kWeaponRowsOffset}});
    return {};
}

}  // namespace schemes

std::optional<std::int32_t> OptionScheme::raw_word_at(std::size_t index) const {
    // An index whose offset would overflow is simply absent.
    if (index > (std::numeric_limits<std::size_t>::max() - schemes::kOptionSignatureBytes - 4) / 4) return std::nullopt;
    const std::size_t offset = schemes::kOptionSignatureBytes + 4 * index;
    // All four bytes must be present, so a word cut off by the end of the data is absent and not
    // read in part.
    if (offset + 4 > bytes_.size()) return std::nullopt;
    // Stored little-endian, with the sign kept: FF FF FF FF reads as -1.
    return static_cast<std::int32_t>(base::load_u32le(bytes_.data() + offset));
}

std::expected<WeaponScheme, OpaqueSchemeError> WeaponScheme::parse(Bytes bytes) {
    if (auto checked = schemes::check_weapon_container(bytes); !checked) return std::unexpected(checked.error());
    return WeaponScheme(bytes);
}

}  // namespace kx::formats
