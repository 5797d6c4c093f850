// The original game's result texts: "^" starts a line, "%Key%" inserts a
// value of the finished round, "#...#" is hidden. Texts are data: bytes are
// copied and keys looked up, never formatted. The six values of a round, the
// series leaders and the names teams are shown by live here too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::app {
class RoundSeries;
}

namespace kx::client::results {

struct ResultsContext;
struct ResultsTeam;

inline constexpr std::size_t kOriginalTextBytes = 1024;
inline constexpr std::size_t kOriginalTextLines = 32;
inline constexpr std::size_t kTeamNameChars = 128;

struct Placeholder {
    std::string_view key;
    std::string value;
};
// Round, Winner, Leader, Rounds, RoundTime, GameTime, in that order.
using Placeholders = std::array<Placeholder, 6>;

// An expanded text: at least one line, at most 32, and at most 1024 bytes of
// line content, cut on character boundaries. The lines lie back to back in
// the value itself, so an expansion allocates nothing.
class OriginalText {
public:
    std::size_t size() const { return count_; }
    std::string_view line(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_.data() + begin, ends_[i] - begin);
    }
    std::vector<std::string> lines() const;

private:
    friend OriginalText expand_original_text(std::string_view text, std::span<const Placeholder> values);
    // Sixteen bytes of slack for the expansion's whole-block stores.
    std::array<char, kOriginalTextBytes + 16> bytes_;
    std::array<std::uint16_t, kOriginalTextLines> ends_{};
    std::size_t count_ = 1;
};

OriginalText expand_original_text(std::string_view text, std::span<const Placeholder> values);
// The lines joined with "^", cut to 1024 bytes on a character boundary.
std::string join_original_text(const OriginalText& text);

Placeholders result_substitutions(const ResultsContext& context);
std::vector<std::string> series_leader_names(std::span<const ResultsTeam> teams, const app::RoundSeries* series);

// A selected team's name (its first 128 characters), or "Team {}".
std::string team_label(std::span<const ResultsTeam> teams, std::uint64_t team);
// The team whose series wins reached the goal, when the series is decided.
std::optional<std::uint64_t> decided_series_winner(const app::RoundSeries* series);
// 2 over (no series, no scoring, or decided), else 1 running.
std::uint8_t series_state(const app::RoundSeries* series);

}  // namespace kx::client::results
