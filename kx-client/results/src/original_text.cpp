// Expanding the original result texts and the values they insert.
#include "kx/client/results/original_text.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/results/results_context.hpp"

namespace kx::client::results {
namespace {

constexpr std::string_view kUnavailable = "Unavailable";
constexpr std::string_view kNoUniqueLeader = "No unique series leader";

bool is_mark(char c) { return c == '#' || c == '%' || c == '^'; }

// The next of the three marks at or after `from`, sixteen bytes a step where
// the machine has SSE2.
std::size_t next_mark(std::string_view text, std::size_t from) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i hash = _mm_set1_epi8('#'), percent = _mm_set1_epi8('%'), caret = _mm_set1_epi8('^');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, hash), _mm_cmpeq_epi8(v, percent)),
                                          _mm_cmpeq_epi8(v, caret));
        if (const int mask = _mm_movemask_epi8(hits)) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < n; ++i)
        if (is_mark(p[i])) return i;
    return std::string_view::npos;
}

// The next `Mark` at or after `from`; the closing mark is mostly a few bytes
// on, where a library call costs more than the search.
template <char Mark>
std::size_t next_of(std::string_view text, std::size_t from) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(Mark);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)))
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == Mark) return i;
    return std::string_view::npos;
}

bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A copy of the short pieces a text mostly holds in two overlapping moves of
// a fixed width, with a library call only for long ones.
void copy_short(char* to, const char* from, std::size_t n) {
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(to, from, n);
            return;
        }
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n != 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// The expansion's output: the line content in a fixed buffer, cut on a
// character boundary when the budget runs out.
struct Output {
    char* bytes;  // kOriginalTextBytes and sixteen bytes of slack for whole-block stores
    std::size_t size = 0;
    // False when the part did not fit whole, or filled the budget.
    bool append(std::string_view part) {
        const std::size_t room = kOriginalTextBytes - size;
        const std::string_view kept = part.size() <= room ? part : base::utf8_prefix(part, room);
        copy_short(bytes + size, kept.data(), kept.size());
        size += kept.size();
        return kept.size() == part.size() && size != kOriginalTextBytes;
    }
    // Copies text from `pos` up to the next mark and returns the mark's
    // position (npos at the end); false in `whole` when the budget cut it.
    std::size_t copy_to_mark(std::string_view text, std::size_t pos, bool& whole) {
        const char* p = text.data();
        std::size_t i = pos;
#if defined(__SSE2__)
        // Whole blocks while the text has sixteen bytes and the budget more:
        // each is stored, and the size only counts up to its mark. The last
        // bytes of the budget go through the cut that keeps characters whole.
        const __m128i hash = _mm_set1_epi8('#'), percent = _mm_set1_epi8('%'), caret = _mm_set1_epi8('^');
        std::size_t n = size;  // a local: the block stores would make a member reload
        while (i + 16 <= text.size() && n + 16 < kOriginalTextBytes) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + n), v);
            const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, hash), _mm_cmpeq_epi8(v, percent)),
                                              _mm_cmpeq_epi8(v, caret));
            if (const int mask = _mm_movemask_epi8(hits)) {
                const auto k = static_cast<std::size_t>(__builtin_ctz(mask));
                size = n + k;
                whole = size != kOriginalTextBytes;
                return i + k;
            }
            n += 16;
            i += 16;
        }
        size = n;
#endif
        const std::size_t at = next_mark(text, i);
        const std::size_t end = at == std::string_view::npos ? text.size() : at;
        whole = append(text.substr(i, end - i));
        return at;
    }
};

std::int32_t seconds_of(std::uint32_t seconds) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(seconds, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<std::string> OriginalText::lines() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count_; ++i) out.emplace_back(line(i));
    return out;
}

OriginalText expand_original_text(std::string_view text, std::span<const Placeholder> values) {
    OriginalText result;
    Output out{result.bytes_.data()};
    bool ended_on_line_mark = false;
    std::size_t pos = 0;
    const auto end_line = [&] { result.ends_[result.count_ - 1] = static_cast<std::uint16_t>(out.size); };
    for (;;) {
        bool whole = true;
        const std::size_t at = out.copy_to_mark(text, pos, whole);
        if (!whole || at == std::string_view::npos) break;
        const char mark = text[at];
        if (mark == '^') {
            if (result.count_ == kOriginalTextLines) {
                ended_on_line_mark = false;
                break;
            }
            end_line();
            ++result.count_;
            ended_on_line_mark = true;
            pos = at + 1;
            continue;
        }
        ended_on_line_mark = false;
        const std::size_t close = mark == '%' ? next_of<'%'>(text, at + 1) : next_of<'#'>(text, at + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        if (mark == '%') {
            const std::string_view key = text.substr(at + 1, close - at - 1);
            std::string_view value = kUnavailable;
            for (const Placeholder& p : values) {
                if (same_key(p.key, key)) {
                    value = p.value;
                    break;
                }
            }
            if (!out.append(value)) break;
        }
        pos = close + 1;
    }
    end_line();
    // A closing line mark leaves no empty line behind it.
    if (ended_on_line_mark && result.count_ > 1 && result.ends_[result.count_ - 1] == result.ends_[result.count_ - 2])
        --result.count_;
    return result;
}

std::string join_original_text(const OriginalText& text) {
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != 0) joined += '^';
        joined += text.line(i);
        if (joined.size() >= kOriginalTextBytes) break;
    }
    return std::string(base::utf8_prefix(joined, kOriginalTextBytes));
}

std::string team_label(std::span<const ResultsTeam> teams, std::uint64_t team) {
    for (const ResultsTeam& t : teams)
        if (t.team == team) return std::string(base::utf8_first_characters(t.name, kTeamNameChars));
    return fmt::format("Team {}", team);
}

std::optional<std::uint64_t> decided_series_winner(const app::RoundSeries* series) {
    if (series == nullptr) return std::nullopt;
    if (const auto winner = series->winner()) return winner->value;
    return std::nullopt;
}

std::uint8_t series_state(const app::RoundSeries* series) {
    if (series == nullptr || series->mode == app::kNoSeriesMode || decided_series_winner(series)) return 2;
    return 1;
}

std::vector<std::string> series_leader_names(std::span<const ResultsTeam> teams, const app::RoundSeries* series) {
    std::vector<std::string> names;
    if (series == nullptr || series->mode == app::kNoSeriesMode || series->tallies.empty()) return names;
    std::int32_t most = std::numeric_limits<std::int32_t>::min();
    for (const app::TeamValue& t : series->tallies) most = std::max(most, t.value);
    if (most <= 0) return names;
    for (const app::TeamValue& t : series->tallies)
        if (t.value == most) names.push_back(team_label(teams, t.team.value));
    return names;
}

Placeholders result_substitutions(const ResultsContext& context) {
    const app::RoundSeries* series = context.series;
    const std::string rounds = std::to_string(series ? series->rounds.size() : 0);

    std::string winner;
    if (const auto series_winner = decided_series_winner(series)) {
        winner = team_label(context.teams, *series_winner);
    } else if (context.result.draw) {
        winner = "Draw";
    } else {
        winner = team_label(context.teams, context.result.winner);
    }

    const std::vector<std::string> leaders = series_leader_names(context.teams, series);
    std::string leader = leaders.size() == 1 ? leaders[0] : std::string(kNoUniqueLeader);

    std::string round_time(kUnavailable);
    if (series && !series->rounds.empty()) {
        const app::CompletedRound& last = series->rounds.back();
        if (last.ticks == context.result.ticks && last.report && last.report->duration)
            round_time = app::format_time(seconds_of(*last.report->duration));
    }
    std::string game_time(kUnavailable);
    if (series)
        if (const auto total = series->accumulated_report(); total && total->duration)
            game_time = app::format_time(seconds_of(*total->duration));

    return {Placeholder{"Round", rounds},         Placeholder{"Winner", std::move(winner)},
            Placeholder{"Leader", std::move(leader)}, Placeholder{"Rounds", rounds},
            Placeholder{"RoundTime", std::move(round_time)}, Placeholder{"GameTime", std::move(game_time)}};
}

}  // namespace kx::client::results
