// The reviewed consumers of every weapon setting, and the walks of the key
// table and the projection table against them.
#include "kx/client/hotseat_match/configuration/scheme_support.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/base/debug_form.hpp"
#include "kx/base/expected.hpp"

namespace kx::client::hotseat_match::configuration::scheme_support {
namespace {

// Positions 333 to 345 of the projection may target these GAME words, which
// no weapon setting reads.
constexpr std::size_t kExemptFirst = 333;
// The upper end is inclusive, so the range covers 13 positions.
constexpr std::size_t kExemptLast = 345;
// The same four offsets as in kExtraWords; the two lists have to change together.
constexpr std::uint16_t kExemptTargets[] = {3100, 3102, 3104, 3105};
constexpr std::uint8_t kExtraRow = 17;
// Pairs of GAME offset and source word, all reported under row 17. For example, offset 3104 comes
// from word 17 of that row.
constexpr std::pair<std::uint16_t, std::uint8_t> kExtraWords[] = {{3100, 15}, {3102, 16}, {3104, 17}, {3105, 18}};

std::string_view name_of(SettingKind kind) {
    switch (kind) {
        case SettingKind::Descriptor: return "Descriptor";
        case SettingKind::Delay: return "Delay";
        case SettingKind::CrateWeight: return "CrateWeight";
        case SettingKind::CrateQuantity: return "CrateQuantity";
    }
    KX_UNREACHABLE("every setting kind has a name");
}

// Lists, for each selector, the descriptor offsets that are accepted. Offsets are in decimal here:
// 136 is 0x88 and 192 is 0xc0. A selector without a row, such as 35 or 43, has no accepted
// descriptor offset, so one such key refuses the scheme.
std::vector<ReviewedRow> build_reviewed() {
    using V = std::vector<std::uint16_t>;
    const V projectile{72, 88, 128, 132, 136, 176};
    const V homing{72, 88, 128, 132, 136, 252, 256};
    const V mortar{72, 88, 128, 132, 136, 176, 284, 288, 300, 316};
    const V grenade{72, 88, 128, 132, 136, 176, 192};
    const V cluster{72, 88, 128, 132, 136, 176, 192, 284, 288, 300, 316};
    const V homing_cluster{72, 88, 128, 132, 136, 192, 284, 288, 300, 316, 432, 436};
    const V firearm{72, 88, 112, 120, 136, 140, 144};
    const V tool{72, 88, 108, 112, 116, 120};
    const V placed{72, 88, 128, 132, 136, 192};
    const V strike{72, 88, 112, 144, 148, 152};
    // The smallest set; 72 and 88 appear in every row.
    const V plain{72, 88};
    const std::pair<std::uint8_t, V> rows[] = {
        {1, projectile},
        {2, homing},
        {3, mortar},
        {4, homing},
        {5, grenade},
        {6, cluster},
        {7, cluster},
        {8, homing_cluster},
        {9, firearm},
        {10, firearm},
        {11, firearm},
        {12, firearm},
        {13, tool},
        {14, {72, 88, 120, 124, 128, 132}},
        {15, {72, 88, 108, 112, 120, 124, 128}},
        {16, {72, 88, 108, 112, 116}},
        {17, placed},
        {18, {72, 88, 116, 128, 132, 136}},
        {19, placed},
        {20, placed},
        {21, strike},
        {22, {72, 88, 112, 144, 148, 152, 268, 272}},
        {23, {72, 88, 112, 144, 148, 152, 300, 304, 308}},
        {24, strike},
        {25, tool},
        {26, tool},
        {27, plain},
        {28, {72, 88, 108, 112}},
        {29, plain},
        {30, plain},
        {31, {72, 88, 108}},
        {32, plain},
        {33, mortar},
        {34, grenade},
        {37, {72, 88, 128, 132, 136, 284, 288, 292}},
        {38, placed},
        {41, {72, 88, 128, 132, 136}},
        {42, placed},
    };
    std::vector<ReviewedRow> out;
    for (const auto& [selector, offsets] : rows) out.push_back({selector, offsets});
    return out;
}

// For kinds other than Descriptor a selector from 1 to 48 is enough, and the offset plays no part.
// A Descriptor needs its exact offset in the selector's row: offset 108 passes for selector 13 but
// not for 27, which has only 72 and 88.
bool reviewed(const KeyEntry& e, std::span<const ReviewedRow> rows) {
    if (e.kind != SettingKind::Descriptor) return e.selector >= 1 && e.selector <= 48;
    return std::any_of(rows.begin(), rows.end(), [&](const ReviewedRow& r) {
        return r.selector == e.selector && std::find(r.offsets.begin(), r.offsets.end(), e.offset) != r.offsets.end();
    });
}

}  // namespace

// Gives the text used in refusal messages. The offset is shown only for a Descriptor, since
// key_table stores 0 there for the other kinds.
std::string debug_form(const KeyEntry& entry) {
    auto form = base::DebugForm::record(name_of(entry.kind));
    form.field("selector", entry.selector);
    if (entry.kind == SettingKind::Descriptor) form.field("offset", entry.offset);
    return form.finish();
}

std::vector<KeyEntry> key_table() {
    std::vector<KeyEntry> out;
    for (const auto& s : formats::game_weapon_setting_table()) {
        // The low byte of the key is the kind, cast straight to SettingKind, so the enumerator
        // values must agree with it. Only kind 0 carries an offset in its high half: key
        // 0x00880000 gives offset 0x88, while 0x00880001 gives 0.
        const std::uint8_t selector = s.key & 0xFF;
        out.push_back({static_cast<SettingKind>(selector), s.slot(),
                       static_cast<std::uint16_t>(selector == 0 ? s.key >> 16 : 0), s.offset});
    }
    return out;
}

// Yields one entry per store, in store order. verify_projection_tables judges some entries by
// position, so dropping or reordering any would shift the exempt range.
std::vector<ProjectionEntry> projection_table() {
    const auto settings = formats::game_weapon_setting_table();
    std::vector<ProjectionEntry> out;
    for (const auto& store : formats::game_weapon_stores()) {
        // Looked up before the settings, because no weapon setting reads these words and the
        // search below would find nothing for them.
        const auto extra = std::find_if(std::begin(kExtraWords), std::end(kExtraWords),
                                        [&](const auto& w) { return w.first == store.offset; });
        if (extra != std::end(kExtraWords)) {
            out.push_back({true, extra->second, store.offset, kExtraRow});
            continue;
        }
        // Each remaining store needs a setting with the same offset, because the result is
        // dereferenced directly.
        const auto s = std::find_if(settings.begin(), settings.end(),
                                    [&](const formats::GameWeaponSetting& g) { return g.offset == store.offset; });
        const auto& slot = formats::game_weapon_slots()[s->slot()];
        // A negative source word means that nothing in the scheme feeds this store. The entry
        // stays, marked absent with word 0, so later positions do not move.
        const bool present = s->source_word >= 0;
        out.push_back({present, static_cast<std::uint8_t>(present ? s->source_word : 0), store.offset, slot.row});
    }
    return out;
}

// Built on the first call and kept for the rest of the run, so the returned reference can be held.
const std::vector<ReviewedRow>& reviewed_consumers() {
    static const std::vector<ReviewedRow> rows = build_reviewed();
    return rows;
}

[[nodiscard]] std::expected<void, std::string> verify_settings_tables(std::span<const KeyEntry> keys,
                                                                      std::span<const ReviewedRow> rows) {
    // Stops at the first key without a match and names that one alone in the message.
    for (const KeyEntry& e : keys)
        if (!reviewed(e, rows))
            return std::unexpected(fmt::format(
                "The selected WEP setting {} has no reviewed normal consumer; the complete scheme is retained.",
                debug_form(e)));
    return {};
}

// Checks in both directions: every key needs a reviewed row, and every present projection entry
// needs a key that reads its target or an exemption.
[[nodiscard]] std::expected<void, std::string> verify_projection_tables(std::span<const KeyEntry> keys,
                                                                        std::span<const ProjectionEntry> projection,
                                                                        std::span<const ReviewedRow> rows) {
    KX_TRY(verify_settings_tables(keys, rows));
    for (std::size_t i = 0; i < projection.size(); ++i) {
        const ProjectionEntry& p = projection[i];
        if (!p.present) continue;
        const bool consumed =
            std::any_of(keys.begin(), keys.end(), [&](const KeyEntry& k) { return k.game_word == p.target; });
        // Position and target must both fit. Target 3100 at position 340 is exempt, but at
        // position 10 it still needs a key that reads it.
        const bool exempt =
            i >= kExemptFirst && i <= kExemptLast &&
            std::find(std::begin(kExemptTargets), std::end(kExemptTargets), p.target) != std::end(kExemptTargets);
        if (!consumed && !exempt)
            return std::unexpected(fmt::format(
                "WEP row{} word{} has no reviewed ordinary consumer; the selected source is retained.", p.row, p.word));
    }
    return {};
}

// The argument is unnamed because only the fixed tables are walked; the values in the scheme do
// not affect the result.
[[nodiscard]] std::expected<void, std::string> verify_settings(const formats::GameWeaponSettings&) {
    const auto keys = key_table();
    return verify_settings_tables(keys, reviewed_consumers());
}

// Also ignores the values in its argument. The key table is built once and serves both walks.
[[nodiscard]] std::expected<void, std::string> verify_projection(const formats::GameWeaponSettings&) {
    const auto keys = key_table();
    const auto projection = projection_table();
    return verify_projection_tables(keys, projection, reviewed_consumers());
}

}  // namespace kx::client::hotseat_match::configuration::scheme_support
