// The missions model: the sixteen descriptor words of a mission and their
// checks, the prepared mission (`MissionBundle`) and the local hotseat setup
// it becomes with the player's human team, one started mission match
// (`MissionAttempt`) and its judgement, and the unlock and tier rules over the
// player's progress. Plain data and pure functions: no file, no thread.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kx/app/round_series.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/mission_progress.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::client::terrain_generation {
struct GeneratedTerrain;
}

namespace kx::client::missions {

using source::MissionId;
using source::MissionProgress;

inline constexpr std::size_t kOverrideWords = 16;
inline constexpr std::size_t kProjectedOptionBytes = 135;

// The mission's fixed seed: (mission − 1) × 14627238 − 123456789, wrapping.
std::uint32_t mission_seed(std::uint8_t mission);

class MissionOverrides {
public:
    [[nodiscard]] static std::expected<MissionOverrides, std::string> checked(
        const std::array<std::uint32_t, kOverrideWords>& words);
    // The mission's option file with the overridden fields written over it:
    // always 135 bytes, every field within its range.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> projected_options(
        std::span<const std::uint8_t> options) const;

    const std::array<std::uint32_t, kOverrideWords>& words() const { return words_; }
    std::uint32_t word(std::size_t index) const { return words_[index]; }
    friend bool operator==(const MissionOverrides&, const MissionOverrides&) = default;

private:
    std::array<std::uint32_t, kOverrideWords> words_{};
};

struct MissionSetup {
    shell::Shell shell;
    MissionOverrides overrides;
    std::uint64_t human_team = 0;  // the setup identity of the first selected team
    std::uint8_t mission = 0;
    std::uint8_t human_revivo = 0;  // word 6
    std::uint8_t cpu_revivo = 0;    // word 7
    std::array<std::uint8_t, 4> reserved{};

    bool player_first = false;  // word 5
    std::array<std::uint8_t, 2> constants{100, 3};
};

// The prepared source files of one mission, as the preparation job hands
// them over.
struct MissionBundle {
    std::vector<std::uint8_t> options;
    std::vector<std::uint8_t> team_pool;  // whole 412-byte records, 1 to 100
    MissionOverrides overrides;
    std::vector<std::uint8_t> weapons;  // 5344 bytes
    base::Sha256Digest identity{};
    MissionId mission = MissionProgress::first_mission();
    std::uint64_t request = 0;
    std::shared_ptr<const terrain_generation::GeneratedTerrain> landscape;
    std::shared_ptr<const assets::NativeDirectory> folder;  // the index it was read from

    // The ready local hotseat setup: the shell copied and brought to local
    // setup with the human team and the mission's computer team, the
    // projected options, the weapons and the mission seed.
    [[nodiscard]] std::expected<MissionSetup, std::string> prepare_setup_from(
        const shell::Shell& shell, std::span<const std::uint8_t> human_record) const;
};

// Bundle identity, session and the accepted round's tick count.
inline constexpr std::size_t kReceiptBytes = 48;
std::array<std::uint8_t, kReceiptBytes> terminal_receipt(const base::Sha256Digest& bundle, app::SessionId session,
                                                         std::uint64_t ticks);

struct ProgressUpdate {
    MissionProgress before;
    MissionProgress after;
    bool has_next = false;
    std::uint8_t next_mission = 0;
    std::uint8_t won_mission = 0;
    friend bool operator==(const ProgressUpdate&, const ProgressUpdate&) = default;
};

struct MissionWon {
    ProgressUpdate update;
    friend bool operator==(const MissionWon&, const MissionWon&) = default;
};
struct MissionNotCompleted {
    std::uint8_t mission = 0;
    friend bool operator==(const MissionNotCompleted&, const MissionNotCompleted&) = default;
};
using MissionOutcome = std::variant<MissionWon, MissionNotCompleted>;

struct NoChange {
    friend bool operator==(const NoChange&, const NoChange&) = default;
};
// No change, an error text, or an outcome.
using Observation = std::variant<NoChange, std::string, MissionWon, MissionNotCompleted>;

struct MissionAttempt {
    bool retained = false;
    std::uint64_t retained_ticks = 0;
    base::Sha256Digest bundle{};
    std::uint64_t human_team = 0;
    app::SessionId session;
    std::uint8_t mission = 0;

    // Judges the series' last round against the live progress; an outcome
    // marks the round as this attempt's judged result.
    Observation observe(const app::CompletedRound& round, const MissionProgress& progress);
};

// Unlocking: the first mission of a tier, a completed mission, the one after
// a completed mission, and the progress's next mission are playable.
bool mission_playable(const MissionProgress& progress, std::uint8_t mission);
// "Win Mission {} to unlock it" with the mission before.
std::string locked_mission_text(std::uint8_t mission);
std::uint8_t mission_tier(std::uint8_t mission);     // 0, 1 or 2
std::uint8_t tier_first_mission(std::uint8_t tier);  // 1, 16 or 31
std::uint8_t completed_missions(const MissionProgress& progress);
std::uint8_t completed_in_tier(const MissionProgress& progress, std::uint8_t tier);

}  // namespace kx::client::missions
