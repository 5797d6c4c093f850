// Expanding the original result texts and the values they insert.
#include "kx/client/results/original_text.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KX_ORIGINAL_TEXT_AVX2 1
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

// The marks of `count` whole blocks of 64 bytes from `p`, into `marks`:
// a text's marks are found a run of blocks at a time, with 32-byte compares
// where the processor has them.
void marks_of_blocks(const char* p, std::size_t count, std::uint64_t* marks) {
    for (std::size_t b = 0; b < count; ++b) marks[b] = marks_in_block(p + 64 * b);
}
#if defined(KX_ORIGINAL_TEXT_AVX2)
[[gnu::target("avx2")]] void marks_of_blocks_avx2(const char* p, std::size_t count, std::uint64_t* marks) {
    const __m256i hash = _mm256_set1_epi8('#'), percent = _mm256_set1_epi8('%'), caret = _mm256_set1_epi8('^');
    for (std::size_t b = 0; b < count; ++b) {
        std::uint64_t halves[2];
        for (std::size_t h = 0; h < 2; ++h) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * b + 32 * h));
            const __m256i hits = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(v, hash), _mm256_cmpeq_epi8(v, percent)), _mm256_cmpeq_epi8(v, caret));
            halves[h] = static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
        }
        marks[b] = halves[0] | halves[1] << 32;
    }
}
#endif
using MarksOfBlocks = void (*)(const char*, std::size_t, std::uint64_t*);
MarksOfBlocks pick_marks_of_blocks() {
#if defined(KX_ORIGINAL_TEXT_AVX2)
    if (__builtin_cpu_supports("avx2")) return marks_of_blocks_avx2;
#endif
    return marks_of_blocks;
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

// True when `key`, of fewer than 16 bytes, holds a "%": looked for in the
// same overlapping loads that copy a short piece.
bool holds_percent(std::string_view key) {
    const char* s = key.data();
    const std::size_t n = key.size();
    const auto any_percent = [](std::uint64_t x) {
        x ^= 0x2525252525252525u;
        return ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) != 0;
    };
    if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        return any_percent(a) || any_percent(b);
    }
    if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        return any_percent(std::uint64_t{b} << 32 | a);
    }
    return n != 0 && (s[0] == '%' || s[n / 2] == '%' || s[n - 1] == '%');
}

// The values of one expansion in 16-byte blocks, for keys of up to 15 bytes
// and values of up to 16. A key's block holds the key and its closing mark,
// so a text's key is matched by comparing the 16 bytes after its opening
// mark with each block as far as the block's mask reaches: the match ends on
// the closing mark, so no length is needed. The search ends at a last block
// with an empty mask, which matches any key and stands for "Unavailable". A
// value is written with one store, whose tail lands in the slack or in bytes
// that later parts write.
class ValueBlocks {
public:
    explicit ValueBlocks(std::span<const Placeholder> values) : values_(values) {
        const std::size_t count = values.size();
        if (count >= kMost) return;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view key = values[i].key;
            if (key.size() >= 16) return;
            std::memset(keys_[i], 0, 16);
            copy_short(keys_[i], key.data(), key.size());
            keys_[i][key.size()] = '%';
            // A key that holds the mark itself matches no text's key.
            masks_[i] = holds_percent(key) ? 1 << 16 : (2 << key.size()) - 1;
            set_value(i, values[i].value);
        }
        masks_[count] = 0;
        set_value(count, kUnavailable);
        usable_ = true;
    }
    // False when there are too many values or a key is too long for blocks.
    bool usable() const { return usable_; }
    // The index of the value for the key after the opening mark at `open`,
    // or the values' count for "Unavailable"; 16 bytes after `open` must be
    // readable.
    [[gnu::always_inline]] std::size_t find(const char* open) const {
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i key = _mm_loadu_si128(reinterpret_cast<const __m128i*>(open + 1));
        while ((_mm_movemask_epi8(_mm_cmpeq_epi8(key, _mm_load_si128(reinterpret_cast<const __m128i*>(keys_[i])))) &
                masks_[i]) != masks_[i])
            ++i;
#else
        const auto same = [&](std::size_t at) {
            int bits = 0;
            for (std::size_t k = 0; k < 16; ++k) bits |= (open[1 + k] == keys_[at][k] ? 1 : 0) << k;
            return (bits & masks_[at]) == masks_[at];
        };
        while (!same(i)) ++i;
#endif
        return i;
    }
    // Appends value `i` as `find` names it.
    [[gnu::always_inline]] bool append(Output& out, std::size_t i) const {
        if (out.size + sizes_[i] < kOriginalTextBytes) [[likely]] {
            std::memcpy(out.bytes + out.size, values16_[i], 16);
            out.size += sizes_[i];
            return true;
        }
        return out.append(i == values_.size() ? kUnavailable : std::string_view(values_[i].value));
    }

private:
    static constexpr std::size_t kMost = 8;
    // A value longer than a block counts as more than the budget, so that it
    // always takes the general way.
    void set_value(std::size_t i, std::string_view value) {
        std::memset(values16_[i], 0, 16);
        if (value.size() <= 16) {
            copy_short(values16_[i], value.data(), value.size());
            sizes_[i] = value.size();
        } else {
            sizes_[i] = 2 * kOriginalTextBytes;
        }
    }
    std::span<const Placeholder> values_;
    bool usable_ = false;
    alignas(16) char keys_[kMost][16];
    alignas(16) char values16_[kMost][16];
    int masks_[kMost];
    std::size_t sizes_[kMost];
};

// The index of the value for `key` compared as it stands, or the values'
// count.
std::size_t find_value(std::span<const Placeholder> values, std::string_view key) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (same_key(values[i].key, key)) return i;
    return values.size();
}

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
    static const MarksOfBlocks find_marks = pick_marks_of_blocks();
    OriginalText result;
    Output out{result.bytes_.data()};
    const ValueBlocks blocks(values);
    const char* const p = text.data();
    const std::size_t n = text.size();
    // Between marks, inside a key (after its opening "%") or inside a hidden
    // part (after its opening "#"); `from` is where the text not yet copied
    // starts, or the opening mark.
    enum class Within { Text, Key, Hidden } within = Within::Text;
    std::size_t from = 0;
    bool ended_on_line_mark = false;
    const auto end_line = [&] { result.ends_[result.count_ - 1] = static_cast<std::uint16_t>(out.size); };
    // Inserts the value of the key between the marks at `open` and `close`.
    const auto insert = [&](std::size_t open, std::size_t close) {
        if (blocks.usable() && n - open > 16) return blocks.append(out, blocks.find(p + open));
        const std::size_t i = find_value(values, std::string_view(p + open + 1, close - open - 1));
        return out.append(i == values.size() ? kUnavailable : std::string_view(values[i].value));
    };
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
        if (within == Within::Key && !insert(from, at)) return false;
        within = Within::Text;
        from = at + 1;
        return true;
    };
    // Takes the block's pieces of text that end in a key or a hidden part
    // closed by the block's next mark, while the output has room for each
    // piece; the block lies far enough from the text's end that whole
    // 16-byte blocks can be read for the piece and the key. Leaves the rest
    // of the marks to `take`; false once the expansion stops.
    const auto take_pieces = [&](std::size_t block, std::uint64_t& marks) __attribute__((always_inline)) {
        const std::size_t first = from;
        while (marks != 0) {
            const std::size_t at = block + static_cast<std::size_t>(__builtin_ctzll(marks));
            const std::size_t piece = at - from;
            const char mark = p[at];
            const std::uint64_t rest = marks & (marks - 1);
            if (out.size + piece >= kOriginalTextBytes || mark == '^' || rest == 0) break;
            const std::size_t close = block + static_cast<std::size_t>(__builtin_ctzll(rest));
            if (p[close] != mark) break;
            char* const to = out.bytes + out.size;
            std::memcpy(to, p + from, 16);
            if (piece > 16) {
                std::memcpy(to + 16, p + from + 16, 16);
                for (std::size_t k = 32; k < piece; k += 16) std::memcpy(to + k, p + from + k, 16);
            }
            out.size += piece;
            marks = rest & (rest - 1);
            if (mark == '%' && !blocks.append(out, blocks.find(p + at))) {
                ended_on_line_mark = false;
                return false;
            }
            from = close + 1;
        }
        if (from != first) ended_on_line_mark = false;
        return true;
    };
    const auto walk = [&] {
        // The marks of up to 16 blocks, found when the walk reaches the first.
        std::uint64_t found[16];
        for (std::size_t block = 0; block < n; block += 64) {
            const std::size_t b = block / 64 % 16;
            if (b == 0) {
                const std::size_t whole = std::min<std::size_t>(16, (n - block) / 64);
                find_marks(p + block, whole, found);
                if (whole < 16 && n % 64 != 0) found[whole] = marks_in_tail(p + block + 64 * whole, n % 64);
            }
            std::uint64_t marks = found[b];
            if (n - block >= 80 && blocks.usable()) {
                // A key the block before left open, closed by the block's
                // first mark; the pieces after it are taken by the block.
                if (within == Within::Key && marks != 0) {
                    const std::size_t at = block + static_cast<std::size_t>(__builtin_ctzll(marks));
                    if (p[at] == '%') {
                        if (!blocks.append(out, blocks.find(p + from))) return;
                        within = Within::Text;
                        from = at + 1;
                        marks &= marks - 1;
                    }
                }
                if (within == Within::Text && !take_pieces(block, marks)) return;
            }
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
