// The numeric field through whole frames: drafts, parsing, saturation per
// type, ranges, hexadecimal display, steps, drags and screen-reader actions.
#include "kx/ui/widgets/numeric.hpp"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/text_edit.hpp"

#include "frame_harness.hpp"

namespace kx::ui {
namespace {

using testing::FrameHarness;

// The region is built anew on each pass with the same id. It has to stay "page", because the
// field's id is derived from that string and the first position in the region.
Ui numeric_region(const Context& ctx) {
    UiOptions o;
    o.max_rect = Rect{{0, 0}, {640, 480}};
    return Ui::create(ctx, Id::make("page"), o);
}

// The field is the page's first widget.
const Id kField = Id::with(Id::make("page"), std::uint64_t{0});

Event press_key(Key k, Modifiers m = {}) { return Event::key(k, true, m); }
Event paste(std::string t) { return {Event::Paste{std::move(t)}}; }
// Addressed to the field by id, so it works without focus. Actions without a value, such as
// increment, leave the data empty.
Event request(std::uint32_t action, std::variant<std::monostate, double, std::string, TextSelectionData> data = {}) {
    return {Event::AccessibilityAction{AccessibilityRequest{kField, action, std::move(data)}}};
}

// Keeps one numeric field alive across frames. The value and the context persist here, while the
// NumericField is rebuilt on each pass around the value and writes its edits back to it. Settings
// made on a NumericField would be lost after the pass, so tests supply them through configure.
template <class T>
struct NumericFixture {
    FrameHarness h;
    T value{};
    std::function<void(NumericField<T>&)> configure;
    // Runs after the field in the same pass, so the input it sees is what the field has left over.
    std::function<void(Ui&)> after;
    Response r;

    explicit NumericFixture(T v = {}) : value(v) {}
    FrameOutput frame(std::vector<Event> events = {}) {
        return h.run(std::move(events), [&](const Context& ctx, int) {
            Ui ui = numeric_region(ctx);
            NumericField<T> f(value);
            // Both hooks are optional, and calling an empty std::function would throw.
            if (configure) configure(f);
            r = numeric_field(ui, f);
            if (after) after(ui);
        });
    }
    void focus() { h.ctx.set_focus(kField); }
    void unfocus() { h.ctx.set_focus(std::nullopt); }
    // Replaces the whole text of the focused field, as selecting all and pasting does.
    FrameOutput type_over(std::string text) {
        // The steps depend on each other: the field needs the focus to receive the paste, and the
        // selection makes the paste replace the old text instead of adding to it.
        focus();
        TextEdit::select_all(h.ctx, kField);
        return frame({paste(std::move(text))});
    }
    // Reads the field's draft from the context's typed values. A missing draft and an empty one
    // both come back as an empty string.
    std::string shown() const {
        std::optional<std::string> draft;
        h.ctx.with_typed_values([&](TypedValues& v) { draft = v.get_value<std::string>(numeric_draft_key(kField)); });
        return draft.value_or("");
    }
};

TEST(NumericField, DraftsSurviveWhileFocused) {
    NumericFixture<std::int32_t> f(0);
    f.focus();
    // With the initial "0" selected, typing "1" replaces it; the "2" that follows is appended and
    // gives 12.
    TextEdit::select_all(f.h.ctx, kField);
    f.frame({{Event::Text{"1"}}});
    EXPECT_EQ(f.value, 1);
    EXPECT_TRUE(f.r.changed);
    f.frame({{Event::Text{"2"}}});
    EXPECT_EQ(f.value, 12);
    f.frame({{Event::Text{"."}}});
    EXPECT_EQ(f.value, 12);
    // "12." still parses as 12, so the draft has changed but the value has not.
    EXPECT_FALSE(f.r.changed);
    EXPECT_EQ(f.shown(), "12.");

    f.type_over("-");
    // A lone minus sign is no number. The value keeps its last good state and the draft stays as
    // typed until the focus leaves; then the text is rebuilt from the value.
    EXPECT_EQ(f.value, 12);
    f.frame();
    EXPECT_EQ(f.shown(), "-");
    f.unfocus();
    f.frame();
    EXPECT_EQ(f.shown(), "12");
}

TEST(NumericField, DecimalRoundingAndRejectedTexts) {
    // Halves round away from zero in both directions. Surrounding spaces, one leading plus sign
    // and exponents are accepted.
    const std::vector<std::pair<std::string, std::int32_t>> cases{
        {"2.5", 3},   {"-2.5", -3}, {"1e3", 1000}, {" 7 ", 7}, {"+5", 5},   {"0.49", 0}, {"nan", 42},   {"inf", 42},
        {"-inf", 42}, {"abc", 42},  {"1,5", 42},   {"", 42},   {"++1", 42}, {"+-1", 42}, {"12abc", 42}, {"0x10", 42}};
    for (const auto& [text, expected] : cases) {
        // None of the accepted texts gives 42, so a final 42 means the text was rejected, and
        // changed can be checked against the same number.
        NumericFixture<std::int32_t> f(42);
        f.type_over(text);
        EXPECT_EQ(f.value, expected) << text;
        EXPECT_EQ(f.r.changed, expected != 42) << text;
    }
}

template <class T>
T typed(std::string text) {
    NumericFixture<T> f;
    f.type_over(std::move(text));
    return f.value;
}

TEST(NumericField, SaturatesPerType) {
    EXPECT_EQ(typed<std::uint8_t>("300"), 255);
    EXPECT_EQ(typed<std::uint8_t>("-5"), 0);
    EXPECT_EQ(typed<std::int16_t>("40000"), 32767);
    EXPECT_EQ(typed<std::int16_t>("-40000"), -32768);
    EXPECT_EQ(typed<std::uint16_t>("70000"), 65535);
    EXPECT_EQ(typed<std::uint16_t>("-1"), 0);
    EXPECT_EQ(typed<std::int32_t>("3e9"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int.
    EXPECT_EQ(typed<std::int32_t>("-3e9"), -2147483647 - 1);
    EXPECT_EQ(typed<std::uint32_t>("5e9"), 4294967295u);
    EXPECT_EQ(typed<std::uint32_t>("-0.4"), 0u);
    EXPECT_EQ(typed<std::uint64_t>("1e20"), std::numeric_limits<std::uint64_t>::max());
    // This is 2^64 - 1, the largest value of the type. The nearest double is 2^64, one too many,
    // so a conversion through double has to saturate to arrive here.
    EXPECT_EQ(typed<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(typed<std::uint64_t>("-1"), 0u);
    EXPECT_EQ(typed<std::uint64_t>("4096"), 4096u);
}

TEST(NumericField, Ranges) {
    NumericFixture<std::uint8_t> f(10);
    f.configure = [](NumericField<std::uint8_t>& n) { n.range = std::pair<std::uint8_t, std::uint8_t>{0, 10}; };
    f.focus();
    f.frame({press_key(Key::ArrowUp), press_key(Key::ArrowUp)});
    EXPECT_EQ(f.value, 10);
    // The step past the maximum is clamped back to 10, and a value that ends where it began is not
    // reported as changed.
    EXPECT_FALSE(f.r.changed);
    f.frame({press_key(Key::ArrowDown), press_key(Key::ArrowDown)});  // one step a frame
    EXPECT_EQ(f.value, 9);
    f.type_over("300");
    EXPECT_EQ(f.value, 10);  // the range clamps before the type saturates

    // A stored value outside the range stays until the user changes it.
    NumericFixture<std::int32_t> g(50);
    g.configure = [](NumericField<std::int32_t>& n) { n.range = std::pair{0, 10}; };
    g.focus();
    g.frame();
    EXPECT_EQ(g.value, 50);
    // Each direction counts once, so up and down add to zero and the field treats the value as
    // untouched.
    g.frame({press_key(Key::ArrowUp), press_key(Key::ArrowDown)});  // back where it was: not clamped
    EXPECT_EQ(g.value, 50);
    g.frame({press_key(Key::ArrowDown)});
    // 50 - 1 is 49, which the range then brings down to 10.
    EXPECT_EQ(g.value, 10);
    EXPECT_TRUE(g.r.changed);

    NumericFixture<std::int32_t> a(50);
    a.configure = [](NumericField<std::int32_t>& n) {
        n.range = std::pair{0, 10};
        // Clamps even when the steps cancel out: the same two keys that left 50 alone above now
        // give 10.
        n.clamp_always = true;
    };
    a.focus();
    a.frame({press_key(Key::ArrowUp), press_key(Key::ArrowDown)});
    EXPECT_EQ(a.value, 10);
}

TEST(NumericField, ArrowKeysNeedFocusAndNoModifiers) {
    NumericFixture<std::int32_t> f(5);
    f.frame({press_key(Key::ArrowUp)});
    EXPECT_EQ(f.value, 5);
    f.focus();
    f.frame({press_key(Key::ArrowUp, Modifiers::shift_only())});
    EXPECT_EQ(f.value, 5);
    // Starts at 99 so that a zero can only come from the hook.
    std::size_t left = 99;
    f.after = [&](Ui& ui) { ui.ctx().with_input([&](InputState& in) { left = in.events.size(); }); };
    // The repeated press is removed from the input but adds no second step, so 5 becomes 6 and not
    // 7.
    f.frame({press_key(Key::ArrowUp), Event::key(Key::ArrowUp, true, {}, true),
             press_key(Key::ArrowDown, Modifiers::shift_only())});
    EXPECT_EQ(f.value, 6);
    EXPECT_EQ(left, 0u);  // the steps taken by the field, the shifted key by the editor
}

TEST(NumericField, HexadecimalWidthCaseAndPrefixes) {
    NumericFixture<std::uint16_t> f(31);
    // Captured by reference in configure, so changing it between frames switches the case of the
    // next display.
    bool upper = false;
    f.configure = [&](NumericField<std::uint16_t>& n) {
        n.display = NumericDisplay::Hexadecimal;
        n.hex_width = 4;
        n.uppercase = upper;
    };
    f.frame();
    EXPECT_EQ(f.shown(), "001f");
    upper = true;
    f.frame();
    EXPECT_EQ(f.shown(), "001F");
    // Repeated 0x prefixes, a plus sign and outer spaces are skipped. "fffff" is 1048575, which
    // parses and then saturates to 65535. The text of a one and sixteen zeros is 2^64, too large
    // for 64 bits, so it is rejected and the 7 stays.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, int>>{{"0x0x1F", 31},
                                                                                 {"+1f", 31},
                                                                                 {"ff", 255},
                                                                                 {" 0xA ", 10},
                                                                                 {"+", 7},
                                                                                 {"-1", 7},
                                                                                 {"0x", 7},
                                                                                 {"0x+", 7},
                                                                                 {"1g", 7},
                                                                                 {"10000000000000000", 7},
                                                                                 {"fffff", 65535}}) {
        // The fixture is reused between rows, so the value is reset to show a rejected text as an
        // unchanged 7.
        f.value = 7;
        f.type_over(text);
        EXPECT_EQ(f.value, expected) << text;
    }
}

TEST(NumericField, ScreenReaderActionsWithoutFocus) {
    NumericFixture<std::int32_t> f(5);
    f.h.ctx.set_accessibility_active(true);
    f.configure = [](NumericField<std::int32_t>& n) {
        n.label = "Count";
        n.range = std::pair{0, 100};
    };
    std::vector<Event> left;
    f.after = [&](Ui& ui) { ui.ctx().with_input([&](InputState& in) { left = in.events; }); };
    f.frame({request(action::kIncrement)});
    EXPECT_EQ(f.value, 6);
    EXPECT_TRUE(f.r.changed);
    EXPECT_TRUE(left.empty());
    // Both requests count, taking 6 to 4, unlike arrow keys, which give one step per direction and
    // frame.
    f.frame({request(action::kDecrement), request(action::kDecrement)});
    EXPECT_EQ(f.value, 4);
    f.frame({request(action::kSetValue, 7.6)});
    EXPECT_EQ(f.value, 8);
    // A set-value request that carries text or a NaN is taken from the input without changing the
    // value. The click is no request the field handles, so it is left for others.
    const FrameOutput out = f.frame({request(action::kSetValue, std::string("9")),
                                     request(action::kSetValue, std::nan("")), request(action::kClick)});
    EXPECT_EQ(f.value, 8);
    ASSERT_EQ(left.size(), 1u);  // only the click stays
    const AccessNode* node = out.accessibility_update->find(kField);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->numeric_value, 8.0);
    EXPECT_EQ(node->label, "Count");
    // The last number is the step, in line with the increment above that moved 5 to 6.
    EXPECT_EQ(node->numeric_range, (NumericRange{0.0, 100.0, 1.0}));
    EXPECT_EQ(node->children.size(), 1u);  // the editor's one line
}

TEST(NumericField, DragAddsTheHorizontalMovement) {
    NumericFixture<std::int32_t> f(10);
    f.frame({testing::move_to({50, 10})});
    f.frame({testing::press({50, 10})});
    EXPECT_EQ(f.value, 10);
    // Only x counts: 55 - 50 adds 5, and the move from y = 10 to 12 adds nothing. The next frame
    // adds 52 - 55, which is -3.
    f.frame({testing::move_to({55, 12})});
    EXPECT_EQ(f.value, 15);
    f.frame({testing::move_to({52, 12})});
    EXPECT_EQ(f.value, 12);
    f.frame({testing::release({52, 12})});
    EXPECT_EQ(f.value, 12);
}

TEST(NumericField, CallerPreconditionsAreProgrammingErrors) {
    NumericFixture<std::int32_t> f(1);
    f.configure = [](NumericField<std::int32_t>& n) { n.range = std::pair{5, 1}; };
    // EXPECT_DEATH runs the frame in a child process, so the abort does not end the test and the
    // fixture here stays as it was.
    EXPECT_DEATH(f.frame(), "check failed: .*range has its minimum first");
    NumericFixture<std::uint8_t> g(1);
    g.configure = [](NumericField<std::uint8_t>& n) { n.hex_width = kMaxHexWidth + 1; };
    EXPECT_DEATH(g.frame(), "check failed: .*hexadecimal width is at most 65535");
}

}  // namespace
}  // namespace kx::ui
