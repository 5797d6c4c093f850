// The text descriptor of an original mission: sixteen key=value lines with
// the mission's rules (times, mines, soldier counts and energies, crates,
// water rise, oil drums and so on).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

inline constexpr std::size_t kMissionDescriptorMaxBytes = 1023;
inline constexpr std::size_t kMissionFieldCount = 16;

// In field order; each names one key of kMissionDescriptorKeys.
enum class MissionField : std::uint8_t {
    RoundTime,
    TurnTime,
    MineCount,
    KelboSelect,
    Artillery,
    ForcePlayerFirst,
    HumanRevivo,
    CpuRevivo,
    HumanEnergy,
    CpuEnergy,
    SecretWeapons,
    Boobytraps,
    CrateDrops,
    EnergyReduce,
    WaterRise,
    Oildrums,
};

inline constexpr std::array<std::string_view, kMissionFieldCount> kMissionDescriptorKeys = {
    "round_time",   "turn_time",     "mine_count",   "Kelbo_select", "Artillery",  "Force_Player_first",
    "Human_revivo", "Cpu_revivo",    "Human_energy", "Cpu_energy",   "secret_wep", "boobytraps",
    "Crate_drops",  "Energy_reduce", "Water_rise",   "Oildrums",
};

struct DescriptorError {
    enum class Kind : std::uint8_t { Size, Encoding, MissingField, DuplicateField, InvalidField, UnknownRecord };

    Kind kind = Kind::Size;
    std::string_view key;  // MissingField, DuplicateField, InvalidField

    friend bool operator==(const DescriptorError&, const DescriptorError&) = default;
};

// "unsupported mission descriptor: " and the structural form.
std::string to_string(const DescriptorError& error);
// Structural form: Size, MissingField("Oildrums"), ...
std::string debug_form(const DescriptorError& error);

struct MissionDescriptor {
    std::string_view text;  // borrowed
    std::array<std::uint32_t, kMissionFieldCount> values{};

    std::uint32_t value(MissionField field) const { return values[static_cast<std::size_t>(field)]; }

    [[nodiscard]] static std::expected<MissionDescriptor, DescriptorError> parse(Bytes text);
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::DescriptorError> = true;
