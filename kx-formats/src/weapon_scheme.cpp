// Weapon scheme words and the weapon editor's control table.
#include "kx/formats/weapon_scheme.hpp"

#include <algorithm>
#include <cstring>

#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"

namespace kx::formats {
namespace {

using Error = WeaponSchemeError;

// The rows of kControls are filled by position, so reordering these fields would move table values
// into the wrong column.
struct ControlRow {
    std::uint16_t control;
    bool slider;
    // Index of the scheme word the control belongs to. The table keeps control = 5001 + 5 * word,
    // so word 5 goes with 5026.
    std::uint8_t word;
    // Both bounds are inclusive. Non-slider rows hold 0 and 0, which slider_edit never compares
    // against.
    std::int32_t minimum;
    std::int32_t maximum;
    // Sliders are numbered 0 to 31 in table order. The two non-slider rows, 5016 and 5071, hold 32
    // and use up no number, so 5011 has 2 and 5026 has 3.
    std::uint8_t ordinal;
};

// Controls run from 5001 in steps of 5; word 4 has none, so 5021 is unused.
constexpr std::array<ControlRow, weapon_scheme::kControlCount> kControls{{
    {5001, true, 0, 0, 10, 0},     {5006, true, 1, 0, 9, 1},      {5011, true, 2, 0, 10, 2},
    {5016, false, 3, 0, 0, 32},    {5026, true, 5, 1, 5, 3},      {5031, true, 6, 1, 50, 4},
    {5036, true, 7, 0, 100, 5},    {5041, true, 8, 5, 100, 6},    {5046, true, 9, 10, 200, 7},
    {5051, true, 10, 0, 100, 8},   {5056, true, 11, 0, 2000, 9},  {5061, true, 12, 0, 8000, 10},
    {5066, true, 13, 0, 100, 11},  {5071, false, 14, 0, 0, 32},   {5076, true, 15, 1, 10, 12},
    {5081, true, 16, 10, 200, 13}, {5086, true, 17, 0, 90, 14},   {5091, true, 18, 5, 100, 15},
    {5096, true, 19, 0, 20, 16},   {5101, true, 20, 5, 100, 17},  {5106, true, 21, 10, 200, 18},
    {5111, true, 22, 10, 200, 19}, {5116, true, 23, 5, 200, 20},  {5121, true, 24, 0, 90, 21},
    {5126, true, 25, 0, 100, 22},  {5131, true, 26, 50, 200, 23}, {5136, true, 27, 5, 100, 24},
    {5141, true, 28, 5, 200, 25},  {5146, true, 29, 0, 90, 26},   {5151, true, 30, 0, 2500, 27},
    {5156, true, 31, 0, 5000, 28}, {5161, true, 32, 1, 8, 29},    {5166, true, 33, 5, 100, 30},
    {5171, true, 34, 0, 90, 31},
}};

}  // namespace

// The visitor has one overload per error alternative and no catch-all, so a new alternative fails
// to compile until it gets a text.
std::string to_string(const WeaponSchemeError& error) {
    struct Visitor {
        std::string operator()(const Error::Container& e) const {
            return "invalid weapon scheme: " + to_string(e.error);
        }
        std::string operator()(const Error::RowIndex& e) const {
            // The upper bound is printed as exclusive because checked_word refuses an index equal
            // to the count.
            return fmt::format("weapon row index {} is outside 0..{}", e.index, schemes::kWeaponRows);
        }
        std::string operator()(const Error::WordIndex& e) const {
            return fmt::format("weapon word index {} is outside 0..{}", e.index, schemes::kWeaponWords);
        }
        std::string operator()(const Error::UnknownControl& e) const {
            return fmt::format("unknown weapon editor input control {}", e.input_id);
        }
        std::string operator()(const Error::NotSlider& e) const {
            return fmt::format("weapon editor input control {} is not a slider", e.input_id);
        }
        std::string operator()(const Error::EditorRange& e) const {
            // Written with ..= because slider_edit accepts both end values.
            return fmt::format("weapon editor input {} value {} is outside {}..={}", e.input_id, e.value, e.minimum,
                               e.maximum);
        }
    };
    return std::visit(Visitor{}, error.value);
}

// The container check runs before construction, which lets word() compute offsets without testing
// the length again.
std::expected<WeaponSchemeWords, OpaqueSchemeError> WeaponSchemeWords::parse(Bytes bytes) {
    if (auto checked = schemes::check_weapon_container(bytes); !checked) return std::unexpected(checked.error());
    return WeaponSchemeWords(bytes);
}

// An index out of range is a caller error here and trips the check; checked_word is the variant
// that returns it as an error.
std::int32_t WeaponSchemeWords::word(std::size_t row, std::size_t word) const {
    KX_CHECK(row < schemes::kWeaponRows && word < schemes::kWeaponWords, "a word of the fixed layout");
    // Rows follow each other from kWeaponRowsOffset, and each word takes 4 bytes, so word 5 starts
    // 20 bytes into its row.
    const std::size_t offset = schemes::kWeaponRowsOffset + schemes::kWeaponRowBytes * row + 4 * word;
    // Stored bits are reinterpreted as signed: 0xFFFFFFFF reads as -1.
    return static_cast<std::int32_t>(base::load_u32le(bytes_.subspan(offset, 4).data()));
}

// The row is tested first, so when both indexes are bad the row is the one reported.
std::expected<std::int32_t, WeaponSchemeError> WeaponSchemeWords::checked_word(std::size_t row,
                                                                               std::size_t word) const {
    if (row >= schemes::kWeaponRows) return std::unexpected(Error{Error::RowIndex{row}});
    if (word >= schemes::kWeaponWords) return std::unexpected(Error{Error::WordIndex{word}});
    // The parameter hides the method of the same name, hence the explicit this.
    return this->word(row, word);
}

std::expected<OwnedWeaponScheme, OpaqueSchemeError> OwnedWeaponScheme::parse(Bytes bytes) {
    if (auto checked = schemes::check_weapon_container(bytes); !checked) return std::unexpected(checked.error());
    OwnedWeaponScheme owned;
    // The length comes from the destination, so the container check must stay ahead of this copy;
    // a shorter input would be read past its end.
    std::memcpy(owned.bytes_.data(), bytes.data(), owned.bytes_.size());
    return owned;
}

// An empty result means the container was accepted. A failure is wrapped as Error::Container so
// that its text gets the weapon scheme prefix.
std::optional<std::string> weapon_scheme_check_text(Bytes bytes) {
    if (auto checked = schemes::check_weapon_container(bytes); !checked)
        return to_string(Error{Error::Container{checked.error()}});
    return std::nullopt;
}

namespace weapon_scheme {

// Looks the control up in kControls and derives the rest: 5026 gives edit control 5025, kind 0,
// word 5 and the range 1 to 5, while 5016 gives kind 1 and ordinal 32. The unused 5021 is an
// unknown control.
[[nodiscard]] std::expected<WeaponControl, WeaponSchemeError> weapon_control(std::uint16_t control) {
    auto it = std::find_if(kControls.begin(), kControls.end(),
                           [control](const ControlRow& row) { return row.control == control; });
    if (it == kControls.end()) return std::unexpected(Error{Error::UnknownControl{control}});
    return WeaponControl{
        .slider = it->slider,
        .minimum = it->minimum,
        .maximum = it->maximum,
        .edit_control = static_cast<std::uint16_t>(control - 1),
        .control = control,
        .kind = static_cast<std::uint8_t>(it->slider ? 0 : 1),
        .ordinal = it->ordinal,
        .word = it->word,
    };
}

// Validates an edit without clamping or storing it, and returns the control's description. For
// 5036 the value 100 passes, and 101 gives EditorRange with 0 and 100.
[[nodiscard]] std::expected<WeaponControl, WeaponSchemeError> slider_edit(std::uint16_t control, std::int32_t value) {
    auto found = weapon_control(control);
    if (!found) return found;
    // Must precede the range test, or a non-slider would be reported as outside 0..=0.
    if (!found->slider) return std::unexpected(Error{Error::NotSlider{control}});
    if (value < found->minimum || value > found->maximum)
        return std::unexpected(Error{Error::EditorRange{control, value, found->minimum, found->maximum}});
    return found;
}

}  // namespace weapon_scheme
}  // namespace kx::formats
