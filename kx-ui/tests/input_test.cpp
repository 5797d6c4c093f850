#include "kx/ui/input.hpp"

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"
#include "kx/ui/context/input_queries.hpp"
#include "kx/ui/frame_output.hpp"

namespace kx::ui {
namespace {

TEST(Key, NamesRoundTripAndNumbering) {
    for (std::uint8_t v = 0; v < Key::kCount; ++v) {
        const Key k = *Key::from_u8(v);
        EXPECT_EQ(Key::from_name(k.name()), k) << k.name();
    }
    EXPECT_EQ(std::uint8_t{Key::Num0}, 33);
    EXPECT_EQ(std::uint8_t{Key::A}, 43);
    EXPECT_EQ(std::uint8_t{Key::Z}, 68);
    EXPECT_EQ(std::uint8_t{Key::F12}, 80);
    EXPECT_EQ(std::uint8_t{Key::F20}, 88);
    EXPECT_EQ(Key(Key::Num9).name(), "9");
    EXPECT_FALSE(Key::from_u8(89).has_value());
}

TEST(Key, FromNameSpellingRules) {
    struct Case {
        const char* text;
        std::optional<Key> want;
    };
    const Case cases[] = {
        {"arrowdown", Key::ArrowDown},
        {"ARROWDOWN", Key::ArrowDown},
        {"up", std::nullopt},
        {"Up", Key::ArrowUp},
        {"return", std::nullopt},
        {"Return", Key::Enter},
        {"enter", Key::Enter},
        {"a", Key::A},
        {"f12", Key::F12},
        {"F21", std::nullopt},
        {"", std::nullopt},
        {":", Key::Colon},
        {"Colon", Key::Colon},
        {"'", Key::Quote},
        {"\\", Key::Backslash},
        {"|", Key::Pipe},
        {"`", Key::Backtick},
        {"?", Key::Questionmark},
        {"Left", Key::ArrowLeft},
        {"LEFT", std::nullopt},
        {" ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Key::from_name(c.text), c.want) << '"' << c.text << '"';
}

TEST(InputState, CountAndConsumeEnter) {
    InputState in;
    RawInput raw;
    raw.events = {Event::key(Key::Enter, true), Event::key(Key::Enter, true, Modifiers::shift_only()),
                  Event::key(Key::Enter, false), Event::key(Key::Enter, true, {}, true)};
    in.begin_frame(raw);
    EXPECT_EQ(in.count_and_consume_key({}, Key::Enter), 2u);
    ASSERT_EQ(in.events.size(), 2u);
    EXPECT_TRUE(in.events[0].get_if<Event::KeyEvent>()->modifiers.shift);
    EXPECT_FALSE(in.events[1].get_if<Event::KeyEvent>()->pressed);
}

TEST(InputState, CommandModifierMatching) {
    const Modifiers cmd_mac{false, false, false, true, true};
    const Modifiers ctrl_only{false, true, false, false, false};
    const Modifiers want_cmd{false, false, false, false, true};
    InputState in;
    RawInput raw;
    raw.events = {Event::key(Key::S, true, cmd_mac), Event::key(Key::S, true, ctrl_only)};
    in.begin_frame(raw);
    EXPECT_EQ(in.count_and_consume_key({}, Key::S), 0u);
    EXPECT_EQ(in.count_and_consume_key(want_cmd, Key::S), 1u);
    ASSERT_EQ(in.events.size(), 1u);
    EXPECT_TRUE(in.events[0].get_if<Event::KeyEvent>()->modifiers.ctrl);
}

TEST(InputState, WheelUnits) {
    InputState in;
    RawInput raw;
    raw.screen_rect = Rect{{0, 0}, {800, 600}};
    raw.events = {Event{Event::MouseWheel{{0, 2}, WheelUnit::Line, 0, {}}}};
    in.begin_frame(raw);
    EXPECT_EQ(in.scroll_delta, (Vec2{0, 48}));
    EXPECT_EQ(in.raw_scroll_delta, (Vec2{0, 48}));
    raw.events = {Event{Event::MouseWheel{{0, 1}, WheelUnit::Page, 0, {}}}};
    in.begin_frame(raw);
    EXPECT_EQ(in.scroll_delta, (Vec2{0, 600}));
}

TEST(InputState, ButtonsPointerAndTime) {
    InputState in;
    RawInput raw;
    raw.events = {Event::button({5, 5}, PointerButton::Primary, true),
                  Event::button({6, 6}, PointerButton::Primary, false),
                  Event::button({6, 6}, static_cast<PointerButton>(7), true)};
    in.begin_frame(raw);
    EXPECT_FALSE(in.button_down(PointerButton::Primary));
    EXPECT_TRUE(in.button_pressed(PointerButton::Primary));
    EXPECT_TRUE(in.button_released(PointerButton::Primary));
    EXPECT_EQ(in.buttons_down, 0);
    EXPECT_EQ(in.pointer, (Pos2{6, 6}));
    EXPECT_EQ(in.time, static_cast<double>(1.0f / 60.0f));

    raw.events = {Event::pointer_moved({9, 9})};
    in.begin_frame(raw);
    EXPECT_EQ(in.prev_pointer, (Pos2{6, 6}));
    EXPECT_EQ(in.buttons_pressed, 0);
    EXPECT_DOUBLE_EQ(in.time, 2.0 * static_cast<double>(1.0f / 60.0f));
    raw.time = 5.0;
    raw.events = {Event{Event::PointerGone{}}};
    in.begin_frame(raw);
    EXPECT_EQ(in.time, 5.0);
    EXPECT_FALSE(in.pointer.has_value());
}

TEST(InputState, LosingFocusClearsHeldKeysAndButtons) {
    for (bool by_event : {true, false}) {
        InputState in;
        RawInput raw;
        raw.events = {Event::key(Key::A, true), Event::button({1, 1}, PointerButton::Secondary, true)};
        in.begin_frame(raw);
        ASSERT_TRUE(in.key_down(Key::A));
        raw.events.clear();
        if (by_event) {
            raw.events = {Event{Event::WindowFocused{false}}};
        } else {
            raw.focused = false;
        }
        in.begin_frame(raw);
        EXPECT_TRUE(in.keys_down.empty());
        EXPECT_EQ(in.buttons_down, 0);
    }
}

TEST(RawInput, TakeMovesEventsAndKeepsState) {
    RawInput raw;
    raw.time = 3.0;
    raw.screen_rect = Rect{{0, 0}, {640, 480}};
    raw.events.push_back(Event{Event::Copy{}});
    raw.dialog_result = DialogResult{"/tmp/x"};
    const RawInput taken = raw.take();
    EXPECT_EQ(taken.events.size(), 1u);
    EXPECT_TRUE(taken.dialog_result.has_value());
    EXPECT_TRUE(raw.events.empty());
    EXPECT_FALSE(raw.dialog_result.has_value());
    EXPECT_EQ(raw.time, 3.0);
    EXPECT_EQ(raw.windows.size(), 1u);
}

TEST(InputState, ScreenRectAndTextureSideOnlyWhenGiven) {
    InputState in;
    RawInput raw;
    in.begin_frame(raw);
    EXPECT_EQ(in.screen_rect, (Rect{{0, 0}, {10000, 10000}}));
    EXPECT_EQ(in.max_texture_side, 16384u);
    raw.screen_rect = Rect{{0, 0}, {640, 480}};
    raw.max_texture_side = 4096;
    in.begin_frame(raw);
    raw.screen_rect.reset();
    raw.max_texture_side.reset();
    in.begin_frame(raw);
    EXPECT_EQ(in.screen_rect, (Rect{{0, 0}, {640, 480}}));
    EXPECT_EQ(in.max_texture_side, 4096u);
}

}  // namespace
}  // namespace kx::ui

namespace kx::ui {
namespace {

TEST(InputQueries, WindowFocusGainedReadsThisFramesFocusEvents) {
    using Events = std::vector<Event>;
    const Event lost{Event::WindowFocused{false}}, gained{Event::WindowFocused{true}};
    struct Case {
        const char* name;
        Events events;
        bool want;
    };
    const Case cases[] = {
        {"no events", {}, false},
        {"lost only", {lost}, false},
        {"lost then gained", {lost, gained}, true},
        {"gained then lost", {gained, lost}, true},
        {"other kinds", {Event::key(Key::Enter, true), Event::pointer_moved({3, 4}), Event{Event::PointerGone{}}},
         false},
    };
    for (const Case& c : cases) {
        const Context ctx;
        RawInput raw;
        raw.events = c.events;
        ctx.begin_frame(std::move(raw));
        EXPECT_EQ(window_focus_gained(ctx), c.want) << c.name;
        ctx.end_frame();
    }
}

}  // namespace
}  // namespace kx::ui
