// The option table and the rules that turn an option word into words.
#include "kx/client/multiplayer_pages/joiner_view/host_option_rows.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

namespace kx::client::multiplayer_pages::joiner_view {

namespace {

// Turns the 32-bit words of an option scheme into labelled text rows. usable_option_scheme decides
// whether a byte block counts as a scheme, option_value_text cuts one word out of it and words it
// by the rule in kOptionTable, and HostOptionRows::next walks the table in order, comparing each
// text with the previous scheme's. The spans passed around borrow the caller's bytes, so those
// must outlive the iteration; the finished rows own their text.
enum class ValueRule : std::uint8_t { Decimal, OffOn, Friction, Selection, Hazards };

struct OptionEntry {
    std::string_view label;
    ValueRule rule;
};

// The position in this table is the word's index in the scheme, so entries must not be reordered
// or removed.
constexpr std::array<OptionEntry, kOptionWords> kOptionTable{{
    {"Round time", ValueRule::Decimal},
    {"Turn time", ValueRule::Decimal},
    {"Kelbo retreat", ValueRule::Decimal},
    {"Rope retreat", ValueRule::Decimal},
    {"Mine count", ValueRule::Decimal},
    {"Mine delay", ValueRule::Decimal},
    {"Dud mines", ValueRule::OffOn},
    {"Wind strength", ValueRule::Decimal},
    {"Friction selection", ValueRule::Friction},
    {"Replay threshold (word9)", ValueRule::Decimal},
    {"Replay threshold (word10)", ValueRule::Decimal},
    {"Auto replay", ValueRule::OffOn},
    {"Fall damage", ValueRule::Decimal},
    {"Additional shots", ValueRule::Decimal},
    {"Hide time", ValueRule::OffOn},
    {"Water rise per request", ValueRule::Decimal},
    {"Energy reduction", ValueRule::OffOn},
    {"Border", ValueRule::OffOn},
    {"Girder restrict", ValueRule::OffOn},
    {"Kelbo selection index", ValueRule::Selection},
    {"Disable extended editing in Chat box", ValueRule::OffOn},
    {"Between-turn pause", ValueRule::Decimal},
    {"Stockpiling", ValueRule::OffOn},
    {"Crate setting (word23)", ValueRule::Decimal},
    {"First-aid setting (word24)", ValueRule::Decimal},
    {"First-aid setting (word25)", ValueRule::Decimal},
    {"Booby traps", ValueRule::OffOn},
    {"Secret weapons", ValueRule::OffOn},
    {"Initial kelbo health", ValueRule::Decimal},
    {"Artillery", ValueRule::OffOn},
    {"Turn off user selection", ValueRule::OffOn},
    {"Initial hazards (0 Mines,1 OilDrums)", ValueRule::Hazards},
}};

constexpr std::string_view kOptionMagic = "OPTFILE";
constexpr std::size_t kFirstWordOffset = 7;

// The sign is tested before the cast, since a negative value would become a huge index. With the
// six friction names, 5 gives "High", while 6 gives "6 (custom)" and -3 gives "-3 (custom)".
std::string named_or_custom(std::int32_t v, std::span<const std::string_view> names) {
    if (v >= 0 && static_cast<std::size_t>(v) < names.size()) return std::string(names[static_cast<std::size_t>(v)]);
    return fmt::format("{} (custom)", v);
}

std::string rule_text(ValueRule rule, std::int32_t v) {
    static constexpr std::array<std::string_view, 6> kFriction{"Default", "Low",         "Low-medium",
                                                               "Medium",  "Medium-high", "High"};
    static constexpr std::array<std::string_view, 3> kSelection{"No choice", "CPU decides", "Player decides"};
    static constexpr std::array<std::string_view, 2> kHazards{"Mines", "Oil drums"};
    switch (rule) {
        case ValueRule::Decimal: return fmt::format("{}", v);
        // A value other than 0 or 1 is shown as its number, so 2 reads "2".
        case ValueRule::OffOn: return v == 0 ? "Off" : v == 1 ? "On" : fmt::format("{}", v);
        case ValueRule::Friction: return named_or_custom(v, kFriction);
        case ValueRule::Selection: return named_or_custom(v, kSelection);
        case ValueRule::Hazards: return named_or_custom(v, kHazards);
    }
    return fmt::format("{}", v);
}

}  // namespace

std::optional<std::string> option_value_text(SchemeBytes scheme, std::size_t word) {
    if (!scheme || word >= kOptionWords) return std::nullopt;
    const std::size_t at = kFirstWordOffset + 4 * word;
    // A word must lie wholly inside the bytes. Word 31 starts at 7 + 4 * 31 = 131, so a 131-byte
    // scheme has no text for it and a 135-byte one does.
    if (at + 4 > scheme->size()) return std::nullopt;
    // Little-endian. Each byte is widened to unsigned before its shift, so a high top byte cannot
    // overflow a signed int; four 0xff bytes become -1.
    const std::uint32_t bits =
        static_cast<std::uint32_t>((*scheme)[at]) | static_cast<std::uint32_t>((*scheme)[at + 1]) << 8 |
        static_cast<std::uint32_t>((*scheme)[at + 2]) << 16 | static_cast<std::uint32_t>((*scheme)[at + 3]) << 24;
    return rule_text(kOptionTable[word].rule, static_cast<std::int32_t>(bits));
}

SchemeBytes usable_option_scheme(const std::optional<std::vector<std::uint8_t>>& bytes) {
    // The two lengths are 7 + 4 * 31 and 7 + 4 * 32. Checking them first also guarantees memcmp
    // its seven bytes.
    if (!bytes || (bytes->size() != 131 && bytes->size() != 135)) return std::nullopt;
    if (std::memcmp(bytes->data(), kOptionMagic.data(), kOptionMagic.size()) != 0) return std::nullopt;
    return std::span<const std::uint8_t>(*bytes);
}

std::optional<frontend::SetupRow> HostOptionRows::next() {
    while (word_ < kOptionTable.size()) {
        // Advances before the text is looked up, so a word without text is skipped rather than
        // tried again.
        const std::size_t w = word_++;
        std::optional<std::string> text = option_value_text(current_, w);
        if (!text) continue;
        bool changed = false;
        if (previous_.has_previous_setup) {
            const std::optional<std::string> before = option_value_text(previous_.bytes, w);
            // With a previous Setup but no earlier text for this word, the row counts as changed.
            changed = !before || *before != *text;
        }
        return frontend::SetupRow{std::string(kOptionTable[w].label), std::move(*text), changed};
    }
    return std::nullopt;
}

HostOptionRows host_option_rows(SchemeBytes current, PreviousScheme previous) { return {current, previous}; }

}  // namespace kx::client::multiplayer_pages::joiner_view
