// The HUD model of a running match: finished texts, lists and flags that
// the match pages paint and the results driver reads. Building it never
// changes the match and never fails: a value outside the engine's
// invariants is a debug assertion and otherwise leaves its field empty.
#pragma once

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
    bool operator==(const MatchHud&) const = default;
};

}  // namespace kx::client::hotseat_match::runtime
