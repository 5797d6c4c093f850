// The value chip and the two-way toggle through whole headless frames, with
// u = 10 and the fixed-metric fonts (0.6 × size per character).
#include "kx/client/menu_kit/menu_chips.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kx/client/menu_kit/menu_state.hpp"

#include "menu_rig.hpp"

namespace kx::client::menu {
namespace {

using testing::click_at;
using testing::MenuRig;
using testing::texts_of;

constexpr std::uint8_t kStep = static_cast<std::uint8_t>(Cue::Step);
constexpr std::uint8_t kSelect = static_cast<std::uint8_t>(Cue::Select);

const ui::Id kChip = ui::Id::from_text("chip");
const ui::Id kToggle = ui::Id::from_text("toggle");

bool has(const std::vector<std::uint8_t>& cues, std::uint8_t cue) {
    return std::find(cues.begin(), cues.end(), cue) != cues.end();
}

TEST(MenuValueChip, TheQuarterLineAndTheArrowKeysStep) {
    const ui::Rect chip{{100, 0}, {300, 40}};  // the quarter line is at x = 150
    struct Case {
        std::vector<ui::Event> events;
        std::int8_t direction;
        std::int32_t step;
    };
    const std::vector<Case> cases{
        {click_at({150.0f, 20}), 0, 1},   // exactly on the line: forward
        {click_at({149.5f, 20}), 0, -1},  // just left of it: back
        {click_at({290.0f, 20}), 0, 1},
        {{}, -1, -1},  // the focused chip's left and right
        {{}, 1, 1},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        MenuRig rig;
        rig.focus.current = kChip;
        rig.direction = c.direction;
        std::int32_t step = 9;
        rig.run([&](MenuFrame& f) { step = menu_labelled_option_row(f, kChip, chip, "Wins", "3"); }, c.events);
        EXPECT_EQ(step, c.step);
        EXPECT_EQ(has(rig.cues, kStep), c.step != 0);
    }
}

TEST(MenuValueChip, ALongValueShrinksInWholePointsDownToTheFloor) {
    // A 200-point chip leaves 200 − 4u = 160 for the value, which starts at 13.
    struct Case {
        std::size_t characters;
        float size;
    };
    const std::vector<Case> cases{
        {2, 13.0f},   // 15.6 wide: fits
        {25, 10.0f},  // 195, 180, 165, then 150 at 10 points
        {100, 8.0f},  // never below 8, where it overflows
    };
    for (const Case& c : cases) {
        const std::string value(c.characters, 'x');
        MenuRig rig;
        const auto out = rig.run([&](MenuFrame& f) {
            (void)menu_labelled_option_row(f, kChip, {{0, 0}, {200, 40}}, "Scheme", value);
        });
        const auto texts = texts_of(out);
        const auto shown = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.text == value; });
        ASSERT_NE(shown, texts.end());
        EXPECT_EQ(shown->size, c.size) << c.characters;
    }
}

TEST(MenuTwoWayToggle, OnlyTheOtherSegmentChangesTheSelection) {
    // Segments inside the 0.3u inset: [3, 100] and [100, 197].
    const ui::Rect rect{{0, 0}, {200, 30}};
    const std::array<std::string_view, 2> labels{"Open", "Cavern"};
    struct Case {
        float x;
        std::size_t from;
        std::size_t to;
    };
    for (const Case c : {Case{150, 0, 1}, Case{50, 1, 0}, Case{50, 0, 0}, Case{150, 1, 1}}) {
        MenuRig rig;
        rig.focus.current = ui::Id::with(kToggle, static_cast<std::size_t>(c.x > 100 ? 1 : 0));
        std::size_t selected = c.from;
        bool changed = false;
        rig.run([&](MenuFrame& f) { changed = menu_two_way_toggle(f, kToggle, rect, labels, selected); },
                click_at({c.x, 15}));
        EXPECT_EQ(selected, c.to);
        EXPECT_EQ(changed, c.from != c.to);
        // The selected segment clicked again queues nothing at all.
        if (c.from == c.to) EXPECT_TRUE(rig.cues.empty());
        else EXPECT_TRUE(has(rig.cues, kSelect));
    }
}

}  // namespace
}  // namespace kx::client::menu
