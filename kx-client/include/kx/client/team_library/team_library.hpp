// The user's own team library: original 412-byte team records kept byte for
// byte under identities the library hands out in increasing order, at most
// 100 of them, stored as "teams-v1.kxlib" with a SHA-256 over the file.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/formats/team.hpp"

namespace kx::client::team_library {

inline constexpr std::string_view kLibraryFileName = "teams-v1.kxlib";
inline constexpr std::string_view kLibraryMagic{"KXTEAMS\0", 8};
inline constexpr std::uint32_t kLibraryVersion = 2;
inline constexpr std::size_t kLibraryTeams = 100;
inline constexpr std::size_t kLibraryEntryBytes = 8 + formats::kTeamRecordSize;
inline constexpr std::size_t kLibraryMaxBytes = 64 + kLibraryEntryBytes * kLibraryTeams + 32;  // 42,096

using TeamRecord = std::array<std::uint8_t, formats::kTeamRecordSize>;

struct LibraryTeam {
    std::uint64_t identity = 0;
    TeamRecord record{};
    friend bool operator==(const LibraryTeam&, const LibraryTeam&) = default;
};

struct TeamLibrary {
    std::vector<LibraryTeam> teams;
    std::uint64_t next_identity = 1;
    std::uint64_t competition_sequence = 1;
    std::array<std::uint8_t, 32> credit_digest{};

    [[nodiscard]] static std::expected<TeamLibrary, std::string> decode(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> encode() const;
    // The records in library order, without identities.
    std::vector<std::uint8_t> pool_bytes() const;
    // "Player 1" and "Player 2", human, under identities 1 and 2.
    static TeamLibrary starter_teams();

    friend bool operator==(const TeamLibrary&, const TeamLibrary&) = default;
};

}  // namespace kx::client::team_library
