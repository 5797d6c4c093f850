// The modern menu's frame input: the frame lists rotated, the keys a text
// field keeps, the pointer threshold, right-click back, the spatial score
// (primary threshold, overlap, earlier wins), steppers ignoring left and
// right, memory before request before the first candidate, a pop-up group
// taking and returning the focus, and the controller action.
#include "kx/client/menu_kit/menu_focus_state.hpp"

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

namespace kx::client::menu {
namespace {

using ui::Event;
using ui::Key;

ui::Id id(const char* name) { return ui::Id::from_text(name); }
FocusItem item(const char* name, float x, float y, std::uint8_t kind = kFocusButton, std::uint32_t group = 0,
               float w = 100, float h = 20) {
    return {id(name), ui::Rect::from_min_size({x, y}, {w, h}), group, kind};
}

struct Menu {
    ui::Context ctx;
    MenuFocusState state;
    // One frame: the items registered last frame, this frame's events.
    void frame(std::vector<FocusItem> registered, std::vector<Event> events = {},
               std::optional<ui::Pos2> pointer = std::nullopt) {
        state.items = std::move(registered);
        ui::RawInput raw;
        if (pointer) events.insert(events.begin(), Event::pointer_moved(*pointer));
        raw.events = std::move(events);
        ctx.begin_frame(std::move(raw));
        menu_frame_input(state, ctx);
        ctx.with_input([&](ui::InputState& in) { left = in.events.size(); });
        ctx.end_frame();
    }
    std::uint8_t direction() const { return state.actions[kDirection]; }
    std::size_t left = 0;  // events the menu left for the widgets
};

Event press(Key k, ui::Modifiers m = {}) { return Event::key(k, true, m); }

TEST(MenuFocusState, NoItemsFocusNothingButTheActionsStillFollowTheKeys) {
    Menu m;
    m.frame({}, {press(Key::Enter), press(Key::Q), press(Key::ArrowUp)});
    EXPECT_FALSE(m.state.focus);
    EXPECT_EQ(m.state.actions[kActivate], 1);
    EXPECT_EQ(m.state.actions[kActionQ], 1);
    EXPECT_EQ(m.direction(), kUp);
    EXPECT_EQ(m.state.actions[kKeyboardUsed], 1);
    EXPECT_EQ(m.left, 0u);  // consumed
    // Tab and Shift+Tab are the toolkit's own: its frame start consumes them.
    m.frame({}, {press(Key::Tab, ui::Modifiers{false, true, false, false, true})});  // Control+Tab
    EXPECT_EQ(m.direction(), kNoDirection);
    EXPECT_EQ(m.left, 1u);
    m.frame({}, {press(Key::Z)});  // another key after Space counts as keyboard use
    EXPECT_EQ(m.state.actions[kKeyboardUsed], 1);
    m.frame({}, {press(Key::Insert)});
    EXPECT_EQ(m.state.actions[kKeyboardUsed], 1);
}

TEST(MenuFocusState, SpatialScoreWithThresholdOverlapAndEarlierWins) {
    Menu m;
    const std::vector<FocusItem> page{
        item("top", 0, 0),          item("near", 300, 3),  // centre 3 below: not reached by Down
        item("left", 0, 60),                               // overlapping in x: cross 0, primary 60
        item("twin", 0, 60),                               // equally good, registered later
        item("far-right", 400, 40),                        // primary 40 but cross 400
    };
    m.frame(page);
    EXPECT_EQ(m.state.focus, id("top"));  // first candidate
    m.frame(page, {press(Key::ArrowDown)});
    EXPECT_EQ(m.state.focus, id("left"));
    EXPECT_EQ(m.state.focus_changed, id("left"));
    EXPECT_TRUE(m.state.navigated);
    m.frame(page);
    EXPECT_FALSE(m.state.focus_changed);
    EXPECT_FALSE(m.state.navigated);
}

TEST(MenuFocusState, SteppersIgnoreLeftAndRightAndTextFieldsKeepTheirKeys) {
    Menu m;
    const std::vector<FocusItem> page{item("slider", 0, 0, kFocusStepper), item("next", 200, 0), item("below", 0, 50)};
    m.frame(page);
    m.frame(page, {press(Key::ArrowRight)});
    EXPECT_EQ(m.state.focus, id("slider"));
    EXPECT_EQ(m.direction(), kRight);  // the stepper reads it itself
    m.frame(page, {press(Key::ArrowDown)});
    EXPECT_EQ(m.state.focus, id("below"));

    Menu t;
    const std::vector<FocusItem> form{item("name", 0, 0, kFocusTextField), item("ok", 0, 50)};
    t.frame(form);
    t.ctx.set_focus(id("name"));
    t.frame(form, {press(Key::A), press(Key::Space), press(Key::Backspace)});
    EXPECT_TRUE(t.state.typing);
    EXPECT_EQ(t.state.actions[kActivate], 0);
    EXPECT_EQ(t.state.actions[kBack], 0);
    EXPECT_EQ(t.left, 3u);  // all three reach the text field
    t.ctx.set_focus(id("name"));
    t.frame(form, {press(Key::Escape)});  // leaves the field without a back action
    EXPECT_EQ(t.state.actions[kBack], 0);
    EXPECT_FALSE(t.ctx.focused());
    t.ctx.set_focus(id("name"));
    t.frame(form, {press(Key::Enter)});
    EXPECT_EQ(t.state.focus, id("ok"));
    EXPECT_FALSE(t.ctx.focused());  // the field gave up the keyboard focus
}

TEST(MenuFocusState, PointerThresholdAndRightClickBack) {
    Menu m;
    m.frame({}, {}, ui::Pos2{10, 10});
    m.frame({}, {}, ui::Pos2{10.4f, 10});
    EXPECT_FALSE(m.state.pointer_moved);
    EXPECT_FALSE(m.state.pointer_active);
    m.frame({}, {}, ui::Pos2{11, 10});
    EXPECT_TRUE(m.state.pointer_moved);
    EXPECT_TRUE(m.state.pointer_active);
    m.frame({}, {press(Key::ArrowDown)});
    EXPECT_FALSE(m.state.pointer_active);  // the keyboard takes over
    m.frame({}, {Event::button({11, 10}, ui::PointerButton::Secondary, false)});
    EXPECT_EQ(m.state.actions[kBack], 1);
    EXPECT_TRUE(m.state.pointer_active);
}

TEST(MenuFocusState, MemoryBeforeRequestBeforeFirstAndAPopUpReturnsTheFocus) {
    Menu m;
    const std::vector<FocusItem> page{item("a", 0, 0), item("b", 0, 50), item("c", 0, 100)};
    m.state.requested_focus.insert_or_assign(0, id("c"));
    m.frame(page);
    EXPECT_EQ(m.state.focus, id("c"));  // the request, nothing remembered yet
    m.frame(page, {press(Key::ArrowUp)});
    EXPECT_EQ(m.state.focus, id("b"));

    std::vector<FocusItem> with_popup = page;
    with_popup.push_back(item("popup-ok", 0, 200, kFocusButton, 1));
    m.frame(with_popup);
    EXPECT_EQ(m.state.focus, id("popup-ok"));
    EXPECT_EQ(m.state.top_group, 1u);
    m.state.requested_focus.insert_or_assign(0, id("a"));
    m.frame(page);  // closed: group 0's memory wins over its request
    EXPECT_EQ(m.state.focus, id("b"));

    m.state.pending_controller_action = kActionX;
    m.frame(page);
    EXPECT_EQ(m.state.actions[kActionX], 1);
    EXPECT_EQ(m.state.pending_controller_action, kNoAction);

    reset_menu_focus(m.state);
    m.frame(page);
    EXPECT_EQ(m.state.focus, id("a"));
}

}  // namespace
}  // namespace kx::client::menu
