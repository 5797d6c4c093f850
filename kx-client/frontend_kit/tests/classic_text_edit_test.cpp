// The classic text field: its caption before the field, the character
// limit, a disabled field that shows its text and edits nothing, and the
// node the screen reader reads, named by the caption.
#include "kx/client/frontend_kit/classic_text_edit.hpp"

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {
namespace {

const ui::Id kField = ui::Id::from_text("original-test-field");

struct FieldRig {
    ui::Context ctx;
    ui::Response last;
    ui::FrameOutput out;
    std::string text;
    FieldRig() { ctx.set_accessibility_active(true); }
    void frame(std::uint64_t limit, bool enabled, std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {400, 200}};
        raw.events = std::move(events);
        out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            last = original_text_edit(u, "Catalogue filename", "original-test-field", text, limit, 180.0f, enabled);
        });
    }
    // Focuses the field, then types `typed` in one frame.
    void type(std::string typed, std::uint64_t limit, bool enabled) {
        frame(limit, enabled);
        ctx.set_focus(kField);
        frame(limit, enabled, {ui::Event{ui::Event::Text{std::move(typed)}}});
    }
    const ui::AccessNode* node(ui::Id id) const {
        if (!out.accessibility_update) return nullptr;
        for (const auto& [nid, n] : out.accessibility_update->nodes)
            if (nid == id) return &n;
        return nullptr;
    }
    const ui::AccessNode* node_with_value(std::string_view value) const {
        if (!out.accessibility_update) return nullptr;
        for (const auto& [nid, n] : out.accessibility_update->nodes)
            if (n.value == value && n.role != ui::Role::TextRun && nid != kField) return &n;
        return nullptr;
    }
};

TEST(ClassicTextEdit, TypingKeepsTheCharacterLimitAndNamesTheFieldByItsCaption) {
    FieldRig r;
    r.type("abcdef", 4, true);
    EXPECT_EQ(r.text, "abcd");
    EXPECT_TRUE(r.last.changed);
    EXPECT_EQ(r.last.id, kField);
    const ui::AccessNode* field = r.node(kField);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role, ui::Role::TextField);
    EXPECT_EQ(field->label, "Catalogue filename");
    EXPECT_EQ(field->value, "abcd");
    EXPECT_FALSE(field->disabled);
    // The caption is a label of its own, laid out before the field.
    const ui::AccessNode* caption = r.node_with_value("Catalogue filename");
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(caption->bounds && field->bounds);
    EXPECT_LE(caption->bounds->bottom, field->bounds->top + 0.5);
    // A later frame without typing reports no change.
    r.frame(4, true);
    EXPECT_FALSE(r.last.changed);
}

TEST(ClassicTextEdit, ADisabledFieldShowsItsTextAndEditsNothing) {
    FieldRig r;
    r.text = "bank.kxlib";
    r.type("zz", 100, false);
    EXPECT_EQ(r.text, "bank.kxlib");
    EXPECT_FALSE(r.last.changed);
    const ui::AccessNode* field = r.node(kField);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->disabled);
    EXPECT_EQ(field->value, "bank.kxlib");
    // The region's own enabled state is back after the field.
    bool after = false;
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {400, 200}};
    (void)r.ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
        (void)original_text_edit(u, "Catalogue filename", "original-test-field", r.text, 100, 180.0f, false);
        after = u.enabled();
    });
    EXPECT_TRUE(after);
}

}  // namespace
}  // namespace kx::client::frontend
