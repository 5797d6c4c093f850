// The computer players' weapon knowledge: defaults per weapon, overridden
// cell by cell from the weapon settings.
#include "kx/client/hotseat_match/configuration/cpu_profile.hpp"

#include <algorithm>

namespace kx::client::hotseat_match::configuration {
namespace {

constexpr std::array<std::uint16_t, kCpuCells> kCellOffsets{0x64,  0x68,  0x6c,  0x78,  0x7c,  0x88,  0x90,
                                                            0x98,  0x9c,  0xb0,  0xb8,  0xc0,  0x114, 0x11c,
                                                            0x124, 0x12c, 0x13c, 0x14c, 0x1d8, 0x1dc};

// Cells 1 to 16 and 18 to 20; cell 17 defaults to 0.
struct DefaultRow {
    std::uint8_t slot;
    std::array<std::int32_t, 19> cells;
};
constexpr DefaultRow kDefaults[kCpuDescriptors] = {
    {1, {1, 3, 2, 0, 10771968, 50, 0, 2, 629, 100, 100, 9000, 0, 0, 0, 0, 0, 100, 100}},
    {5, {1, 2, 2, 1, 0, 50, 0, 1, 629, 0, 100, 0, 0, 0, 0, 0, 0, 100, 70}},
    {6, {1, 2, 2, 1, 0, 30, 0, 1, 629, 0, 100, 0, 1, 5, 30, 45, 0, 25, 70}},
    {7, {1, 2, 2, 1, 0, 75, 0, 1, 629, 0, 100, 0, 1, 5, 30, 45, 0, 25, 100}},
    {9, {1, 5, 1, 0, 1, 0, 25, 2, 1920, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20}},
    {10, {1, 6, 1, 5, 1, 0, 5, 4, 1920, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10}},
    {11, {1, 1, 1, 5, 1, 0, 5, 5, 1920, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20}},
    {12, {1, 4, 1, 20, 1, 0, 5, 3, 1920, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20}},
    {13, {4, 1, 30, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0}},
    {17, {2, 0, 2, 1, 2097152, 75, 0, 0, 629, 0, 100, 5000, 0, 0, 0, 0, 0, 50, 100}},
    {18, {2, 0, 1, 7680, 3000, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0}},
    {21, {3, 0, 500, 100, 20, 0, 0, 30, 0, 10, 50, 0, 0, 0, 0, 0, 0, 50, 100}},
    {23, {3, 70, 501, 100, 20, 0, 0, 25, 0, 10, 50, 0, 0, 0, 2, 10, 0, 1, 0}},
    {24, {3, 200, 502, 100, 20, 0, 0, 50, 0, 0, 50, 70, 0, 0, 0, 0, 0, 20, 100}},
    {32, {4, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0}},
    {33, {1, 2, 2, 0, 0, 75, 0, 1, 629, 0, 100, 10000, 1, 5, 30, 45, 0, 100, 100}},
    {34, {1, 2, 2, 1, 0, 100, 0, 1, 629, 0, 100, 3000, 0, 0, 0, 0, 0, 50, 0}},
    {36, {3, 260, 0, 0, 0, 1, 0, 100, 0, 5, 200, 70, 0, 0, 0, 0, 0, 25, 100}},
    {37, {1, 2, 2, 1, 8674816, 0, 0, 1, 629, 0, 100, 9000, 2, 40, 5000, 0, 0, 25, 0}},
    {38, {2, 0, 2, 1, 2097152, 75, 0, 0, 629, 0, 100, 5000, 1, 3, 30, 30, 5, 50, 100}},
    {39, {3, 0, 508, 100, 20, 0, 0, 50, 0, 0, 50, 0, 2, 0, 0, 0, 0, 10, 100}},
    {40, {3, 0, 510, 100, 20, 0, 0, 30, 0, 0, 50, 0, 5, 0, 0, 0, 0, 10, 100}},
    {44, {3, 0, 0, 0, 69, 0, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 100}},
};

CpuWeaponDescriptor default_descriptor(const DefaultRow& row) {
    CpuWeaponDescriptor d;
    d.physical = row.slot;
    std::copy_n(row.cells.begin(), 16, d.cell.begin());
    std::copy_n(row.cells.begin() + 16, 3, d.cell.begin() + 17);
    return d;
}

}  // namespace

const std::array<std::uint16_t, kCpuCells>& cpu_cell_offsets() { return kCellOffsets; }

[[nodiscard]] std::expected<std::optional<CpuTeamProfile>, std::string> build_cpu_profile(
    const std::array<std::int8_t, 6>& cpu_bytes, const WeaponSettingsView& settings) {
    if (std::any_of(cpu_bytes.begin(), cpu_bytes.end(), [](std::int8_t b) { return b > 0; }))
        return std::unexpected(std::string("The selected CPU team has an unsupported signed GAME difficulty byte."));
    if (std::all_of(cpu_bytes.begin(), cpu_bytes.end(), [](std::int8_t b) { return b == 0; })) return std::nullopt;

    CpuTeamProfile profile;
    profile.raw = cpu_bytes;
    for (std::size_t t = 0; t < 6; ++t) {
        // −(−128) is 128, which no signed byte holds: the magnitude is taken in int.
        const int magnitude = -static_cast<int>(cpu_bytes[t]);
        profile.team[t] = {cpu_bytes[t] < 0, static_cast<std::uint8_t>(std::min(magnitude, 100)), 0};
    }
    for (std::size_t i = 0; i < kCpuDescriptors; ++i) {
        CpuWeaponDescriptor d = default_descriptor(kDefaults[i]);
        for (std::size_t c = 0; c < kCpuCells; ++c)
            if (const auto v = settings.game(d.physical, kCellOffsets[c])) d.cell[c] = *v;
        profile.descriptor[i] = d;
    }
    return profile;
}

}  // namespace kx::client::hotseat_match::configuration
