// The team and game list orders, each as a table of row lists and the order
// they come out in.
#include "kx/client/multiplayer/list_order.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kx::client::multiplayer {
namespace {

using Standing = std::optional<std::uint8_t>;

// Each entry of order is an index into rows: {2, 1, 0} means that the third row given is shown
// first.
struct TeamCase {
    const char* what;
    std::vector<TeamListRow> rows;
    bool by_standing;
    std::vector<std::size_t> order;
};

// Names compare as unsigned bytes: B (0x42) comes before a (0x61), and the first byte of é (0xC3)
// after z (0x7A). With the switch on, the standing decides first and the name only breaks ties; a
// row without a standing goes below one with 0.
TEST(ListOrder, TeamRows) {
    const std::vector<TeamCase> cases = {
        {"upper case before lower case", {{"b", {}}, {"a", {}}, {"B", {}}}, false, {2, 1, 0}},
        {"a prefix first", {{"Reds2", {}}, {"Reds", {}}}, false, {1, 0}},
        {"bytes above ASCII after it", {{"\xC3\xA9quipe", {}}, {"zeta", {}}}, false, {1, 0}},
        {"standings ignored with the switch off", {{"b", 9}, {"a", 0}}, false, {1, 0}},
        {"a standing of 0 before none", {{"a", {}}, {"z", 0}}, true, {1, 0}},
        {"the higher standing first", {{"a", 1}, {"b", 3}, {"c", 2}}, true, {1, 2, 0}},
        {"equal standings by name", {{"b", 2}, {"B", 2}, {"a", {}}}, true, {1, 0, 2}},
        {"equal rows keep the page's order", {{"x", 1}, {"x", 1}, {"x", 1}}, true, {0, 1, 2}},
        {"no rows", {}, true, {}},
    };
    for (const TeamCase& c : cases) EXPECT_EQ(team_list_order(c.rows, c.by_standing), c.order) << c.what;
    // A row is never before its equal. Sorting needs this strict order, and answering true both
    // ways would break it.
    EXPECT_FALSE(team_row_before({"x", 1}, {"x", 1}, true));
}

struct GameCase {
    const char* what;
    std::vector<GameListRow> rows;
    bool by_standing;
    std::vector<std::size_t> order;
};

// The state ranks first whether the switch is on or off. After it, the switch picks the key: the
// lower-cased name when off, the player count when on. States 7 and 0 share the last rank, so
// there "a" precedes "c" by name.
TEST(ListOrder, GameRows) {
    const std::vector<GameCase> cases = {
        {"letter case ignored", {{"beta", 2, {}}, {"Alpha", 2, {}}}, false, {1, 0}},
        {"state 1, then 2, then the rest",
         {{"a", 7, {}}, {"b", 2, {}}, {"c", 0, {}}, {"d", 1, {}}},
         false,
         {3, 1, 0, 2}},
        {"state before players", {{"a", 2, 7}, {"b", 1, 3}}, true, {1, 0}},
        {"within a state: most players first, none last", {{"a", 1, {}}, {"b", 1, 3}, {"c", 1, 7}}, true, {2, 1, 0}},
        {"names ignored with the switch on", {{"b", 1, 2}, {"a", 1, 2}}, true, {0, 1}},
        {"equal lower-case names keep the page's order",
         {{"Game", 2, {}}, {"gAME", 2, {}}, {"game", 2, {}}},
         false,
         {0, 1, 2}},
        // Full Unicode lower case: Ä sorts as ä, after every ASCII letter.
        {"non-ASCII letters lowered",
         {{"\xC3\x84rger", 1, {}}, {"\xC3\xA4pfel", 1, {}}, {"zoo", 1, {}}},
         false,
         {2, 1, 0}},
    };
    for (const GameCase& c : cases) EXPECT_EQ(game_list_order(c.rows, c.by_standing), c.order) << c.what;
    // Lowered, the second name is "äx", so "ä" is its prefix and comes first. Compared as raw
    // bytes the result would turn round, since Ä (C3 84) is below ä (C3 A4).
    EXPECT_TRUE(game_row_before({"\xC3\xA4", 1, {}}, {"\xC3\x84x", 1, {}}, false));
    EXPECT_FALSE(game_row_before({"A", 1, {}}, {"a", 1, {}}, false));
}

// Past 20 rows the sort is still stable: 30 equal games keep their order.
TEST(ListOrder, LongListsStayStable) {
    std::vector<std::string> names(30, "same");
    std::vector<GameListRow> rows;
    // The states alternate 1, 2, 1, 2 while name and players are equal, so only the state and the
    // original position can decide. The expected order is 0, 2, ... 28 and then 1, 3, ... 29.
    for (std::size_t i = 0; i < names.size(); ++i) rows.push_back({names[i], static_cast<std::uint8_t>(i % 2 + 1), 4});
    const std::vector<std::size_t> order = game_list_order(rows, true);
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < 30; i += 2) expected.push_back(i);  // state 1 first
    for (std::size_t i = 1; i < 30; i += 2) expected.push_back(i);
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace kx::client::multiplayer
