// Caption buttons and frontend labels of the original look, and the modern
// menu's choice field, value note, marked row and delete confirmation.
#include "kx/client/frontend_kit/frontend_widgets.hpp"

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/menu_kit/menu_dialog_widgets.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/style.hpp"

#include "menu_rig.hpp"

namespace kx::client::frontend {
namespace {

using namespace kx::client::menu;

using menu::testing::click_at;
using menu::testing::MenuRig;
using menu::testing::page_region;
using menu::testing::shapes_of;
using menu::testing::texts_of;

const ui::Rect kButton{{10, 10}, {90, 34}};

struct CaptionRig {
    ui::testing::FrameHarness h;
    ui::Response r;
    ui::FrameOutput out;
    CaptionRig() { h.ctx.set_accessibility_active(true); }
    ui::FrameOutput& frame(frontend_ui::CaptionButtonSpec spec, std::vector<ui::Event> events = {},
                           std::string_view key = "ok") {
        out = h.run(std::move(events), [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            r = frontend_ui::caption_button(ui, ui::Id::from_text(key), spec);
        });
        return out;
    }
    const ui::AccessNode* node() const { return out.accessibility_update->find(r.id); }
};

frontend_ui::CaptionButtonSpec spec(bool enabled = true, std::uint8_t state = frontend_ui::kPushButton) {
    return {ui::FontId::proportional(10), enabled, kButton, false, state, "OK", false};
}

TEST(CaptionButton, DisabledIsEmbossedAndDescribedByItsCaption) {
    CaptionRig rig;
    rig.frame(spec(false), {ui::testing::move_to({20, 20}), ui::testing::press({20, 20})});
    EXPECT_FALSE(rig.r.interactive);
    EXPECT_FALSE(rig.h.ctx.has_focus(rig.r.id));
    const auto t = texts_of(rig.out);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].color, (ui::Color32{255, 255, 255, 255}));
    EXPECT_EQ(t[1].color, (ui::Color32{166, 166, 166, 255}));
    EXPECT_EQ(t[0].pos.x, t[1].pos.x + 1);
    ASSERT_NE(rig.node(), nullptr);
    EXPECT_TRUE(rig.node()->disabled);
    EXPECT_EQ(rig.node()->description, "OK");
}

TEST(CaptionButton, HeldKeysDrawItPressedAndEnterPressesIt) {
    CaptionRig rig;
    rig.frame(spec());
    const float raised_x = texts_of(rig.out).at(0).pos.x;
    rig.h.ctx.set_focus(rig.r.id);
    rig.frame(spec(), {ui::Event::key(ui::Key::Space, true)});
    EXPECT_EQ(texts_of(rig.out).at(0).pos.x, raised_x + 1);            // the caption moves one point right and down
    EXPECT_EQ(shapes_of<ui::Shape::LineSegment>(rig.out).size(), 0u);  // flat face and outline, no bevel
    EXPECT_EQ(shapes_of<ui::Shape::Rect>(rig.out).at(0)->fill, (ui::Color32{245, 245, 245, 255}));
    rig.frame(spec(), {ui::Event::key(ui::Key::Space, false)});
    EXPECT_EQ(texts_of(rig.out).at(0).pos.x, raised_x);
    rig.frame(spec(), {ui::Event::key(ui::Key::Enter, true)});
    EXPECT_TRUE(rig.r.clicked);
    EXPECT_TRUE(rig.r.has_focus());
}

TEST(CaptionButton, ToggleStateKeysAndClipping) {
    CaptionRig rig;
    rig.frame(spec(true, frontend_ui::kToggleOn));
    EXPECT_EQ(rig.node()->role, ui::Role::Tab);
    EXPECT_EQ(rig.node()->selected, true);
    rig.frame(spec(true, frontend_ui::kPushButton));
    EXPECT_EQ(rig.node()->role, ui::Role::Button);
    EXPECT_FALSE(rig.node()->selected);

    const ui::Id first = rig.r.id;
    rig.frame(spec(), {}, "cancel");
    EXPECT_NE(rig.r.id, first);
    rig.frame(spec(), {}, "ok");
    EXPECT_EQ(rig.r.id, first);

    // A button partly outside its region's clip is painted and hit inside it only.
    ui::FrameOutput out = rig.h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        ui.set_clip_rect({{0, 0}, {50, 480}});
        rig.r = frontend_ui::caption_button(ui, ui::Id::from_text("ok"), spec());
    });
    for (const auto& s : out.shapes) EXPECT_LE(s.clip_rect.max.x, 50) << s.shape.value().index();
    EXPECT_EQ(rig.r.interact_rect.max.x, 50);
}

TEST(FrontendLabel, UsesTheFrontendFontAndRestoresTheOverride) {
    ui::testing::FrameHarness h;
    std::optional<ui::FontId> after_override;
    ui::FontId body;
    float size = 0;
    auto out = h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        auto style = std::make_shared<ui::Style>(ui.style());
        style->override_font = ui::FontId::proportional(11);
        ui.set_style(style);
        frontend_ui::default_font_label(ui, {{0, 0}, {200, 20}}, "Teams");
        after_override = ui.style().override_font;
        body = ui.style().text_styles.at(ui::TextStyle::Kind::Body);
    });
    EXPECT_EQ(after_override, ui::FontId::proportional(11));
    EXPECT_EQ(body, ui::FontId::proportional(11));
    size = texts_of(out).at(0).size;
    EXPECT_EQ(size, 11);
    EXPECT_EQ(texts_of(out).at(0).color, ui::Color32::kBlack);

    h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        sized_label(ui, {{0, 0}, {200, 20}}, "Teams");
        after_override = ui.style().override_font;
        body = ui.style().text_styles.at(ui::TextStyle::Kind::Body);
    });
    EXPECT_FALSE(after_override);
    EXPECT_EQ(body, frontend_ui::system_font().font);
}

TEST(MenuFields, ChoiceFieldAndMarkedRowSizesAndCues) {
    struct Case {
        float scale;
        std::string value;
        float size;
    };
    // Room from 0.7s to 2.3s short of the right edge of a 200-point field.
    for (const Case& c :
         {Case{10, "Hills", 9.5f}, Case{8, std::string(80, 'x'), 7.6f}, Case{10, std::string(40, 'x'), 7.5f}}) {
        MenuRig rig;
        rig.u = c.scale;
        const auto t = texts_of(rig.run([&](MenuFrame& f) {
            menu_choice_field(f, ui::Id::make("f"), {{0, 0}, {200, 30}}, "Map", c.value, true);
        }));
        ASSERT_EQ(t.size(), 2u);
        EXPECT_FLOAT_EQ(t[0].size, c.size) << c.value.size();
        EXPECT_EQ(t[1].text, "▾");
    }
    MenuRig rig;
    for (const bool marked : {true, false}) {
        const auto out = rig.run(
            [&](MenuFrame& f) {
                menu_marked_row(f, ui::Id::make("row"), {{0, 0}, {200, 30}}, "Anna", true, marked);
            },
            click_at({50, 15}));
        EXPECT_EQ(rig.cues, marked ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{kCueMark});
        EXPECT_EQ(texts_of(out).at(0).text, "Anna ●");
        EXPECT_FLOAT_EQ(texts_of(out).at(0).size, 8.5f);
        EXPECT_EQ(texts_of(out).at(0).color, marked ? ui::Color32(138, 13, 34, 255) : ui::Color32(58, 26, 8, 255));
    }
}

TEST(MenuFields, ValueNoteShowsWorkingOnlyWhileWorking) {
    for (const bool working : {true, false}) {
        ui::testing::FrameHarness h;
        const auto out = h.run({}, [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            editor_value_note(ui, {{5, 5}, {105, 25}}, "", working, 10);
        });
        const auto t = texts_of(out);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].text, working ? "Working…" : "");
        EXPECT_EQ(t[0].size, 7.5f);
        EXPECT_EQ(out.shapes[0].clip_rect, (ui::Rect{{5, 5}, {105, 25}}));
    }
}

TEST(MenuFields, ConfirmDeleteSaved) {
    const ui::Id ask = ui::Id::child_str(ui::Id::make("banks"), "ask");
    MenuRig rig;
    std::uint8_t decision = 9;
    auto draw = [&](MenuFrame& f) { decision = confirm_delete_saved(f, ask, "bank", "banks", "Pirates"); };
    const auto out = rig.run(draw);
    EXPECT_EQ(decision, kDeleteUndecided);
    EXPECT_TRUE(std::ranges::any_of(texts_of(out), [](const auto& t) {
        return t.text == "Delete the saved bank Pirates? The game's own banks are not affected.";
    }));
    EXPECT_EQ(rig.focus.current, ui::Id::with(ask, std::size_t{1}));  // the cancel button becomes current
    rig.run(draw);
    EXPECT_EQ(decision, kDeleteUndecided);
    rig.activate = true;  // on "Keep it"
    rig.run(draw);
    EXPECT_EQ(decision, kDeleteKept);
    rig.activate = false;
    rig.focus.current = ui::Id::with(ask, std::size_t{0});
    rig.activate = true;
    rig.run(draw);
    EXPECT_EQ(decision, kDeleteConfirmed);
    rig.activate = false;
    rig.run([&](MenuFrame& f) {
        f.focus.back = true;
        draw(f);
    });
    EXPECT_EQ(decision, kDeleteKept);
    EXPECT_EQ(rig.cues.back(), 2);
}

}  // namespace
}  // namespace kx::client::frontend
