// The HUD model of a running match: finished texts, lists and flags that
// the match pages paint and the results driver reads. Building it never
// changes the match and never fails: a value outside the engine's
// invariants is a debug assertion and otherwise leaves its field empty.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::client::hotseat_match::runtime {

struct HudTeamBar {
    std::string name;
    std::uint64_t identity = 0;
    std::int32_t health = 0;
    bool operator==(const HudTeamBar&) const = default;
};

struct HudMenuEntry {
    std::string name;
    std::uint32_t present = 1;
    std::int32_t ammunition = 0;
    bool usable = false;
    std::uint8_t weapon = 0;
    bool operator==(const HudMenuEntry&) const = default;
};

struct HudKelboLabel {
    std::string name;
    std::uint64_t identity = 0;
    std::int32_t health = 0;
    bool operator==(const HudKelboLabel&) const = default;
};

struct MatchHud {
    std::vector<HudTeamBar> team_bars;
    std::vector<HudMenuEntry> menu_entries;
    std::string wind;
    std::string clock_line;
    std::string aim;
    std::string status_line;
    std::string fuse_line;
    std::optional<HudKelboLabel> active_kelbo;
    std::string banner;
    std::uint64_t banner_key = 0;
    bool has_weapon = false;
    std::uint8_t weapon = 0;
    bool paused = false;
    // The selected weapon's charge (or shot count) and its weapon class.
    std::string charge;
    std::optional<std::uint8_t> weapon_class;
    // An action replay is open over the frozen match.
    bool replay = false;
    bool operator==(const MatchHud&) const = default;
};

// What the driver checks of the HUD every logic pass, without the texts:
// each team bar's identity, health and whether its name has a visible
// character, the active kelbo's team, the menu's weapons and the held one.
// Counts are the model's own; the arrays keep the first entries only, more
// than any check accepts.
struct HudCheckTeam {
    std::uint64_t identity = 0;
    std::int32_t health = 0;
    bool named = false;
    bool operator==(const HudCheckTeam&) const = default;
};
struct HudCheck {
    static constexpr std::size_t kTeams = 8;
    static constexpr std::size_t kWeapons = 64;
    std::array<HudCheckTeam, kTeams> teams{};
    std::size_t team_count = 0;
    std::array<std::uint8_t, kWeapons> weapons{};
    std::size_t weapon_count = 0;
    std::optional<std::uint64_t> active_kelbo;  // its team's identity
    bool has_weapon = false;
    std::uint8_t weapon = 0;
    std::uint64_t banner_key = 0;
    bool operator==(const HudCheck&) const = default;

    void add_team(std::uint64_t identity, std::int32_t health, bool named) {
        if (team_count < kTeams) teams[team_count] = {identity, health, named};
        ++team_count;
    }
    void add_weapon(std::uint8_t w) {
        if (weapon_count < kWeapons) weapons[weapon_count] = w;
        ++weapon_count;
    }
};

// The check's view of a built HUD model.
HudCheck hud_check_of(const MatchHud& hud);

}  // namespace kx::client::hotseat_match::runtime
