// The CPU team profile of a checked setup: each team's difficulty and the
// weapon knowledge the computer players' weapon evaluation reads, a fixed
// table of 23 weapon descriptors whose cells the weapon scheme may override.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/configuration/settings_view.hpp"

namespace kx::client::hotseat_match::configuration {

inline constexpr std::size_t kCpuDescriptors = 23;
inline constexpr std::size_t kCpuCells = 20;

struct CpuWeaponDescriptor {
    std::uint8_t physical = 0;                   // the weapon slot
    std::array<std::int32_t, kCpuCells> cell{};  // cell 1 is cell[0]
    friend bool operator==(const CpuWeaponDescriptor&, const CpuWeaponDescriptor&) = default;
};

struct CpuTeam {
    bool computer = false;
    std::uint8_t difficulty = 0;  // 0 to 100
    std::uint8_t zero = 0;
    friend bool operator==(const CpuTeam&, const CpuTeam&) = default;
};

struct CpuTeamProfile {
    std::array<CpuWeaponDescriptor, kCpuDescriptors> descriptor{};
    std::array<CpuTeam, 6> team{};
    std::array<std::int8_t, 6> raw{};
    friend bool operator==(const CpuTeamProfile&, const CpuTeamProfile&) = default;
};

// The GAME setting each cell is overridden from, cell 1 first.
const std::array<std::uint16_t, kCpuCells>& cpu_cell_offsets();

// From the six teams' signed CPU bytes (0 human, negative a computer team of
// that difficulty) in setup order: no profile when every team is human, the
// profile, or the refusal of a positive byte.
[[nodiscard]] std::expected<std::optional<CpuTeamProfile>, std::string> build_cpu_profile(
    const std::array<std::int8_t, 6>& cpu_bytes, const WeaponSettingsView& settings);

}  // namespace kx::client::hotseat_match::configuration
