// The running match's committed events as text: the gameplay notices and
// sound captions a match commits, the log that keeps the last eight of each
// beside the runtime and the caption line of a notice
// (match_ui/committed_descriptions.hpp shows them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kx::client::hotseat_match::runtime {
struct GameplayNotice;
}

namespace kx::client::match_ui {

// One committed gameplay event; team and kelbo numbers are kept as carried.
namespace notice {
struct HealthRemoved {
    std::uint32_t team = 0, kelbo = 0;
    std::int32_t removed = 0, remaining = 0;
    bool operator==(const HealthRemoved&) const = default;
};
struct KelboRemoved {
    std::uint32_t team = 0, kelbo = 0;
    bool operator==(const KelboRemoved&) const = default;
};
struct TurnStarted {
    std::uint8_t team = 0, kelbo = 0;
    bool operator==(const TurnStarted&) const = default;
};
struct ControlsEnded {
    std::uint8_t team = 0;
    bool operator==(const ControlsEnded&) const = default;
};
struct AttackLaunched {
    bool operator==(const AttackLaunched&) const = default;
};
enum class Bounce : std::uint8_t { Low, High };
struct WeaponSelected {
    std::uint32_t team = 0, selector = 0;
    std::optional<std::int32_t> stock, fuse;  // the fuse in seconds
    std::optional<Bounce> bounce;
    std::optional<std::int32_t> quantity;
    bool operator==(const WeaponSelected&) const = default;
};
struct Explosion {
    std::int16_t x = 0, y = 0;  // landscape position
    bool operator==(const Explosion&) const = default;
};
struct LandscapeChanged {
    bool operator==(const LandscapeChanged&) const = default;
};
struct ObjectSplashed {
    bool operator==(const ObjectSplashed&) const = default;
};
struct WeaponCrateDropped {
    std::uint32_t team_context = 0;
    bool operator==(const WeaponCrateDropped&) const = default;
};
struct HealthCrate {
    std::uint8_t amount = 0;
    bool operator==(const HealthCrate&) const = default;
};
struct WeaponCrate {
    std::int32_t weapon = 0;  // the weapon number, 1 to 48 when it names one
    std::uint32_t quantity = 0;
    bool operator==(const WeaponCrate&) const = default;
};
struct SpecialCrate {
    bool operator==(const SpecialCrate&) const = default;
};
struct CrateCollected {
    std::uint32_t team = 0, kelbo = 0;
    std::variant<HealthCrate, WeaponCrate, SpecialCrate> crate;
    bool operator==(const CrateCollected&) const = default;
};
struct SuddenDeath {
    bool operator==(const SuddenDeath&) const = default;
};
struct WeaponDelaysEnded {
    std::uint8_t team = 0;
    std::uint64_t weapons = 0;  // bit n: weapon number n
    bool operator==(const WeaponDelaysEnded&) const = default;
};
struct RoundComplete {
    bool draw = false;
    std::uint8_t winner = 0;
    bool operator==(const RoundComplete&) const = default;
};
}  // namespace notice

using GameplayNotice =
    std::variant<notice::HealthRemoved, notice::KelboRemoved, notice::TurnStarted, notice::ControlsEnded,
                 notice::AttackLaunched, notice::WeaponSelected, notice::Explosion, notice::LandscapeChanged,
                 notice::ObjectSplashed, notice::WeaponCrateDropped, notice::CrateCollected, notice::SuddenDeath,
                 notice::WeaponDelaysEnded, notice::RoundComplete>;

// The event a notice of the runtime's tick commit stands for: its code
// and payload read as the match page reads them. None for a code that
// names no event of the page (code 7 is never committed).
std::optional<GameplayNotice> committed_notice(const hotseat_match::runtime::GameplayNotice& committed);

// The caption line of one notice: never empty, no line break.
std::string match_event_lines(const GameplayNotice& notice);

// One committed sound, as its caption reads.
struct CaptionLine {
    enum class Speaker : std::uint8_t { Kelbo, Team, World, Environment };
    Speaker speaker = Speaker::Environment;
    std::uint64_t appearance = 0;  // a world element's appearance number
    std::string text;              // at most kCaptionCharacters characters
    std::uint64_t tick = 0;
    std::uint32_t cue = 0;
    bool described = false;  // the cue carried a description
    bool operator==(const CaptionLine&) const = default;
};

inline constexpr std::size_t kDescriptionRing = 8;
inline constexpr std::size_t kCaptionCharacters = 160;

// What one match has committed, kept beside its runtime: the last eight
// notices with their ticks and the last eight caption lines, oldest first.
struct CommittedDescriptionLog {
    std::uint64_t session = 0;
    std::optional<std::uint64_t> last_tick;
    std::vector<std::pair<std::uint64_t, GameplayNotice>> notices;
    std::vector<CaptionLine> captions;
    // " A kelbo landing impact effect was committed." or " A kelbo skid
    // effect was committed.", from the latest batch.
    std::optional<std::string> movement_note;

    void push_notice(std::uint64_t tick, GameplayNotice notice);
    void push_caption(CaptionLine line);
};

}  // namespace kx::client::match_ui
