// The user's own team library: original 412-byte team records kept byte for
// byte under identities the library hands out in increasing order, at most
// 100 of them, stored as "teams-v1.kxlib" with a SHA-256 over the file.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/team_import/team_import.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::team_library {

inline constexpr std::string_view kLibraryFileName = "teams-v1.kxlib";
inline constexpr std::string_view kLibraryMagic{"KXTEAMS\0", 8};
inline constexpr std::uint32_t kLibraryVersion = 2;
inline constexpr std::size_t kLibraryTeams = 100;
inline constexpr std::size_t kLibraryEntryBytes = 8 + formats::kTeamRecordSize;
inline constexpr std::size_t kLibraryMaxBytes = 64 + kLibraryEntryBytes * kLibraryTeams + 32;  // 42,096

using TeamRecord = std::array<std::uint8_t, formats::kTeamRecordSize>;

// Where the team Parts read and write a record: the zero-ended texts in their
// byte windows and the 32-bit words.
inline constexpr std::size_t kNameOffset = 2;
inline constexpr std::size_t kNameWindow = 66;
inline constexpr std::size_t kSpeechBankOffset = 68;
inline constexpr std::size_t kSpeechBankWindow = 36;
inline constexpr std::size_t kKelboNameOffset = 104;
inline constexpr std::size_t kKelboNameWindow = 20;
inline constexpr std::size_t kCpuWordOffset = 384;
inline constexpr std::size_t kCreditFlagOffset = 392;

// The bytes of a zero-ended text in its window; the whole window without a zero.
std::span<const std::uint8_t> record_text(const TeamRecord& record, std::size_t offset, std::size_t window);
// A signed 32-bit little-endian word of a record.
std::int32_t record_word(const TeamRecord& record, std::size_t offset);
void set_record_word(TeamRecord& record, std::size_t offset, std::int32_t value);

struct TeamRankingColumn;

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
    // "Player 1" and "Player 2", human, under identities 1 and 2, made with
    // the team editor.
    static TeamLibrary starter_teams();
    // The teams ranked by one history column, stably (competition.hpp).
    std::vector<const LibraryTeam*> ranked_teams(TeamRankingColumn column) const;

    // The team of an identity (borrowed), or "Choose a team first.".
    [[nodiscard]] std::expected<const LibraryTeam*, std::string> team(std::uint64_t identity) const;
    // One record appended under the next identity.
    [[nodiscard]] std::expected<std::uint64_t, std::string> insert(const TeamRecord& record);
    // Every record of a team pool appended in pool order; all or nothing.
    [[nodiscard]] std::expected<std::vector<std::uint64_t>, std::string> import(std::span<const std::uint8_t> pool);
    // The six setup slots' teams by identity as pool positions (-1 for an
    // empty slot), checked as the setup's team import checks them.
    [[nodiscard]] std::expected<team_import::TeamSelectors, std::string> selectors(
        const std::array<std::optional<std::uint64_t>, team_import::kTeamSlots>& selection) const;

    friend bool operator==(const TeamLibrary&, const TeamLibrary&) = default;
};

}  // namespace kx::client::team_library
