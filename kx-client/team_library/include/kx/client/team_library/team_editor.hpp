// The undoable editing model behind the team pages: the saved library as a
// baseline and a working copy that every change edits. Each change is worked
// out on a copy and committed with one undo step only when it succeeds, so a
// refused change leaves the library and the history as they were.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/client/team_library/team_library.hpp"

namespace kx::client::team_library {

inline constexpr std::size_t kTeamHistorySteps = 32;
inline constexpr std::int32_t kMaxComputerDifficulty = 100;

// The editable fields of one team, texts in the escape form of display_narrow.
struct TeamFields {
    std::string name;
    std::string speech_bank;
    std::array<std::string, formats::kTeamKelboCount> kelbo_names;
    std::int32_t cpu_word = 0;  // 0 human, 1 to 100 the computer's difficulty

    static TeamFields from_record(const TeamRecord& record);
    friend bool operator==(const TeamFields&, const TeamFields&) = default;
};

// The library and the new-team list as they were before one change.
struct TeamHistoryEntry {
    TeamLibrary library;
    std::vector<std::uint64_t> new_teams;
};
using TeamHistory = std::deque<TeamHistoryEntry>;

// Appends an entry, dropping the oldest beyond 32.
void push_team_history(TeamHistory& history, TeamHistoryEntry entry);

class TeamEditor {
public:
    // Saved and working libraries both the given one, no history.
    explicit TeamEditor(TeamLibrary library = {});

    const TeamLibrary& saved() const { return saved_; }
    const TeamLibrary& working() const { return working_; }
    const TeamHistory& history() const { return history_; }
    // Teams created or duplicated here whose controller kind is still open.
    const std::vector<std::uint64_t>& new_teams() const { return new_teams_; }

    [[nodiscard]] std::expected<void, std::string> edit(std::uint64_t identity, const TeamFields& fields);
    // False when there was nothing to undo.
    bool undo();
    // Back to the saved library, with no history and no new teams.
    void cancel();
    [[nodiscard]] std::expected<std::uint64_t, std::string> create();
    [[nodiscard]] std::expected<void, std::string> delete_team(std::uint64_t identity);
    [[nodiscard]] std::expected<std::vector<std::uint64_t>, std::string> import(std::span<const std::uint8_t> pool);
    [[nodiscard]] std::expected<std::uint64_t, std::string> duplicate(std::uint64_t identity);

    // A completed save of `snapshot`: it becomes the baseline, the new teams
    // it holds have their controller kind fixed, and the history empties.
    void saved_snapshot(const TeamLibrary& snapshot);
    // The working library is empty and equal to the saved one, with no history.
    bool empty_and_unchanged() const;

private:
    // The common commit rule over changed copies.
    void commit(TeamLibrary library, std::vector<std::uint64_t> new_teams);

    TeamLibrary saved_;
    TeamLibrary working_;
    TeamHistory history_;
    std::vector<std::uint64_t> new_teams_;
};

// The record create starts a team from: "New team", speech bank "Default",
// kelbo names "Kelbo 1" to "Kelbo 8", human, credit flag 1.
TeamRecord new_team_record();

}  // namespace kx::client::team_library
