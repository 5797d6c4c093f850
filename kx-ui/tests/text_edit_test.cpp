// The text editor through whole frames, measured with the fixed-metric fonts:
// the 14-point body font advances 8.4 points a character and rows are 14
// points high; the default style pads a framed editor by (6, 4).
#include "kx/ui/widgets/text_edit.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"

#include "frame_harness.hpp"

namespace kx::ui {
namespace {

using testing::FrameHarness;
using testing::shapes_of;

// In a framed editor the boundary after n characters lies at x = 6 + n * kAdvance, which is how
// the expected positions below are built.
constexpr float kAdvance = 8.4f;
// The id stays the same from frame to frame, because the stored cursor, the focus and the
// accessibility nodes are all looked up by it.
const Id kEditor = Id::make("editor");
constexpr Modifiers kShift{false, false, true, false, false};
constexpr Modifiers kCmd{false, true, false, false, true};

// A buffer that reports itself as not mutable and fails the running test when written to. Every
// read-only test therefore also checks that the editor makes no write, even without comparing the
// text.
class ReadOnlyBuffer final : public TextBuffer {
public:
    explicit ReadOnlyBuffer(std::string t) : text(std::move(t)) {}
    std::string_view as_str() const override { return text; }
    bool is_mutable() const override { return false; }
    void replace(std::string_view) override { ADD_FAILURE() << "a read-only buffer was written"; }
    std::string text;
};

Ui edit_region(const Context& ctx, Rect max = {{0, 0}, {640, 480}}, bool disabled = false) {
    UiOptions o;
    o.max_rect = max;
    o.disabled = disabled;
    return Ui::create(ctx, Id::make("page"), o);
}

// Builds a press with no matching release; tests that need a release or a repeat construct the
// event themselves.
Event key(Key k, Modifiers m = {}) { return Event::key(k, true, m); }
Event text_event(std::string t) { return {Event::Text{std::move(t)}}; }
Event preedit(std::string t, std::optional<std::pair<std::uint64_t, std::uint64_t>> range = std::nullopt) {
    return {Event::Ime{ImeEvent{ImeEvent::Kind::Preedit, std::move(t), range}}};
}

// Rectangles equal up to float rounding of the glyph positions.
void expect_rects(const std::vector<Rect>& actual, const std::vector<Rect>& expected) {
    // A differing count ends this helper before the loop could index past the shorter list. The
    // calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].min.x, expected[i].min.x, 1e-4) << i;
        EXPECT_NEAR(actual[i].min.y, expected[i].min.y, 1e-4) << i;
        EXPECT_NEAR(actual[i].max.x, expected[i].max.x, 1e-4) << i;
        EXPECT_NEAR(actual[i].max.y, expected[i].max.y, 1e-4) << i;
    }
}

// One editor over a caller's text, drawn every frame.
struct Fixture {
    // The harness outlives the single frames, so state stored in its context by one frame is found
    // by the next.
    FrameHarness h;
    // The text under edit. A StringBuffer over it is made anew for each pass, and accepted edits
    // show up here afterwards; in read-only mode the buffer holds a copy instead.
    std::string text;
    // Applied to each newly built editor before it is drawn. Tests may replace it between frames
    // to change options while the stored state stays.
    std::function<void(TextEdit&)> configure;
    std::function<Ui(const Context&)> make_region = [](const Context& ctx) { return edit_region(ctx); };
    std::function<void(Ui&)> after;  // runs in the same pass, after the editor
    bool read_only = false;
    // The response from the latest pass; it is overwritten by the next.
    Response r;

    explicit Fixture(std::string t = {}, bool ro = false) : text(std::move(t)), read_only(ro) {}

    // Runs one frame in which the region, the buffers and the editor are all built again. Only the
    // text and what the context stores carry over, so a sequence of calls behaves like an
    // application that redraws its editor each frame.
    FrameOutput frame(std::vector<Event> events = {}) {
        return h.run(std::move(events), [&](const Context& ctx, int) {
            Ui ui = make_region(ctx);
            StringBuffer owned(text);
            ReadOnlyBuffer fixed(text);
            // Both buffers exist and one is picked by reference. The cast gives the two branches
            // the common base type that the conditional needs.
            TextBuffer& buffer = read_only ? static_cast<TextBuffer&>(fixed) : owned;
            TextEdit e(buffer);
            e.id = kEditor;
            if (configure) configure(e);
            // Drawing consumes the editor, so the options must be complete by now.
            r = std::move(e).ui(ui);
            if (after) after(ui);
        });
    }
    void focus() { h.ctx.set_focus(kEditor); }
    // Returns a copy of the stored state, or a default one when the editor has stored nothing yet.
    // A test that must tell the two apart uses TextEdit::cursor_byte, which returns no value in
    // that case.
    TextEditState state() const {
        std::optional<TextEditState> s;
        h.ctx.with_typed_values([&](TypedValues& v) { s = v.get_value<TextEditState>(text_edit_state_key(kEditor)); });
        return s.value_or(TextEditState{});
    }
    // Replaces the whole state, not single fields: a composition, scroll offset or pending
    // select-all that the given state lacks is lost.
    void store(TextEditState s) {
        h.ctx.with_typed_values([&](TypedValues& v) { v.insert_value(text_edit_state_key(kEditor), s); });
    }
    // A focused pass with the cursor (and anchor) placed first.
    FrameOutput at(std::uint64_t cursor, std::vector<Event> events, std::optional<std::uint64_t> anchor = {}) {
        // Starting from an empty state also clears any scroll offset and composition left by
        // earlier frames. Leaving out the anchor means no selection.
        TextEditState s;
        s.cursor = cursor;
        s.anchor = anchor;
        s.has_cursor = true;
        store(s);
        focus();
        return frame(std::move(events));
    }
    void multiline() {
        // This replaces any configure function set before, so a test that needs further options
        // has to set multiline in its own function.
        configure = [](TextEdit& e) { e.multiline = true; };
    }
};

// Entry and storage ---------------------------------------------------------

TEST(TextEditEntry, CursorOfAFreshEditor) {
    struct Case {
        std::string text;
        bool multiline;
        bool read_only;
        std::uint64_t cursor;
    };
    // A fresh cursor goes to the end of the text, counted in bytes: 5 for two lines of two letters
    // and a line feed. The exception is text that is both multi-line and read-only, which starts
    // at 0 so that it is read from the top. Neither property alone has that effect.
    for (const Case& c : std::vector<Case>{{"", false, false, 0},
                                           {"abc", false, false, 3},
                                           {"ab\ncd", true, true, 0},
                                           {"abc", false, true, 3},
                                           {"ab\ncd", true, false, 5}}) {
        Fixture f(c.text, c.read_only);
        if (c.multiline) f.multiline();
        f.frame();
        EXPECT_EQ(TextEdit::cursor_byte(f.h.ctx, kEditor), c.cursor) << c.text << c.multiline << c.read_only;
    }
    // A context that has never drawn the editor gives no value, which is distinct from a cursor at
    // 0.
    EXPECT_EQ(TextEdit::cursor_byte(Context(), kEditor), std::nullopt);
}

TEST(TextEditEntry, StoredPositionsAreClampedToCharacterBoundaries) {
    // Three bytes in all: a is byte 0 and é takes bytes 1 and 2, so the valid positions are 0, 1
    // and 3.
    Fixture f("a\xC3\xA9");  // a, é
    TextEditState s;
    s.cursor = 10;
    s.anchor = 2;  // inside é
    s.has_cursor = true;
    f.store(s);
    f.frame();
    // The cursor at 10 is past the end and comes back to 3. The anchor at 2 splits é and is
    // dropped, not moved.
    EXPECT_EQ(f.state().cursor, 3u);
    EXPECT_EQ(f.state().anchor, std::nullopt);
    s.cursor = 2;
    s.anchor = 1;
    f.store(s);
    f.frame();
    // A cursor that splits é moves back to its first byte, unlike the anchor above. The anchor at
    // 1 is valid and stays, even though it now equals the cursor.
    EXPECT_EQ(f.state().cursor, 1u);
    EXPECT_EQ(f.state().anchor, 1u);
}

TEST(TextEditEntry, SelectAllIsHonouredOnceEvenBeforeTheFirstPass) {
    Fixture f("hello");
    // No pass has run, so the context does not know the text's length yet. The request is stored
    // and turned into positions 0 and 5 when the editor is first drawn.
    TextEdit::select_all(f.h.ctx, kEditor);
    f.focus();
    f.frame();
    EXPECT_EQ(f.state().anchor, 0u);
    EXPECT_EQ(f.state().cursor, 5u);
    EXPECT_FALSE(f.state().select_all_requested);
    // Had the request stayed pending, this frame would select everything again. Instead the key
    // moves from 5 to 4 and drops the selection.
    f.frame({key(Key::ArrowLeft)});
    EXPECT_EQ(f.state().anchor, std::nullopt);
    EXPECT_EQ(f.state().cursor, 4u);
}

TEST(TextEditEntry, CharacterLimitAppliesOnlyAfterAnEdit) {
    Fixture f("abcdef");
    f.configure = [](TextEdit& e) { e.char_limit = 3; };
    f.frame();
    // Text that is already too long is left alone as long as nobody edits it; merely drawing the
    // editor must not shorten the caller's string.
    EXPECT_EQ(f.text, "abcdef");
    EXPECT_FALSE(f.r.changed);

    Fixture g("ab");
    g.configure = [](TextEdit& e) { e.char_limit = 3; };
    g.focus();
    // The limit counts characters, not bytes. Typing two é after ab makes four characters, of
    // which three stay: ab and one é, or 4 bytes. The cursor, which would be at 6, is brought back
    // to that new end.
    g.frame({text_event("\xC3\xA9\xC3\xA9")});
    EXPECT_EQ(g.text, "ab\xC3\xA9");
    EXPECT_TRUE(g.r.changed);
    EXPECT_EQ(g.state().cursor, 4u);
    // A limit of 0 is a real limit, not a way to turn it off: the next edit empties the text.
    g.configure = [](TextEdit& e) { e.char_limit = 0; };
    g.frame({text_event("x")});
    EXPECT_EQ(g.text, "");
}

TEST(TextEditEntry, SingleLineDropsLineBreaksOfPastedText) {
    // Both bytes of a carriage return and line feed pair are removed, and no space takes their
    // place.
    for (const auto& [pasted, expected] :
         std::vector<std::pair<std::string, std::string>>{{"a\nb", "ab"}, {"x\r\ny", "xy"}}) {
        Fixture f;
        f.focus();
        f.frame({{Event::Paste{pasted}}});
        EXPECT_EQ(f.text, expected);
    }
}

TEST(TextEditEntry, IdSourceSeparatesEditorsInDifferentRegions) {
    FrameHarness h;
    std::string a = "one", b = "two";
    Response ra, rb, rc;
    h.run({}, [&](const Context& ctx, int) {
        UiOptions oa, ob;
        oa.id = Id::make("left");
        ob.id = Id::make("right");
        Ui left = Ui::create(ctx, Id::make("left"), oa);
        Ui right = Ui::create(ctx, Id::make("right"), ob);
        StringBuffer ba(a), bb(b);
        TextEdit ea(ba), eb(bb);
        ea.id = eb.id = Id::make("name");
        // With id_source set, the editor's id is mixed with its region's id, so two editors that
        // share a local name do not share stored state.
        ea.id_source = eb.id_source = true;
        ra = std::move(ea).ui(left);
        rb = std::move(eb).ui(right);
        StringBuffer bc(a);
        TextEdit ec(bc);
        ec.id = Id::make("name");
        // Without id_source the given id is used as it stands, whatever region the editor is drawn
        // in.
        rc = std::move(ec).ui(right);
    });
    EXPECT_NE(ra.id, rb.id);
    EXPECT_EQ(ra.id, Id::with(Id::make("left"), Id::make("name")));
    EXPECT_EQ(rc.id, Id::make("name"));
    // Both texts are three bytes long, so each editor's own cursor ends at 3.
    EXPECT_EQ(TextEdit::cursor_byte(h.ctx, ra.id), 3u);
    EXPECT_EQ(TextEdit::cursor_byte(h.ctx, rb.id), 3u);
}

TEST(TextEditEntry, WidthRules) {
    struct Case {
        std::optional<float> desired;
        float region_width;
        bool multiline;
        float width;
    };
    // The default width is 280. A wish is cut to the region's width, so 1000 in 500 gives 500, but
    // never falls below 1, even in a region with no width. A multi-line editor is also held to the
    // screen, which turns 1000 into 640, while a single-line one keeps its 1000.
    for (const Case& c : std::vector<Case>{{std::nullopt, 640, false, 280},
                                           {1000.0f, 500, false, 500},
                                           {1000.0f, 0, false, 1},
                                           {50.0f, 640, false, 50},
                                           {1000.0f, 2000, true, 640},  // the screen is 640 wide
                                           {1000.0f, 2000, false, 1000}}) {
        Fixture f;
        f.make_region = [&](const Context& ctx) { return edit_region(ctx, {{0, 0}, {c.region_width, 480}}); };
        f.configure = [&](TextEdit& e) {
            e.desired_width = c.desired;
            e.multiline = c.multiline;
        };
        f.frame();
        EXPECT_EQ(f.r.rect.width(), c.width) << c.region_width;
    }
}

TEST(TextEditEntry, HeightFromRowsAndMultiLineGrowsWithItsText) {
    Fixture f("a");
    f.configure = [](TextEdit& e) { e.desired_rows = 3; };
    f.frame();
    // Three rows of 14 points plus 4 points of padding above and below make 50, although the text
    // fills one row.
    EXPECT_EQ(f.r.rect.height(), 3 * 14 + 8);
    Fixture g("1\n2\n3\n4");
    g.multiline();
    g.frame();
    // The four lines of text set the height here: 4 * 14 + 8 = 64.
    EXPECT_EQ(g.r.rect.height(), 4 * 14 + 8);
    Fixture z("");
    z.configure = [](TextEdit& e) {
        e.desired_rows = 0;
        e.frame = false;
    };
    z.frame();
    // Even one unpadded row of 14 points would be lower than this, so the style's minimum height
    // applies.
    EXPECT_EQ(z.r.rect.height(), 18);  // the interact height
}

TEST(TextEditPointer, PressPlacesTheCursorAndADragSelects) {
    Fixture f("abcdef");
    const float y = 10;
    f.frame({testing::move_to({100, y})});
    // (19.4 - 6) / 8.4 = 1.6 characters: nearest to the boundary after "ab".
    f.frame({testing::move_to({19.4f, y}), testing::press({19.4f, y})});
    EXPECT_TRUE(f.h.ctx.has_focus(kEditor));
    EXPECT_EQ(f.state().cursor, 2u);
    // A press sets anchor and cursor to the same place. The drag then moves only the cursor, which
    // leaves the anchor as the fixed end of the selection.
    EXPECT_EQ(f.state().anchor, 2u);
    // 4.6 characters into the text rounds to the boundary at 5.
    f.frame({testing::move_to({6 + 4.6f * kAdvance, y})});
    EXPECT_EQ(f.state().anchor, 2u);
    EXPECT_EQ(f.state().cursor, 5u);
    f.frame({testing::release({6 + 4.6f * kAdvance, y})});
    EXPECT_EQ(f.state().anchor, 2u);  // a selection survives its release
    // A press to the right of the text lands at its end, 6, and the new anchor replaces the
    // earlier selection.
    f.frame({testing::press({200, y})});
    EXPECT_EQ(f.state().anchor, 6u);
    f.frame({testing::release({200, y})});
    EXPECT_EQ(f.state().cursor, 6u);
    // Nothing was dragged over, so the release removes the anchor instead of keeping an empty
    // selection.
    EXPECT_EQ(f.state().anchor, std::nullopt);
}

// Keys ----------------------------------------------------------------------

TEST(TextEditKeys, ShiftExtendsAndPlainMovementStartsFromTheCursor) {
    Fixture f("abc");
    // Two steps in one frame: the first sets the anchor at 3 and the second leaves it there while
    // the cursor goes on to 1.
    f.at(3, {key(Key::ArrowLeft, kShift), key(Key::ArrowLeft, kShift)});
    EXPECT_EQ(f.state().anchor, 3u);
    EXPECT_EQ(f.state().cursor, 1u);
    // The move starts from the cursor at 1 and gives 2. It does not jump to the selection's far
    // end at 3.
    f.frame({key(Key::ArrowRight)});
    EXPECT_EQ(f.state().cursor, 2u);
    EXPECT_EQ(f.state().anchor, std::nullopt);
    f.frame({key(Key::A, kCmd)});
    EXPECT_EQ(f.state().anchor, 0u);
    EXPECT_EQ(f.state().cursor, 3u);
    f.frame({key(Key::A)});  // a plain A is typed text's business
    EXPECT_EQ(f.state().anchor, 0u);
}

TEST(TextEditKeys, MovementTable) {
    struct Case {
        const char* text;
        bool multiline;
        std::uint64_t from;
        Event ev;
        std::uint64_t to;
    };
    // The lines of the three-line text start at bytes 0, 3 and 6. Up and Down keep the column:
    // from 4, one character into the second line, they lead to 1 and 7. Beyond the first or last
    // row they go to the text's start or end, which is also what they do in a single-line editor.
    // Arrows at either end of the text stay put, and a step over é covers both its bytes.
    const std::vector<Case> cases{
        {"ab\ncd", true, 4, key(Key::Home), 3},
        {"ab\ncd", true, 4, key(Key::Home, kCmd), 0},
        {"ab\ncd", true, 1, key(Key::End), 2},
        {"ab\ncd", true, 3, key(Key::End), 5},
        {"ab\ncd", true, 1, key(Key::End, kCmd), 5},
        {"ab\ncd", false, 4, key(Key::Home), 3},  // the logical line, in either kind
        {"abc", false, 0, key(Key::ArrowLeft), 0},
        {"abc", false, 3, key(Key::ArrowRight), 3},
        {"a\xC3\xA9", false, 3, key(Key::ArrowLeft), 1},
        {"a\xC3\xA9", false, 1, key(Key::ArrowRight, kCmd), 3},  // no word-wise moves
        {"abc", false, 1, key(Key::ArrowDown), 3},
        {"abc", false, 2, key(Key::ArrowUp), 0},
        {"abc", false, 2, key(Key::PageDown), 2},
        {"ab\ncd\nef", true, 4, key(Key::ArrowUp), 1},
        {"ab\ncd\nef", true, 4, key(Key::ArrowDown), 7},
        {"ab\ncd\nef", true, 1, key(Key::ArrowUp), 0},
        {"ab\ncd\nef", true, 7, key(Key::ArrowDown), 8},
        {"ab\ncd\nef", true, 8, {Event::KeyEvent{Key::ArrowUp, true, true, {}}}, 5},    // repeats count
        {"ab\ncd\nef", true, 4, {Event::KeyEvent{Key::ArrowUp, false, false, {}}}, 4},  // releases do not
    };
    for (const Case& c : cases) {
        Fixture f(c.text);
        if (c.multiline) f.multiline();
        // Each case gets a new fixture, so a column or selection from one row of the table cannot
        // affect the next.
        f.at(c.from, {c.ev});
        EXPECT_EQ(f.state().cursor, c.to) << c.text << " from " << c.from;
    }
}

TEST(TextEditKeys, PageIsTheVisibleBand) {
    std::string lines;
    for (int i = 0; i < 9; ++i) lines += "l" + std::to_string(i) + "\n";  // three bytes a line
    Fixture f(lines);
    f.multiline();
    // Without a frame there is no padding, so row n covers y from 14n to 14n + 14 and the middle
    // of the first row is at 7.
    f.configure = [](TextEdit& e) {
        e.multiline = true;
        e.frame = false;
    };
    Rect clip{{0, 0}, {640, 56}};  // four rows
    std::vector<ScrollAncestor> ancestors;
    // The clip and the ancestor list are captured by reference, so changing them between frames
    // changes the region built for the next frame.
    f.make_region = [&](const Context& ctx) {
        Ui ui = edit_region(ctx);
        ui.set_clip_rect(clip);
        ui.set_scroll_ancestors(ancestors);
        return ui;
    };
    f.at(0, {key(Key::PageDown)});
    EXPECT_EQ(f.state().cursor, 12u);  // y 7 + 56 lies in the fifth row
    f.frame({key(Key::PageUp)});
    // Back by the same 56 points: the middle of the fifth row, 63, becomes 7, which lies in the
    // first row.
    EXPECT_EQ(f.state().cursor, 0u);
    // An area scrolling sideways only does not count; the vertical one does,
    // within the region's clip.
    ancestors = {ScrollAncestor{{{0, 0}, {640, 28}}, Id::make("v"), {0, 0}, false, true},
                 ScrollAncestor{{{0, 0}, {640, 14}}, Id::make("h"), {0, 0}, true, false}};
    f.frame({key(Key::PageDown)});
    // The vertical area shows 28 points, or two rows, so the cursor lands on the third line at
    // byte 6. Counting the sideways area's 14 points would have given 3.
    EXPECT_EQ(f.state().cursor, 6u);
}

TEST(TextEditKeys, Deletion) {
    struct Case {
        const char* text;
        std::uint64_t cursor;
        std::optional<std::uint64_t> anchor;
        Key k;
        const char* after;
        std::uint64_t cursor_after;
    };
    // Without a selection, Backspace removes the character before the cursor and Delete the one
    // after, taking both bytes of é together. With a selection, either key removes just the
    // selected bytes and puts the cursor at the lower end, whichever end it was on. In the last
    // case the anchor equals the cursor, which counts as no selection, so one character goes.
    for (const Case& c : std::vector<Case>{{"abc", 0, {}, Key::Backspace, "abc", 0},
                                           {"abc", 3, {}, Key::Delete, "abc", 3},
                                           {"a\xC3\xA9", 3, {}, Key::Backspace, "a", 1},
                                           {"\xC3\xA9z", 0, {}, Key::Delete, "z", 0},
                                           {"abcd", 1, 3, Key::Backspace, "ad", 1},
                                           {"abcd", 3, 1, Key::Delete, "ad", 1},
                                           {"ab", 1, 1, Key::Backspace, "b", 0}}) {
        Fixture f(c.text);
        f.at(c.cursor, {key(c.k)}, c.anchor);
        EXPECT_EQ(f.text, c.after) << c.text;
        EXPECT_EQ(f.state().cursor, c.cursor_after) << c.text;
        EXPECT_EQ(f.state().anchor, std::nullopt);
    }
}

TEST(TextEditKeys, ClipboardAndReadOnlyBuffer) {
    Fixture f("hello", true);
    // Bytes 1 to 4 are ell. Cutting from a read-only buffer still copies, but the selection stays
    // because nothing was removed.
    FrameOutput out = f.at(4, {{Event::Cut{}}}, 1);
    EXPECT_EQ(out.copied_text, "ell");
    EXPECT_EQ(f.state().anchor, 1u);
    // The shortcut copies again; the deletions, the typed text and the paste are all ignored. Any
    // of them reaching the buffer would fail in ReadOnlyBuffer::replace.
    out = f.frame({key(Key::X, kCmd), key(Key::Backspace), text_event("z"), {Event::Paste{"p"}}, key(Key::Delete)});
    EXPECT_EQ(out.copied_text, "ell");
    EXPECT_FALSE(f.r.changed);
    EXPECT_EQ(f.state().cursor, 4u);
    // Navigation still works, and no cursor is painted.
    out = f.frame({key(Key::Home)});
    EXPECT_EQ(f.state().cursor, 0u);
    EXPECT_TRUE(shapes_of<Shape::LineSegment>(out).empty());

    Fixture g("hello");
    out = g.at(4, {key(Key::X, kCmd)}, 1);
    EXPECT_EQ(out.copied_text, "ell");
    EXPECT_EQ(g.text, "ho");
    // After a real cut the cursor stands where the removed text began, and no selection remains
    // for the copy in the next frame.
    EXPECT_EQ(g.state().cursor, 1u);
    out = g.frame({{Event::Copy{}}});  // an empty selection copies nothing
    EXPECT_EQ(out.copied_text, "");
}

TEST(TextEditKeys, EnterInsertsALineFeedOnlyInAMultiLineEditor) {
    std::vector<Event> left;
    Fixture f("ab");
    // This runs after the editor in the same pass, so it sees the events that the editor has not
    // taken out of the input.
    f.after = [&](Ui& ui) { ui.ctx().with_input([&](InputState& in) { left = in.events; }); };
    f.at(1, {key(Key::Enter)});
    EXPECT_EQ(f.text, "ab");
    // A single-line editor leaves Enter in the input, where code drawn after it can still react to
    // the key.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].get_if<Event::KeyEvent>()->key, Key::Enter);

    Fixture g("ab");
    g.multiline();
    g.at(1, {key(Key::Enter)});
    EXPECT_EQ(g.text, "a\nb");
    EXPECT_EQ(g.state().cursor, 2u);
}

TEST(TextEditKeys, WhichKeysLeaveTheFrame) {
    // The sequence mixes keys the editor uses with ones it does not. Backspace is sent as a
    // release, so it must be left over although a press of it would be used.
    const std::vector<Event> sent{key(Key::ArrowLeft),  key(Key::Insert), key(Key::PageDown),
                                  key(Key::Home, kCmd), key(Key::Escape), Event::key(Key::Backspace, false),
                                  key(Key::Delete),     key(Key::Enter),  key(Key::PageUp, kShift)};
    // Returns the keys still in the input after the editor has drawn, in their order. Reading each
    // event as a key event is sound because sent holds nothing else.
    auto remaining = [&](bool multiline, bool focused) {
        std::vector<Key> keys;
        Fixture f("text");
        if (multiline) f.multiline();
        f.after = [&](Ui& ui) {
            ui.ctx().with_input([&](InputState& in) {
                for (const Event& e : in.events) keys.push_back(e.get_if<Event::KeyEvent>()->key);
            });
        };
        if (focused) f.focus();
        f.frame(sent);
        return keys;
    };
    // The single-line editor takes ArrowLeft, Home and Delete. The page keys stay because it has
    // no use for them.
    EXPECT_EQ(remaining(false, true),
              (std::vector<Key>{Key::Insert, Key::PageDown, Key::Escape, Key::Backspace, Key::Enter, Key::PageUp}));
    // The multi-line editor takes the page keys as well, with or without Shift. Enter stays in the
    // input here too.
    EXPECT_EQ(remaining(true, true), (std::vector<Key>{Key::Insert, Key::Escape, Key::Backspace, Key::Enter}));
    // Without focus the editor takes nothing, so all nine events are left.
    EXPECT_EQ(remaining(false, false).size(), sent.size());
}

TEST(TextEditKeys, FocusedEditorIsRecordedForTheFrame) {
    Fixture f("x");
    bool focused_editor = false;
    // Read within the pass, after the editor, since the editor makes the record while it is being
    // drawn.
    f.after = [&](Ui& ui) { focused_editor = ui.ctx().text_edit_focused(); };
    f.frame();
    EXPECT_FALSE(focused_editor);
    f.focus();
    f.frame();
    EXPECT_TRUE(focused_editor);
}

TEST(TextEditComposition, RangesKeysAndCommit) {
    Fixture f("ab");
    // The range arrives reversed and reaches past the three characters of the composition. It is
    // put in order and cut to the length, so 5 and 2 become 2 and 3.
    f.at(1, {preedit("xyz", std::pair<std::uint64_t, std::uint64_t>{5, 2})});
    ASSERT_TRUE(f.state().preedit);
    EXPECT_EQ(f.state().preedit->range, (std::pair<std::uint64_t, std::uint64_t>{2, 3}));
    EXPECT_EQ(f.text, "ab");  // a composition leaves the text alone
    // Keys are ignored while composing; typed text is not.
    f.frame({key(Key::Backspace), key(Key::ArrowLeft), key(Key::A, kCmd)});
    EXPECT_EQ(f.text, "ab");
    EXPECT_EQ(f.state().cursor, 1u);
    EXPECT_EQ(f.state().anchor, std::nullopt);
    // The committed character is three bytes long. Inserted at 1, it moves the cursor to 4 and
    // ends the composition.
    f.frame({{Event::Ime{ImeEvent{ImeEvent::Kind::Commit, "\xE6\x97\xA5", std::nullopt}}}});
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    EXPECT_EQ(f.text,
              "a\xE6\x97\xA5"
              "b");
    EXPECT_EQ(f.state().cursor, 4u);
    EXPECT_FALSE(f.state().preedit);
    // An empty preedit clears; Enabled and Disabled clear.
    f.frame({preedit("k")});
    EXPECT_TRUE(f.state().preedit);
    f.frame({preedit("")});
    EXPECT_FALSE(f.state().preedit);
    // Both events arrive in one frame and are handled in order, so the composition that was just
    // started is gone at the end.
    f.frame({preedit("k"), {Event::Ime{ImeEvent{ImeEvent::Kind::Disabled, "", std::nullopt}}}});
    EXPECT_FALSE(f.state().preedit);
}

TEST(TextEditComposition, DroppedWithoutFocusOrOnAPress) {
    Fixture f("ab");
    f.at(2, {preedit("k")});
    ASSERT_TRUE(f.state().preedit);
    // The composition ends when the editor is next drawn without focus; the text is not changed by
    // it.
    f.h.ctx.set_focus(std::nullopt);
    f.frame();
    EXPECT_FALSE(f.state().preedit);
    f.at(2, {preedit("k")});
    // x = 7 is one point into the text, nearest to the boundary at 0, so the press also moves the
    // cursor there.
    f.frame({testing::press({7, 10})});
    EXPECT_FALSE(f.state().preedit);
    EXPECT_EQ(f.state().cursor, 0u);
    Fixture g("ab", true);
    // A read-only buffer could never take the committed text, so no composition is started even
    // with focus.
    g.at(2, {preedit("k")});
    EXPECT_FALSE(g.state().preedit);
}

TEST(TextEditAccessibility, SelectionAndValueRequestsNeedNoFocus) {
    Fixture f("ab\ncd");
    f.multiline();
    // Each line of the text has its own node, whose id is made from the editor's id and the line's
    // index.
    const Id second = Id::with_number_text_number(kEditor, "text-run", 1);
    // The selection is given as an anchor and a focus, each a node and a character offset. The
    // editor's own id names no line, which gives the unknown-node case for the anchor. The focus
    // asks for offset 10 in cd, which ends at 3 + 2 = 5.
    AccessibilityRequest sel{kEditor, action::kSetTextSelection, TextSelectionData{kEditor, 1, second, 10}};
    f.frame({{Event::AccessibilityAction{sel}}});
    EXPECT_EQ(f.state().anchor, 1u);  // an unknown node counts from the text's start
    EXPECT_EQ(f.state().cursor, 5u);  // clamped to its run
    AccessibilityRequest value{kEditor, action::kSetValue, std::string("new")};
    // Setting the value replaces the whole text, puts the cursor at the new end and drops the
    // selection made above.
    f.frame({{Event::AccessibilityAction{value}}});
    EXPECT_EQ(f.text, "new");
    EXPECT_TRUE(f.r.changed);
    EXPECT_EQ(f.state().cursor, 3u);
    EXPECT_EQ(f.state().anchor, std::nullopt);
    // A read-only buffer takes the selection, not the value; a disabled editor neither.
    Fixture g("abc", true);
    // Both requests come in one frame, so this also checks that refusing the first does not stop
    // the second.
    g.frame({{Event::AccessibilityAction{{kEditor, action::kSetValue, std::string("x")}}},
             {Event::AccessibilityAction{
                 {kEditor, action::kSetTextSelection, TextSelectionData{kEditor, 0, kEditor, 2}}}}});
    EXPECT_EQ(g.text, "abc");
    EXPECT_EQ(g.state().cursor, 2u);
    Fixture d("abc");
    d.make_region = [](const Context& ctx) { return edit_region(ctx, {{0, 0}, {640, 480}}, true); };
    d.frame({{Event::AccessibilityAction{value}}});
    EXPECT_EQ(d.text, "abc");
}

// Painting ------------------------------------------------------------------

TEST(TextEditPaint, NoScrollWhenTheTextFits) {
    Fixture f("abc");
    // A leftover offset of 50 is stored first. The text takes 25.2 points of the 268 inside the
    // padding, so the offset must return to 0 or the text would be hidden for no reason.
    TextEditState s;
    s.scroll_x = 50;
    s.cursor = 3;
    s.has_cursor = true;
    f.store(s);
    f.focus();
    const FrameOutput out = f.frame();
    EXPECT_EQ(f.state().scroll_x, 0.0f);
    EXPECT_EQ(shapes_of<Shape::Text>(out).at(0)->pos, (Pos2{6, 4}));
}

TEST(TextEditPaint, ScrollKeepsTheCursorInsideTheRightEdgeAndScrollsBack) {
    Fixture f("abcdefghijklmnopqrst");  // 168 points in an inner width of 88
    f.configure = [](TextEdit& e) { e.desired_width = 100.0f; };
    FrameOutput out = f.at(20, {});
    // The cursor at the end is kept 2 points inside the right edge: 168 - 88 + 2 = 82.
    const float offset = 20 * kAdvance - 88 + 2;
    EXPECT_FLOAT_EQ(f.state().scroll_x, offset);
    EXPECT_FLOAT_EQ(shapes_of<Shape::Text>(out).at(0)->pos.x, 6 - offset);
    const auto cursor = shapes_of<Shape::LineSegment>(out).at(0);
    EXPECT_FLOAT_EQ(cursor->points[0].x, 94 - 2);  // inner right edge minus 2
    EXPECT_EQ(cursor->points[1].y - cursor->points[0].y, 14);
    // Text that is scrolled out on either side is cut off at the inner rectangle, so it does not
    // cover the padding or the frame.
    EXPECT_EQ(out.shapes.back().clip_rect, (Rect{{6, 4}, {94, 18}}));
    f.frame({key(Key::ArrowLeft)});  // inside the view: unchanged
    // The cursor is now at 159.6 - 82 = 77.6 within a view of 88, so there is no need to scroll.
    EXPECT_FLOAT_EQ(f.state().scroll_x, offset);
    out = f.frame({key(Key::Home)});
    // The cursor at 0 lies left of the view, which moves back just far enough to show it.
    EXPECT_EQ(f.state().scroll_x, 0.0f);
    EXPECT_EQ(shapes_of<Shape::Text>(out).at(0)->pos.x, 6);
}

TEST(TextEditPaint, HintIsDimmedAndTheCursorSitsAtTheLeftEdge) {
    auto style = std::make_shared<Style>();
    style->text_colour_override = Color32::from_rgba(10, 20, 30, 200);
    Fixture f;
    f.h.ctx.set_style(style);
    f.configure = [](TextEdit& e) { e.hint_text = "Name"; };
    f.focus();
    const FrameOutput out = f.frame();
    const auto texts = shapes_of<Shape::Text>(out);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->galley->text(), "Name");
    // Only alpha is scaled; the three colour values stay as they are. The cursor below uses the
    // undimmed colour.
    EXPECT_EQ(texts[0]->color, Color32::from_rgba(10, 20, 30, 130));  // 200 × 0.65
    EXPECT_EQ(texts[0]->pos, (Pos2{6, 4}));
    const auto lines = shapes_of<Shape::LineSegment>(out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->points[0], (Pos2{6, 4}));
    EXPECT_EQ(lines[0]->stroke, (Stroke{1.0f, Color32::from_rgba(10, 20, 30, 200)}));
}

TEST(TextEditPaint, SelectionHighlightAndItsReplacementByAComposition) {
    auto style = std::make_shared<Style>();
    style->selection_fill = Color32::from_rgba(1, 2, 3, 100);
    // The frame is filled with a rectangle too. Giving it a colour of its own for both states
    // keeps it out of the lists that fills collects for the selection colours.
    style->inactive.bg_fill = style->hovered.bg_fill = Color32::from_rgb(9, 9, 9);
    Fixture f("abc");
    f.h.ctx.set_style(style);
    FrameOutput out = f.at(3, {}, 1);
    auto fills = [&](const FrameOutput& o, Color32 c) {
        std::vector<Rect> v;
        for (const auto* r : shapes_of<Shape::Rect>(o)) {
            if (r->fill == c) v.push_back(r->rect);
        }
        return v;
    };
    // The selection covers the second and third characters, so it runs from 1 to 3 advances after
    // the padding, one row high.
    expect_rects(fills(out, style->selection_fill), {{{6 + kAdvance, 4}, {6 + 3 * kAdvance, 18}}});
    auto text = shapes_of<Shape::Text>(out).at(0);
    ASSERT_TRUE(text->highlight);
    EXPECT_EQ(text->highlight->start, 1u);
    EXPECT_EQ(text->highlight->end, 3u);
    // The selected characters are painted in the selection's own colour, through a range on the
    // text shape.
    EXPECT_EQ(text->highlight->color, style->selection_stroke.color);

    // The composition is shown in place of the selected bc, giving axyz. Its range 1..2 names y,
    // which is the third character on screen because a comes before it.
    out = f.frame({preedit("xyz", std::pair<std::uint64_t, std::uint64_t>{1, 2})});
    EXPECT_TRUE(fills(out, style->selection_fill).empty());
    text = shapes_of<Shape::Text>(out).at(0);
    EXPECT_EQ(text->galley->text(), "axyz");
    EXPECT_FALSE(text->highlight);
    // The target characters get the faint fill; underlines of 1 and 2 points.
    expect_rects(fills(out, Color32::from_rgba(1, 2, 3, 35)), {{{6 + 2 * kAdvance, 4}, {6 + 3 * kAdvance, 18}}});
    std::vector<float> widths;
    for (const auto* l : shapes_of<Shape::LineSegment>(out)) widths.push_back(l->stroke.width);
    EXPECT_EQ(widths, (std::vector<float>{1.0f, 2.0f, 1.0f}));  // the cursor last
    // The cursor sits after the target range's end.
    EXPECT_FLOAT_EQ(shapes_of<Shape::LineSegment>(out).back()->points[0].x, 6 + 3 * kAdvance);
}

TEST(TextEditPaint, FrameVisualsByState) {
    auto style = std::make_shared<Style>();
    style->noninteractive.bg_fill = Color32::from_rgb(1, 1, 1);
    style->inactive.bg_fill = Color32::from_rgb(2, 2, 2);
    style->hovered.bg_fill = Color32::from_rgb(3, 3, 3);
    style->active.bg_fill = Color32::from_rgb(4, 4, 4);
    // Each call uses a new fixture, whose first frame has the pointer well outside the editor. The
    // second frame then applies the events or focus under test. The frame is the first rectangle
    // painted, so its fill tells which visuals were used.
    auto frame_fill = [&](bool disabled, std::vector<Event> events, bool focus) {
        Fixture f("abc");
        f.h.ctx.set_style(style);
        f.make_region = [disabled](const Context& ctx) { return edit_region(ctx, {{0, 0}, {640, 480}}, disabled); };
        f.frame({testing::move_to({300, 300})});
        if (focus) f.focus();
        const FrameOutput out = f.frame(std::move(events));
        return shapes_of<Shape::Rect>(out).at(0)->fill;
    };
    // Disabled wins over the pointer being on the editor.
    EXPECT_EQ(frame_fill(true, {testing::move_to({10, 10})}, false), style->noninteractive.bg_fill);
    EXPECT_EQ(frame_fill(false, {}, false), style->inactive.bg_fill);
    EXPECT_EQ(frame_fill(false, {testing::move_to({10, 10})}, false), style->hovered.bg_fill);
    // Focus alone gives the hovered look, with the pointer still far away.
    EXPECT_EQ(frame_fill(false, {}, true), style->hovered.bg_fill);
    EXPECT_EQ(frame_fill(false, {testing::move_to({10, 10}), testing::press({10, 10})}, false), style->active.bg_fill);
}

TEST(TextEditPaint, MultiLineAsksItsScrollAreaToShowTheCursor) {
    Fixture f("ab\ncd");
    f.multiline();
    const ScrollAncestor area{{{0, 0}, {640, 100}}, Id::make("area"), {0, 0}, false, true};
    f.make_region = [&](const Context& ctx) {
        Ui ui = edit_region(ctx);
        ui.set_scroll_ancestors({area});
        return ui;
    };
    auto request = [&] {
        std::optional<ScrollRequest> r;
        f.h.ctx.with_typed_values([&](TypedValues& v) { r = v.get_value<ScrollRequest>(scroll_request_key(area.id)); });
        return r;
    };
    // Placing the cursor through the stored state does not count as a move. If it did, the area
    // would be pulled back to the cursor on every frame and could not be scrolled away by hand.
    f.at(5, {});
    EXPECT_FALSE(request());  // nothing moved
    // Up goes from the end of cd to the end of ab. The request is for the cursor's own box there:
    // two advances in, 1 point wide and one row high.
    f.frame({key(Key::ArrowUp)});
    ASSERT_TRUE(request());
    expect_rects({request()->rect}, {{{6 + 2 * kAdvance, 4}, {6 + 2 * kAdvance + 1, 18}}});
}

// Runs and mappings ---------------------------------------------------------

void expect_bounds_near(const AccessBounds& a, const AccessBounds& b) {
    EXPECT_NEAR(a.left, b.left, 1e-4);
    EXPECT_NEAR(a.top, b.top, 1e-4);
    EXPECT_NEAR(a.right, b.right, 1e-4);
    EXPECT_NEAR(a.bottom, b.bottom, 1e-4);
}

TEST(TextRuns, LinesWithAndWithoutAFinalLineFeed) {
    // Reduces each run to its start byte and text, so that whole results can be compared at once.
    auto runs = [](std::string_view t) {
        std::vector<std::pair<std::uint64_t, std::string>> out;
        for (const TextRun& r : text_runs(t, kEditor)) out.emplace_back(r.byte_start, r.text);
        return out;
    };
    using V = std::vector<std::pair<std::uint64_t, std::string>>;
    // A line feed belongs to the run it ends. A text that ends in one gets a further empty run,
    // and an empty text has one empty run, so a cursor always has a run to be in.
    EXPECT_EQ(runs("ab\ncd"), (V{{0, "ab\n"}, {3, "cd"}}));
    EXPECT_EQ(runs("ab\n"), (V{{0, "ab\n"}, {3, ""}}));
    EXPECT_EQ(runs(""), (V{{0, ""}}));
    EXPECT_EQ(runs("\n\n"), (V{{0, "\n"}, {1, "\n"}, {2, ""}}));
    EXPECT_EQ(text_runs("x\ny", kEditor)[1].node, Id::with_number_text_number(kEditor, "text-run", 1));
}

TEST(TextRuns, MappingsAtAndPastTheirEnds) {
    const std::string t = "ab\ncd";
    const Id first = Id::with_number_text_number(kEditor, "text-run", 0);
    const Id second = Id::with_number_text_number(kEditor, "text-run", 1);
    // A position is a run's node and a count of characters within it. Byte 5 is 5 - 3 = 2
    // characters into the second run, and a byte past the end gives the same answer.
    EXPECT_EQ(byte_to_text_position(t, kEditor, 5), (std::pair{second, std::uint64_t{2}}));
    EXPECT_EQ(byte_to_text_position(t, kEditor, 99), (std::pair{second, std::uint64_t{2}}));
    // Byte 2 is just before the line feed and still in the first run; byte 3, just after it, is
    // the start of the second.
    EXPECT_EQ(byte_to_text_position(t, kEditor, 2), (std::pair{first, std::uint64_t{2}}));
    EXPECT_EQ(byte_to_text_position(t, kEditor, 3), (std::pair{second, std::uint64_t{0}}));
    // Three bytes but two characters come before the line feed, so the offset is 2.
    EXPECT_EQ(byte_to_text_position("a\xC3\xA9\n", kEditor, 3), (std::pair{first, std::uint64_t{2}}));
    EXPECT_EQ(byte_to_text_position("", kEditor, 0), (std::pair{first, std::uint64_t{0}}));
    // A node that is no run of this text is taken as the start of the whole text, and the offset
    // is then limited to its length.
    EXPECT_EQ(text_position_to_byte(t, kEditor, Id::make("unknown"), 2), 2u);
    EXPECT_EQ(text_position_to_byte(t, kEditor, Id::make("unknown"), 99), 5u);
    EXPECT_EQ(text_position_to_byte(t, kEditor, second, 10), 5u);
    EXPECT_EQ(text_position_to_byte(t, kEditor, first, 10), 3u);  // the run ends after its line feed
    EXPECT_EQ(text_position_to_byte("\xC3\xA9\xC3\xA9", kEditor, first, 1), 2u);
    // The second character ends after 1 + 2 bytes; an index beyond the text gives its length.
    EXPECT_EQ(char_index_to_byte("a\xC3\xA9z", 2), 3u);
    EXPECT_EQ(char_index_to_byte("abc", 9), 3u);
}

TEST(TextRuns, EditorNodeAndRunNodes) {
    Fixture f("a\xC3\xA9\ncd");
    // The tree read below is optional in the frame's output, so accessibility is switched on
    // before the frame runs.
    f.h.ctx.set_accessibility_active(true);
    f.configure = [](TextEdit& e) {
        e.multiline = true;
        e.hint_text = "Notes";
    };
    // The first line takes four bytes, so the cursor at 5 is one character into the second run.
    // The anchor at 1 is one character into the first.
    const FrameOutput out = f.at(5, {}, 1);
    const TreeUpdate& tree = *out.accessibility_update;
    const AccessNode* editor = tree.find(kEditor);
    ASSERT_NE(editor, nullptr);
    const Id first = Id::with_number_text_number(kEditor, "text-run", 0);
    const Id second = Id::with_number_text_number(kEditor, "text-run", 1);
    EXPECT_EQ(editor->role, Role::MultilineTextField);
    // The hint serves as the node's label even though the field has text and the hint is not being
    // shown.
    EXPECT_EQ(editor->label, "Notes");
    EXPECT_EQ(editor->value, "a\xC3\xA9\ncd");
    EXPECT_EQ(editor->children, (std::vector<Id>{first, second}));
    EXPECT_EQ(editor->text_selection, (TextSelection{{first, 1}, {second, 1}}));
    EXPECT_TRUE(editor->supports(AccessAction::SetValue));
    EXPECT_FALSE(editor->read_only);
    const AccessNode* run = tree.find(first);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->role, Role::TextRun);
    EXPECT_EQ(run->value, "a\xC3\xA9\n");
    // These are bytes for each character, including the line feed, and add up to the length of the
    // run's value.
    EXPECT_EQ(run->character_lengths, (std::vector<std::uint8_t>{1, 2, 1}));
    EXPECT_EQ(run->text_direction, kTextDirectionLeftToRight);
    // Two glyphs and the narrow box of the selected line feed (a quarter row).
    expect_bounds_near(*run->bounds, {6, 4, 6 + 2 * kAdvance + 3.5, 18});
    // The second run starts one row lower, at 4 + 14 = 18, and has no line feed to widen it.
    expect_bounds_near(*tree.find(second)->bounds, {6, 18, 6 + 2 * kAdvance, 32});
}

TEST(TextRuns, EmptyRunBoundsAndAReadOnlyBuffer) {
    Fixture f("ab\n", true);
    f.h.ctx.set_accessibility_active(true);
    f.multiline();
    // Byte 3 is after the final line feed, so the selection's focus falls in the empty last run.
    const FrameOutput out = f.at(3, {}, 0);
    const TreeUpdate& tree = *out.accessibility_update;
    const Id second = Id::with_number_text_number(kEditor, "text-run", 1);
    const AccessNode* editor = tree.find(kEditor);
    EXPECT_TRUE(editor->read_only);
    EXPECT_FALSE(editor->supports(AccessAction::SetValue));
    EXPECT_EQ(editor->text_selection->focus, (TextPosition{second, 0}));
    EXPECT_EQ(editor->children.size(), 2u);
    // An empty run still has a place: no width, at the left padding, and the full height of its
    // row.
    EXPECT_EQ(tree.find(second)->bounds, (AccessBounds{6, 18, 6, 32}));
    EXPECT_EQ(tree.find(second)->value, "");
}

TEST(TextEditOutput, TextChangedEventCarriesBothTexts) {
    Fixture f("ab");
    f.h.ctx.set_accessibility_active(true);
    const FrameOutput out = f.at(2, {text_event("c")});
    std::vector<OutputEvent> changes;
    for (const OutputEvent& e : out.events) {
        if (e.kind == OutputEvent::Kind::TextChanged) changes.push_back(e);
    }
    // One edit must be reported once, with the text from before the frame and the text after it.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].info.previous_text, "ab");
    EXPECT_EQ(changes[0].info.current_text, "abc");
}

// Password mode -------------------------------------------------------------

TEST(TextEditPassword, BulletsNoTextInTheTreeOrEventsAndNothingCopied) {
    // The literal is split because the c that follows is a hexadecimal digit and would be read
    // into the escape. The text has six characters in seven bytes.
    Fixture f(
        "s\xC3\xA9"
        "cret");
    f.h.ctx.set_accessibility_active(true);
    f.configure = [](TextEdit& e) { e.password = true; };
    // Everything is selected first, so the empty clipboard text shows that both the shortcut and
    // the copy event are refused, not that there was nothing to copy.
    FrameOutput out = f.at(6, {key(Key::A, kCmd), key(Key::C, kCmd), {Event::Copy{}}});
    EXPECT_EQ(out.copied_text, "");
    // One bullet stands for each character, so é counts once and the seven bytes show as six
    // bullets.
    EXPECT_EQ(shapes_of<Shape::Text>(out).at(0)->galley->text(), "\u2022\u2022\u2022\u2022\u2022\u2022");
    const TreeUpdate& tree = *out.accessibility_update;
    const AccessNode* node = tree.find(kEditor);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, Role::PasswordInput);
    // The node keeps its role but gives away neither the text nor the selection. The run nodes are
    // left out as well, since their values would hold the text line by line.
    EXPECT_FALSE(node->value);
    EXPECT_TRUE(node->children.empty());
    EXPECT_FALSE(node->text_selection);
    EXPECT_EQ(tree.find(Id::with_number_text_number(kEditor, "text-run", 0)), nullptr);

    // Editing still works; the events carry no text, the composition shows as bullets.
    out = f.frame({key(Key::X, kCmd), text_event("ab"), preedit("xy")});
    EXPECT_EQ(out.copied_text, "");
    // The cut removed the selected text although it copied nothing, so only the newly typed
    // letters remain.
    EXPECT_EQ(f.text, "ab");
    EXPECT_TRUE(f.r.changed);
    // Two bullets stand for the typed letters and two for the composition, which is not part of
    // the text yet.
    EXPECT_EQ(shapes_of<Shape::Text>(out).at(0)->galley->text(), "\u2022\u2022\u2022\u2022");
    for (const OutputEvent& e : out.events) {
        EXPECT_FALSE(e.info.current_text);
        EXPECT_FALSE(e.info.previous_text);
    }
    // The cursor follows the characters, not the bytes of the bullets.
    EXPECT_FLOAT_EQ(shapes_of<Shape::LineSegment>(out).back()->points[0].x, 6 + 4 * kAdvance);
}

}  // namespace
}  // namespace kx::ui
