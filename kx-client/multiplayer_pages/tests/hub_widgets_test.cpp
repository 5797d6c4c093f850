// The hub's shared widgets: the field at a rectangle (its limit, disabled,
// masked, two fields apart) and the hint gate's rule over a status message.
#include "kx/client/multiplayer_pages/hub_widgets.hpp"

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::multiplayer_pages {
namespace {

// Lays out two labelled text fields in a bare UI context, and the tests check them by typing and
// by reading the accessibility tree. Each frame writes edits back to `first` and `second` and
// keeps both responses, whose ids lead to the editors' nodes through node(). A field has to be
// clicked before type() reaches it, and a frame has to run before node() or the responses are
// used. The hint gate is a plain function, so its test needs no rig.
struct FieldRig {
    ui::Context ctx;
    std::string first, second;
    bool enabled = true;
    bool masked = false;
    ui::FrameOutput out;
    ui::Response a, b;
    double time = 1.0;
    FieldRig() { ctx.set_accessibility_active(true); }
    void frame(std::vector<ui::Event> events = {}) {
        time += 0.05;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {400, 200}};
        raw.events = std::move(events);
        out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            // Only this field follows `enabled` and `masked`. Its limit is 99 and the other's is
            // 8, so text typed into the second must stay short.
            a = labelled_text_field(u, at({0, 0}, 20, 20, 150, 22), "field-a", "First field", first, enabled, 99,
                                    masked);
            b = labelled_text_field(u, at({0, 0}, 20, 60, 150, 22), "field-b", "Second field", second, true, 8, false);
        });
    }
    // The first field spans y 20 to 42 and the second 60 to 82, so the tests click at y 31 and 71,
    // the middle of each. The idle frame afterwards leaves `out` and the responses showing the
    // state after the click.
    void click(ui::Pos2 p) {
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
               ui::Event::button(p, ui::PointerButton::Primary, false)});
        frame();
    }
    void type(std::string text) {
        frame({{ui::Event::Text{std::move(text)}}});
        frame();
    }
    const ui::AccessNode* node(ui::Id id) const {
        const auto& nodes = out.accessibility_update->nodes;
        for (const auto& [i, n] : nodes)
            if (i == id) return &n;
        return nullptr;
    }
};

// Starting at 98 characters, typing "bc" leaves room for one: the text is cut to fit and "b" is
// kept, rather than the whole input being refused.
TEST(LabelledTextField, KeepsTheLimitAndNamesTheFieldByItsLabel) {
    FieldRig r;
    r.first = std::string(98, 'a');
    r.frame();
    r.click({60, 31});
    // The click at x 60 lands inside the long text, so the caret has to be sent to its end before
    // typing.
    r.frame({ui::Event::key(ui::Key::End, true), ui::Event::key(ui::Key::End, false)});
    r.type("bc");
    EXPECT_EQ(r.first, std::string(98, 'a') + "b");
    // The label is not drawn but names the editor.
    const ui::AccessNode* editor = r.node(r.a.id);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->labelled_by.size(), 1u);
    const ui::AccessNode* label = r.node(editor->labelled_by[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->value, "First field");
}

// Uses the same click and typing that change an enabled field, so the unchanged text is down to
// `enabled` alone.
TEST(LabelledTextField, DisabledShowsTheTextAndTakesNoInput) {
    FieldRig r;
    r.first = "kept";
    r.enabled = false;
    r.frame();
    r.click({60, 31});
    r.type("xyz");
    EXPECT_EQ(r.first, "kept");
    EXPECT_TRUE(r.node(r.a.id)->disabled);
}

TEST(LabelledTextField, MaskedFieldKeepsTheTypedTextOutOfTheTree) {
    FieldRig r;
    r.masked = true;
    r.frame();
    r.click({60, 31});
    r.type("secret");
    EXPECT_EQ(r.first, "secret");
    // Looks through every node, not just the editor, since the text could also leak through
    // another node's value or label.
    for (const auto& [id, n] : r.out.accessibility_update->nodes) {
        EXPECT_NE(n.value.value_or(""), "secret");
        EXPECT_NE(n.label.value_or(""), "secret");
    }
}

TEST(LabelledTextField, TwoFieldsKeepTheirOwnText) {
    FieldRig r;
    r.frame();
    r.click({60, 31});
    r.type("one");
    // The second click must move the focus, or "two" would be added to the first field.
    r.click({60, 71});
    r.type("two");
    EXPECT_EQ(r.first, "one");
    EXPECT_EQ(r.second, "two");
    EXPECT_NE(r.a.id, r.b.id);
}

// Each case passes an earlier anchor and the present input through next_hint_gate once. A movement
// flag means that the hint may show over the message again.
TEST(HintGate, FollowsTheMessageThePointerAndTheFocus) {
    const ui::Id focus_a = ui::Id::from_text("a");
    const ui::Id focus_b = ui::Id::from_text("b");
    const MessageAnchor anchored{"Saved.", ui::Pos2{100, 100}, focus_a};
    struct Case {
        const char* what;
        std::optional<MessageAnchor> anchor;
        std::string message;
        std::optional<ui::Pos2> pointer;
        std::optional<ui::Id> focus;
        bool clicked;
        bool pointer_moved, focus_moved;
        bool reanchored;
    };
    // The anchor is at (100, 100), so (103, 104) is 5 points off and counts as moved, while (104,
    // 100) is 4 and does not. A missing pointer or focus counts as a change. A click beats both:
    // 40 points away and with another focus, it still clears the flags and takes a new anchor.
    const std::vector<Case> cases = {
        {"a new message under a resting pointer", anchored, "Other.", ui::Pos2{100, 100}, focus_a, false, false, false,
         true},
        {"moved 4 points", anchored, "Saved.", ui::Pos2{104, 100}, focus_a, false, false, false, false},
        {"moved 5 points", anchored, "Saved.", ui::Pos2{103, 104}, focus_a, false, true, false, false},
        {"pointer gone", anchored, "Saved.", std::nullopt, focus_a, false, true, false, false},
        {"focus moved", anchored, "Saved.", ui::Pos2{100, 100}, focus_b, false, false, true, false},
        {"focus lost", anchored, "Saved.", ui::Pos2{100, 100}, std::nullopt, false, false, true, false},
        {"a click re-anchors", anchored, "Saved.", ui::Pos2{140, 100}, focus_b, true, false, false, true},
        {"an empty message frees the hints", std::nullopt, "", ui::Pos2{1, 1}, std::nullopt, false, true, true, true},
        {"an empty message with a click", std::nullopt, "", ui::Pos2{1, 1}, std::nullopt, true, false, false, true},
    };
    for (const Case& c : cases) {
        const HintGate g = next_hint_gate(c.anchor, c.message, c.pointer, c.focus, c.clicked);
        EXPECT_EQ(g.pointer_moved, c.pointer_moved) << c.what;
        EXPECT_EQ(g.focus_moved, c.focus_moved) << c.what;
        EXPECT_EQ(g.anchor.message, c.message) << c.what;
        if (c.reanchored) {
            EXPECT_EQ(g.anchor.pointer, c.pointer) << c.what;
            EXPECT_EQ(g.anchor.focus, c.focus) << c.what;
        } else {
            // Without a re-anchor the old place is kept exactly, so a row of small moves still
            // adds up to the distance that frees the hint.
            EXPECT_EQ(g.anchor, anchored) << c.what;
        }
    }
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
