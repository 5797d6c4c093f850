// The committed notices as caption lines, the log's rings and the
// descriptions panel.
#include "kx/client/match_runtime/match_events.hpp"

#include <fmt/format.h>

#include "kx/client/hotseat_match/runtime/tick_commits.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/formats/setup_rule_effects.hpp"

namespace kx::client::match_ui {

namespace {

// Turns committed match notices into typed values and then into caption text, and keeps bounded
// histories of both. committed_notice picks a notice type by the numeric code and fills it from
// the payload words, giving nothing for codes the page doesn't show. match_event_lines then
// formats one line per notice, with help from crate_text and delayed_weapons. The log's two push
// methods share push_ring, which drops the oldest entry once a ring is full, so entries stay in
// arrival order.
template <typename T>
void push_ring(std::vector<T>& ring, T value) {
    // Must come before the push, so that a full ring loses its front entry and stays at
    // kDescriptionRing. The equality test is enough because a push adds just one element; a ring
    // filled past the limit elsewhere would not be trimmed. The erase shifts the remaining entries
    // down.
    if (ring.size() == kDescriptionRing) ring.erase(ring.begin());
    ring.push_back(std::move(value));
}

// Conversion is modulo the target width and reports no loss: 257 as a uint8_t gives 1, and -1
// gives 255.
template <typename T>
T narrow(std::int64_t v) {
    return static_cast<T>(v);  // kept as carried: the low bits of the word
}

// The number indexes the slot table directly, with no range check, so callers must keep it within
// 1 to 48: crate_text asks catalogued first, and delayed_weapons loops over just that range.
std::string_view weapon_name(std::int64_t number, bool long_form) {
    const auto& slots = formats::game_weapon_slots();
    const auto& slot = slots[static_cast<std::size_t>(number)];
    return long_form ? slot.long_name : slot.short_name;
}

bool catalogued(std::int64_t number) { return number >= 1 && number <= 48; }

// Health and weapon crates are tested by type; whatever remains in the variant reads as a special
// crate, so a new crate type would get that text too.
std::string crate_text(const notice::CrateCollected& c) {
    if (const auto* health = std::get_if<notice::HealthCrate>(&c.crate))
        return fmt::format("health crate; configured amount {}", health->amount);
    if (const auto* weapon = std::get_if<notice::WeaponCrate>(&c.crate)) {
        // A number outside the catalogue is printed as a raw selector instead of being looked up,
        // so weapon 0 or 60 still gives a readable line.
        const std::string name = catalogued(weapon->weapon) ? std::string(weapon_name(weapon->weapon, true))
                                                            : fmt::format("weapon selector {}", weapon->weapon);
        return fmt::format("weapon crate; {}; quantity {}", name, weapon->quantity);
    }
    return "special crate";
}

// Bit n stands for weapon n, so the value 10 (bits 1 and 3) lists the short names of weapons 1 and
// 3, lowest first. Bit 0 and the bits above 48 are ignored, and an empty set gives an empty
// string.
std::string delayed_weapons(std::uint64_t set) {
    std::string out;
    for (std::int64_t n = 1; n <= 48; ++n) {
        if ((set >> n & 1u) == 0) continue;
        if (!out.empty()) out += ", ";
        out += weapon_name(n, false);
    }
    return out;
}

}  // namespace

void CommittedDescriptionLog::push_notice(std::uint64_t tick, GameplayNotice notice) {
    push_ring(notices, std::pair{tick, std::move(notice)});
}
void CommittedDescriptionLog::push_caption(CaptionLine line) { push_ring(captions, std::move(line)); }

// Payload positions differ from code to code, so each case has its own mapping. No case makes
// KelboRemoved or WeaponSelected, though match_event_lines can format both.
std::optional<GameplayNotice> committed_notice(const hotseat_match::runtime::GameplayNotice& committed) {
    const auto& p = committed.payload;
    switch (committed.code) {
        // A change of health: the amount, the team and kelbo words, the
        // actor slot + 1, the health that remains and the kind byte.
        case 0:
            // The payload holds a signed change and the notice an amount removed, hence the
            // negation: a change of -25 becomes 25 removed.
            return notice::HealthRemoved{narrow<std::uint32_t>(p[1]), narrow<std::uint32_t>(p[2]),
                                         narrow<std::int32_t>(-p[0]), narrow<std::int32_t>(p[4])};
        case 1: {
            // The health crate is a placeholder; each branch below replaces it. p[5] picks the
            // kind, and p[0] is the quantity for a weapon crate but the amount for a health crate.
            notice::CrateCollected c{narrow<std::uint32_t>(p[1]), narrow<std::uint32_t>(p[2]), notice::HealthCrate{}};
            if (p[5] == 1)
                c.crate = notice::WeaponCrate{narrow<std::int32_t>(p[4]), narrow<std::uint32_t>(p[0])};
            else if (p[5] == 2)
                c.crate = notice::SpecialCrate{};
            else
                c.crate = notice::HealthCrate{narrow<std::uint8_t>(p[0])};
            return c;
        }
        case 2: return notice::Explosion{narrow<std::int16_t>(p[0]), narrow<std::int16_t>(p[1])};
        case 4: return notice::TurnStarted{narrow<std::uint8_t>(p[0]), narrow<std::uint8_t>(p[1])};
        case 5: return notice::ControlsEnded{narrow<std::uint8_t>(p[0])};
        case 6: return notice::AttackLaunched{};
        case 9: return notice::LandscapeChanged{};
        case 10: return notice::ObjectSplashed{};
        case 11: return notice::WeaponCrateDropped{narrow<std::uint32_t>(p[0])};
        case 13: return notice::SuddenDeath{};
        // The team is in the second word here. The first is the weapon set and keeps all 64 bits,
        // since narrowing to 32 would lose weapons 32 to 48.
        case 14: return notice::WeaponDelaysEnded{narrow<std::uint8_t>(p[1]), static_cast<std::uint64_t>(p[0])};
        // The round's end: no winning team byte is a draw.
        case 15: return notice::RoundComplete{p[0] == 0, narrow<std::uint8_t>(p[0])};
        // 3 names the emptied slot's position, 8 and 12 world points: no
        // event of the page. 7 is never committed.
        default: return std::nullopt;
    }
}

// The explicit string return type lets branches that return literals and branches that return
// formatted text share one visitor.
std::string match_event_lines(const GameplayNotice& notice) {
    using namespace notice;
    return std::visit(
        [](const auto& n) -> std::string {
            using N = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<N, HealthRemoved>) {
                return fmt::format("Team {} kelbo {} · Health removed: {} · Remaining health: {}", n.team, n.kelbo,
                                   n.removed, n.remaining);
            } else if constexpr (std::is_same_v<N, KelboRemoved>) {
                return fmt::format("Team {} kelbo {} · Removed from the match", n.team, n.kelbo);
            } else if constexpr (std::is_same_v<N, TurnStarted>) {
                return fmt::format("Team {} kelbo {} · Turn started", n.team, n.kelbo);
            } else if constexpr (std::is_same_v<N, ControlsEnded>) {
                return fmt::format("Team {} · Controls ended", n.team);
            } else if constexpr (std::is_same_v<N, AttackLaunched>) {
                return "Attack launched";
            } else if constexpr (std::is_same_v<N, WeaponSelected>) {
                std::string line = fmt::format("Team {} · Weapon selector {}", n.team, n.selector);
                // Stock below 1 is left out of the line, while fuse and quantity are shown
                // whenever present, even at zero.
                if (n.stock && *n.stock >= 1) line += fmt::format(" · Stock: {}", *n.stock);
                if (n.fuse) line += fmt::format(" · Fuse: {} seconds", *n.fuse);
                if (n.bounce) line += n.bounce == Bounce::Low ? " · Bounce: low" : " · Bounce: high";
                if (n.quantity) line += fmt::format(" · Quantity: {}", *n.quantity);
                return line;
            } else if constexpr (std::is_same_v<N, Explosion>) {
                return fmt::format("Explosion at landscape position {}, {}", n.x, n.y);
            } else if constexpr (std::is_same_v<N, LandscapeChanged>) {
                return "Landscape changed";
            } else if constexpr (std::is_same_v<N, ObjectSplashed>) {
                return "An object splashed into water";
            } else if constexpr (std::is_same_v<N, WeaponCrateDropped>) {
                return fmt::format("Weapon crate dropped · Team context {}", n.team_context);
            } else if constexpr (std::is_same_v<N, CrateCollected>) {
                return fmt::format("Team {} kelbo {} collected {}", n.team, n.kelbo, crate_text(n));
            } else if constexpr (std::is_same_v<N, SuddenDeath>) {
                return "Sudden death";
            } else if constexpr (std::is_same_v<N, WeaponDelaysEnded>) {
                return fmt::format("Team {} · Weapon delays ended: {}", n.team, delayed_weapons(n.weapons));
            } else {
                // Reached by whatever type no branch above names, so a new notice type without
                // draw and winner members fails to compile here until it gets its own branch. On a
                // draw the winner is not read.
                return n.draw ? std::string("Round complete · Draw") : fmt::format("Round complete · Team {} wins", n.winner);
            }
        },
        notice);
}

}  // namespace kx::client::match_ui
