// The classic list box: keyboard movement over enabled and disabled rows,
// keys left alone without focus or with modifiers, duplicate selections,
// the selection colours in both looks, and the list node of empty and
// all-disabled lists.
#include "kx/client/frontend_kit/classic_list.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {
namespace {

// Draws list rows, runs the keyboard navigation on their responses and checks where the focus goes
// and which keys are left over. Navigation comes after the rows in each frame because it works on
// the responses they return. Focus needs a drawn row first, so the rig draws, requests focus and
// draws again before a test sends keys. The remaining tests read the row style and the
// accessibility node of a whole list box.
constexpr ui::Rect kListScreen{{0, 0}, {400, 400}};

struct ClassicListRig {
    ui::Context ctx;
    std::vector<ui::Response> rows;
    std::optional<std::size_t> moved;
    // True when no plain ArrowUp was left after the navigation, which is also the case in a frame
    // that never had one.
    bool consumed_left = false;
    ui::FrameOutput last;
    ClassicListRig() { ctx.set_accessibility_active(true); }
    // Draws `count` rows (those in `disabled` disabled) and runs the navigation.
    void frame(std::size_t count, std::vector<std::size_t> disabled, std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = kListScreen;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            // Responses from the last frame must go, or the navigation would see more rows than
            // were drawn.
            rows.clear();
            const ListRowStyle style = list_row_style(u);
            for (std::size_t i = 0; i < count; ++i) {
                const bool off = std::find(disabled.begin(), disabled.end(), i) != disabled.end();
                rows.push_back(original_list_row(u, "row " + std::to_string(i), false, !off, style));
            }
            moved = original_list_navigation(u.ctx(), rows, false);
            consumed_left = false;
            // Takes whatever ArrowUp is left, so this has to follow the navigation; asking earlier
            // would steal the key from it.
            u.ctx().with_input([&](ui::InputState& input) {
                consumed_left = input.count_and_consume_key(ui::Modifiers::none(), ui::Key::ArrowUp) == 0;
            });
        });
    }
    // The row must be below `count`. The second frame draws the rows with the focus in place,
    // ready for a key in the next one.
    void focus(std::size_t count, std::vector<std::size_t> disabled, std::size_t row) {
        frame(count, disabled);
        rows[row].request_focus();
        frame(count, disabled);
    }
};

TEST(ClassicList, KeysMoveAmongTheEnabledRowsWithoutWrapping) {
    struct Case {
        const char* name;
        std::vector<std::size_t> disabled;
        std::size_t from;
        ui::Key key;
        std::size_t to;
    };
    // Disabled rows are stepped over: with 1 and 3 disabled, ArrowDown from 0 lands on 2. Page
    // moves stop at the ends, so a page down from 5 gives 9 and a page up from 2 gives 0.
    const Case cases[] = {
        {"page up", {}, 2, ui::Key::PageUp, 0},
        {"page down clamped", {}, 5, ui::Key::PageDown, 9},
        {"end", {}, 2, ui::Key::End, 9},
        {"home", {}, 7, ui::Key::Home, 0},
        {"up on the first row", {}, 0, ui::Key::ArrowUp, 0},
        {"down over disabled rows", {1, 3}, 0, ui::Key::ArrowDown, 2},
        {"page down skips disabled rows", {1, 2}, 0, ui::Key::PageDown, 9},
    };
    for (const Case& c : cases) {
        ClassicListRig r;
        r.focus(10, c.disabled, c.from);
        r.frame(10, c.disabled, {ui::Event::key(c.key, true)});
        // A target is reported even when the row stays the same, as for ArrowUp on the first row.
        ASSERT_TRUE(r.moved) << c.name;
        EXPECT_EQ(*r.moved, c.to) << c.name;
        // The new focus is read from the responses of the following frame, not from those that
        // took the key.
        r.frame(10, c.disabled);
        EXPECT_TRUE(r.rows[c.to].has_focus()) << c.name;
    }
}

TEST(ClassicList, KeysStayForOthersWithoutFocusOrWithModifiers) {
    ClassicListRig r;
    r.frame(4, {}, {ui::Event::key(ui::Key::ArrowUp, true)});
    EXPECT_FALSE(r.moved);
    EXPECT_FALSE(r.consumed_left);  // the key was still there for others
    r.focus(4, {}, 2);
    ui::Modifiers shift;
    shift.shift = true;
    r.frame(4, {}, {ui::Event::key(ui::Key::ArrowDown, true, shift)});
    EXPECT_FALSE(r.moved);
    // Row 2 still had the focus, but with all four rows disabled there is nowhere to move.
    r.frame(4, {0, 1, 2, 3}, {ui::Event::key(ui::Key::ArrowDown, true)});
    EXPECT_FALSE(r.moved);
}

TEST(ClassicList, SelectionColoursFollowTheLook) {
    ui::Context ctx;
    (void)ctx.run_ui({}, [&](ui::Ui& u) {
        frontend_ui::apply_classic_style(u);
        ui::Style s = u.style();
        s.selection_fill = kClassicSelection;
        // The style is shared and constant, so a changed copy has to be set again before
        // list_row_style can see it.
        u.set_style(std::make_shared<const ui::Style>(s));
        const ListRowStyle normal = list_row_style(u);
        EXPECT_EQ(normal.selection_fill, (ui::Color32{0, 70, 130, 255}));
        EXPECT_EQ(normal.selection_text, ui::Color32::from_rgb(255, 255, 255));
        s.selection_fill = kContrastSelection;
        s.selection_stroke.color = kContrastSelectionText;
        u.set_style(std::make_shared<const ui::Style>(s));
        const ListRowStyle contrast = list_row_style(u);
        // With the contrast fill, both row colours come straight from the style: the fill from the
        // selection fill, the text from the selection stroke.
        EXPECT_EQ(contrast.selection_fill, kContrastSelection);
        EXPECT_EQ(contrast.selection_text, kContrastSelectionText);
    });
}

TEST(ClassicList, TheListNodeOfDuplicateEmptyAndDisabledLists) {
    struct Case {
        std::vector<std::string> items;
        bool enabled;
        bool disabled_node;
        std::size_t selected_rows;
    };
    // Selection goes by value, so "a" marks two rows of a, b, a. The empty list still has an
    // enabled node, and the disabled one keeps its selected row.
    for (const Case& c : {Case{{"a", "b", "a"}, true, false, 2}, Case{{}, true, false, 0},
                          Case{{"a", "b"}, false, true, 1}}) {
        ui::Context ctx;
        ctx.set_accessibility_active(true);
        ui::Id list = ui::Id::from_value(1);
        const ui::FrameOutput out = ctx.run_ui({}, [&](ui::Ui& u) {
            ui::UiOptions o;
            o.id = ui::Id::from_text("teams-list");
            ui::Ui child = u.new_child(o);
            // The list's node is filed under the child region's id, which is known only inside the
            // frame, so it is kept for the lookup.
            list = child.id();
            (void)original_list_box(child, "Teams", c.items, std::string("a"), c.enabled);
        });
        ASSERT_TRUE(out.accessibility_update);
        const ui::AccessNode* node = out.accessibility_update->find(list);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->size_of_set, c.items.size());
        EXPECT_EQ(node->disabled, c.disabled_node);
        EXPECT_EQ(node->label, "Teams");
        std::size_t selected = 0;
        // A row's selected state may be absent, so only those that say true are counted.
        for (const ui::Id child : node->children)
            if (const ui::AccessNode* row = out.accessibility_update->find(child); row && row->selected == true)
                ++selected;
        EXPECT_EQ(selected, c.selected_rows);
    }
}

}  // namespace
}  // namespace kx::client::frontend
