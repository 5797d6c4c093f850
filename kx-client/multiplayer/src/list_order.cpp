// The team and game list orders. Game names are compared in their full
// Unicode lower case (ICU's root locale, as every lower-case key of the
// program), computed once per row for a whole sort.
#include "kx/client/multiplayer/list_order.hpp"

#include <algorithm>
#include <numeric>
#include <string>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "kx/base/ascii.hpp"

namespace kx::client::multiplayer {

namespace {

// -1, 0 or 1: a row with a standing first, the higher standing first.
int standing_rank(const std::optional<std::uint8_t>& a, const std::optional<std::uint8_t>& b) {
    if (a.has_value() != b.has_value()) return a ? -1 : 1;
    if (!a || *a == *b) return 0;
    return *a > *b ? -1 : 1;
}

int state_group(std::uint8_t state) {
    if (state == 1) return 0;
    if (state == 2) return 1;
    return 2;
}

std::string lowered_name(std::string_view name) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return base::ascii_lower(name);
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    text.toLower(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Game order with the lower-case names already made.
bool game_before(const GameListRow& a, std::string_view a_key, const GameListRow& b, std::string_view b_key,
                 bool by_standing) {
    const int ga = state_group(a.state), gb = state_group(b.state);
    if (ga != gb) return ga < gb;
    if (by_standing) return standing_rank(a.standing, b.standing) < 0;
    return a_key < b_key;
}

std::vector<std::size_t> positions(std::size_t count) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    return order;
}

}  // namespace

bool team_row_before(const TeamListRow& a, const TeamListRow& b, bool by_standing) {
    if (by_standing) {
        if (const int rank = standing_rank(a.standing, b.standing); rank != 0) return rank < 0;
    }
    // string_view compares bytes as unsigned char, a prefix first.
    return a.name < b.name;
}

bool game_row_before(const GameListRow& a, const GameListRow& b, bool by_standing) {
    return game_before(a, lowered_name(a.name), b, lowered_name(b.name), by_standing);
}

std::vector<std::size_t> team_list_order(std::span<const TeamListRow> rows, bool by_standing) {
    std::vector<std::size_t> order = positions(rows.size());
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return team_row_before(rows[a], rows[b], by_standing); });
    return order;
}

std::vector<std::size_t> game_list_order(std::span<const GameListRow> rows, bool by_standing) {
    std::vector<std::string> keys;
    if (!by_standing) {
        keys.reserve(rows.size());
        for (const GameListRow& row : rows) keys.push_back(lowered_name(row.name));
    }
    const auto key = [&](std::size_t i) { return by_standing ? std::string_view{} : std::string_view(keys[i]); };
    std::vector<std::size_t> order = positions(rows.size());
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return game_before(rows[a], key(a), rows[b], key(b), by_standing);
    });
    return order;
}

}  // namespace kx::client::multiplayer
