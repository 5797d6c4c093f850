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

// Bit k set where byte k of the 64 at `p` is one of the three marks. The
// marks of a whole block are found at once, ahead of the walk that takes
// them in order, so finding the next mark is a bit scan rather than a search
// that waits on the one before.
[[gnu::always_inline]] inline std::uint64_t marks_in_block(const char* p) {
#if defined(__SSE2__)
    const __m128i hash = _mm_set1_epi8('#'), percent = _mm_set1_epi8('%'), caret = _mm_set1_epi8('^');
    const auto lanes = [&](std::size_t k) -> std::uint64_t {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, hash), _mm_cmpeq_epi8(v, percent)), _mm_cmpeq_epi8(v, caret));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
    };
    return lanes(0) | lanes(1) << 16 | lanes(2) << 32 | lanes(3) << 48;
#else
    std::uint64_t marks = 0;
    for (std::size_t k = 0; k < 64; ++k)
        if (p[k] == '#' || p[k] == '%' || p[k] == '^') marks |= std::uint64_t{1} << k;
    return marks;
#endif
}

// The same for the last `n` (< 64) bytes of a text.
std::uint64_t marks_in_tail(const char* p, std::size_t n) {
    char block[64] = {};
    std::memcpy(block, p, n);
    return marks_in_block(block);
}

// Keys are short: two overlapping loads of a fixed width compare most.
[[gnu::always_inline]] inline bool same_key(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    const auto differ = [&](std::size_t at, auto width) {
        decltype(width) u, v;
        std::memcpy(&u, x + at, sizeof u);
        std::memcpy(&v, y + at, sizeof v);
        return u != v;
    };
    if (n >= 8) {
        if (n > 16) return std::memcmp(x, y, n) == 0;
        return !differ(0, std::uint64_t{}) && !differ(n - 8, std::uint64_t{});
    }
    if (n >= 4) return !differ(0, std::uint32_t{}) && !differ(n - 4, std::uint32_t{});
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// A copy of the short pieces a text mostly holds in two overlapping moves of
// a fixed width, with a library call only for long ones.
[[gnu::always_inline]] inline void copy_short(char* to, const char* from, std::size_t n) {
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
    [[gnu::always_inline]] bool append(std::string_view part) {
        const std::size_t room = kOriginalTextBytes - size;
        const std::string_view kept = part.size() <= room ? part : base::utf8_prefix(part, room);
        copy_short(bytes + size, kept.data(), kept.size());
        size += kept.size();
        return kept.size() == part.size() && size != kOriginalTextBytes;
    }
    // The same for `n` bytes of a text that ends at `end`. A piece that
    // leaves budget over is moved in whole 16-byte blocks where the text
    // holds them; the last block reaches into the slack or into bytes that
    // later parts write.
    [[gnu::always_inline]] bool append_text(const char* from, std::size_t n, const char* end) {
        if (size + n < kOriginalTextBytes && static_cast<std::size_t>(end - from) >= ((n + 15) & ~std::size_t{15})) {
            char* to = bytes + size;
            for (std::size_t k = 0; k < n; k += 16) {
                char block[16];
                std::memcpy(block, from + k, 16);
                std::memcpy(to + k, block, 16);
            }
            size += n;
            return true;
        }
        return append(std::string_view(from, n));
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
    const char* const p = text.data();
    const std::size_t n = text.size();
    // Between marks, inside a key (after its opening "%") or inside a hidden
    // part (after its opening "#"); `from` is where the text not yet copied
    // starts, or the opening mark.
    enum class Within { Text, Key, Hidden } within = Within::Text;
    std::size_t from = 0;
    bool ended_on_line_mark = false;
    const auto end_line = [&] { result.ends_[result.count_ - 1] = static_cast<std::uint16_t>(out.size); };
    // Takes the mark at `at`; false once the expansion stops.
    const auto take = [&](std::size_t at) {
        const char mark = p[at];
        if (within == Within::Text) {
            if (!out.append_text(p + from, at - from, p + n)) return false;
            if (mark == '^') {
                if (result.count_ == kOriginalTextLines) {
                    ended_on_line_mark = false;
                    return false;
                }
                end_line();
                ++result.count_;
                ended_on_line_mark = true;
                from = at + 1;
                return true;
            }
            ended_on_line_mark = false;
            within = mark == '%' ? Within::Key : Within::Hidden;
            from = at;
            return true;
        }
        if (mark != (within == Within::Key ? '%' : '#')) return true;
        if (within == Within::Key) {
            const std::string_view key(p + from + 1, at - from - 1);
            std::string_view value = kUnavailable;
            for (const Placeholder& v : values) {
                if (same_key(v.key, key)) {
                    value = v.value;
                    break;
                }
            }
            if (!out.append(value)) return false;
        }
        within = Within::Text;
        from = at + 1;
        return true;
    };
    const auto walk = [&] {
        for (std::size_t block = 0; block < n; block += 64) {
            std::uint64_t marks = n - block >= 64 ? marks_in_block(p + block) : marks_in_tail(p + block, n - block);
            for (; marks != 0; marks &= marks - 1)
                if (!take(block + static_cast<std::size_t>(__builtin_ctzll(marks)))) return;
        }
        // The end of the text: what follows the last mark, or an unclosed
        // key or hidden part as it stands, its mark included.
        if (within == Within::Text)
            out.append_text(p + from, n - from, p + n);
        else
            out.append(text.substr(from));
    };
    walk();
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

    return {Placeholder{"Round", rounds},
            Placeholder{"Winner", std::move(winner)},
            Placeholder{"Leader", std::move(leader)},
            Placeholder{"Rounds", rounds},
            Placeholder{"RoundTime", std::move(round_time)},
            Placeholder{"GameTime", std::move(game_time)}};
}

}  // namespace kx::client::results
