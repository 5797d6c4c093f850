// The composite menu widgets through whole frames: prompt glyphs per device,
// the notice's phases, stepper steps, shrinking labels, the chat log, the
// nation badge, the Enter test and the update phase slot.
#include "kx/client/menu_kit/menu_widgets.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/frame_output.hpp"

#include "menu_rig.hpp"

namespace kx::client::menu {
namespace {

using testing::click_at;
using testing::MenuRig;
using testing::shapes_of;
using testing::texts_of;

bool painted(const std::vector<testing::TextShape>& texts, std::string_view text) {
    return std::ranges::any_of(texts, [&](const auto& t) { return t.text == text; });
}

// Prompts in a bar over the whole 640 × 480 screen at u = 10: items span y 450 to 467.
TEST(MenuPrompt, GlyphsPerDeviceAndTheUnclickablePartner) {
    MenuRig rig;
    std::uint8_t result = 0;
    auto out = rig.run([&](MenuFrame& f) { result = paint_menu_prompt(f, ui::testing::kScreen, {}); });
    EXPECT_EQ(result, kNoPrompt);
    EXPECT_TRUE(out.shapes.empty());

    const std::vector<Prompt> prompts = {{0, "Select"}, {5, "Tabs"}};
    // Keyboard: "Tabs" is 4 × 5.4 = 21.6 wide; "E" 4.5 + 8 < 17, so gw = 17. The item
    // spans 614.4 − 43.6 = 570.8 to 614.4; the partner "Q" lies left of it.
    out = rig.run([&](MenuFrame& f) { result = paint_menu_prompt(f, ui::testing::kScreen, prompts); });
    auto t = texts_of(out);
    EXPECT_TRUE(painted(t, "Q") && painted(t, "E") && painted(t, "Enter"));
    rig.run([&](MenuFrame& f) { result = paint_menu_prompt(f, ui::testing::kScreen, prompts); }, click_at({575, 458}));
    EXPECT_EQ(result, 5);
    rig.run([&](MenuFrame& f) { result = paint_menu_prompt(f, ui::testing::kScreen, prompts); }, click_at({560, 458}));
    EXPECT_EQ(result, kNoPrompt);  // on the partner glyph

    rig.device = kDeviceLetteredPad;
    t = texts_of(rig.run([&](MenuFrame& f) { paint_menu_prompt(f, ui::testing::kScreen, prompts); }));
    EXPECT_TRUE(painted(t, "LB") && painted(t, "RB") && painted(t, "A"));
    rig.device = kDeviceSymbolPad;
    t = texts_of(rig.run([&](MenuFrame& f) { paint_menu_prompt(f, ui::testing::kScreen, prompts); }));
    EXPECT_TRUE(painted(t, "L1") && painted(t, "R1") && painted(t, "✕"));
    EXPECT_EQ(gamepad_button_label(1, kDeviceMouse), "Right-click");
    EXPECT_EQ(gamepad_button_label(2, kDeviceSymbolPad), "□");
}

TEST(MenuNotice, PhasesAndRemoval) {
    MenuRig rig;
    show_menu_notice(10.0, rig.notice, "Saved", "");
    struct Step {
        double at;
        float title_size;  // 0: removed
    };
    // At 10.9 t = 0.5: scale 1.05 − 0.05 × 0.3 ÷ 0.6 = 1.025 of 4.2u.
    for (const Step s :
         {Step{10.9, 42.0f * 1.025f}, Step{11.79, 42.0f * (1.0f + (0.99444444f - 0.8f))}, Step{11.8, 0}}) {
        rig.time = s.at;
        const auto t = texts_of(rig.run([&](MenuFrame& f) { paint_menu_timed_text(f, ui::testing::kScreen); }));
        if (s.title_size == 0) {
            EXPECT_TRUE(t.empty()) << s.at;
            EXPECT_FALSE(rig.notice) << s.at;
            continue;
        }
        ASSERT_EQ(t.size(), 6u) << s.at;  // four ink copies, deep red, paper; no detail line
        EXPECT_NEAR(t[5].size, s.title_size, 1e-3) << s.at;
        EXPECT_EQ(t[5].color.r, kPaper.r);
    }
    // Pop-in: at t = 0.15 the opacity is 0.75 and the detail is drawn under the title.
    show_menu_notice(20.0, rig.notice, "Can't continue", "Why");
    rig.time = 20.27;
    const auto t = texts_of(rig.run([&](MenuFrame& f) { paint_menu_timed_text(f, ui::testing::kScreen); }));
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[0].color.a, 191);
    EXPECT_EQ(t[6].text, "Why");
    EXPECT_NEAR(t[6].size, 12.0f, 1e-4);

    // Painted, not a widget, yet the screen reader reads it while it shows.
    const auto notice_node = [&](const ui::FrameOutput& out) -> const ui::AccessNode* {
        if (!out.accessibility_update) return nullptr;
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.value == std::optional<std::string>("Can't continue")) return &n;
        return nullptr;
    };
    rig.h.ctx.set_accessibility_active(true);
    const ui::FrameOutput shown = rig.run([&](MenuFrame& f) { paint_menu_timed_text(f, ui::testing::kScreen); });
    const ui::AccessNode* node = notice_node(shown);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->description, std::optional<std::string>("Why"));
    EXPECT_EQ(node->live, ui::Live::Polite);
    const bool detail_read = std::ranges::any_of(shown.accessibility_update->nodes, [](const auto& entry) {
        return entry.second.value == std::optional<std::string>("Why");
    });
    EXPECT_TRUE(detail_read);
    rig.time = 22.0;
    EXPECT_FALSE(notice_node(rig.run([&](MenuFrame& f) { paint_menu_timed_text(f, ui::testing::kScreen); })));
}

// A refusal's notice ("Can't start…" and its reason) stands above the prompt
// bar at every phase, even while the title grows as it fades out, so the key
// hints stay readable beneath it.
TEST(MenuNotice, StaysAboveThePromptBar) {
    MenuRig rig;
    const ui::Rect bar{{25.6f, 435.0f}, {614.4f, 470.0f}};  // 4.5u to 1u above the foot of the screen
    for (const double at : {20.05, 20.5, 21.79}) {
        show_menu_notice(20.0, rig.notice, "Can't start yet", "Choose at least two teams before starting.");
        rig.time = at;
        const ui::FrameOutput out = rig.run([&](MenuFrame& f) {
            (void)paint_menu_prompt(f, bar, std::vector<Prompt>{{0, "Select"}, {1, "Back"}});
            paint_menu_timed_text(f, menu_notice_rect(bar, f.u));
        });
        bool detail = false;
        for (const auto* t : shapes_of<ui::Shape::Text>(out)) {
            const std::string_view text = t->galley->text();
            if (text != "Can't start yet" && !text.starts_with("Choose")) continue;
            detail = detail || text.starts_with("Choose");
            EXPECT_LE(t->pos.y + t->galley->rect.height(), bar.min.y) << text << " at " << at;
        }
        EXPECT_TRUE(detail) << at;
    }
}

// The notice's title and detail are read where they rest, not over the
// whole band above the bar (the page shows beside them), and their nodes keep
// still while the title grows and fades, as a reader pointing at them needs.
TEST(MenuNotice, ItsNodesLieOnItsTextsAndKeepStill) {
    MenuRig rig;
    rig.h.ctx.set_accessibility_active(true);
    const ui::Rect bar{{25.6f, 435.0f}, {614.4f, 470.0f}};
    const ui::Rect band = menu_notice_rect(bar, rig.u);
    const auto nodes_at = [&](double at) {
        rig.time = at;
        const ui::FrameOutput out = rig.run([&](MenuFrame& f) { paint_menu_timed_text(f, band); });
        std::array<std::optional<ui::AccessBounds>, 2> found;
        if (out.accessibility_update)
            for (const auto& [id, n] : out.accessibility_update->nodes) {
                if (n.value == std::optional<std::string>("Saved")) found[0] = n.bounds;
                if (n.value == std::optional<std::string>("My team")) found[1] = n.bounds;
            }
        return found;
    };
    show_menu_notice(20.0, rig.notice, "Saved", "My team");
    const auto early = nodes_at(20.1);
    const auto later = nodes_at(21.6);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(early[i] && later[i]) << i;
        EXPECT_EQ(*early[i], *later[i]) << i;
        const ui::AccessBounds& b = *early[i];
        EXPECT_LT(b.right - b.left, 0.5 * band.width()) << i;
        EXPECT_NEAR((b.left + b.right) / 2.0, band.center().x, 0.5) << i;
        EXPECT_GE(b.top, band.min.y) << i;
        EXPECT_LE(b.bottom, band.max.y) << i;
    }
    EXPECT_LE(early[0]->bottom, early[1]->top);  // the detail under the title
}

TEST(MenuStepper, StepsFromArrowsKeysAndNavigation) {
    const ui::Id id = ui::Id::make("volume");
    const ui::Rect row{{0, 0}, {300, 30}};
    // The value "50" is 2 × 5.7 = 11.4 < 16 wide: the left arrow's centre is at 300 − 21 − 16 − 9 = 254.
    struct Case {
        std::vector<ui::Event> events;
        bool activate;
        std::int8_t direction;
        std::int32_t step;
    };
    const std::vector<Case> cases = {
        {click_at({250, 15}), false, 0, -1},
        {click_at({100, 15}), false, 0, 1},
        {click_at({290, 15}), false, 0, 1},
        {{}, true, 0, 1},
        {{}, false, -1, -1},
        {{}, false, 1, 1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        MenuRig rig;
        rig.focus.current = id;
        rig.activate = cases[i].activate;
        rig.direction = cases[i].direction;
        std::int32_t step = 0;
        rig.run([&](MenuFrame& f) { step = menu_value_stepper(f, id, row, "Volume", "50", true); }, cases[i].events);
        EXPECT_EQ(step, cases[i].step) << i;
        EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{kCueStep})) << i;
    }
    // Disabled: translucent arrows and ink value, and no step at all.
    MenuRig rig;
    std::int32_t step = 0;
    const auto out = rig.run([&](MenuFrame& f) { step = menu_value_stepper(f, id, row, "Volume", "50", false); },
                             click_at({250, 15}));
    EXPECT_EQ(step, 0);
    EXPECT_TRUE(rig.cues.empty());
    const auto circles = shapes_of<ui::Shape::Circle>(out);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0]->fill.a, 64);
    EXPECT_EQ(texts_of(out).back().color, (ui::Color32{58, 26, 8, 102}));
}

TEST(MenuRows, DetailValueShrinksAndPanelsReturnTheirContent) {
    MenuRig rig;
    // Label "Map" at 7.8: 14.04 wide from x 6; room max(200 − 6 − 20.04 − 6, 20) = 167.96.
    auto t = texts_of(rig.run([&](MenuFrame& f) {
        paint_menu_detail_row(f.ui, {{0, 0}, {200, 24}}, "Map", "Hills", f.u);
    }));
    EXPECT_FLOAT_EQ(t.back().size, 9.5f);
    EXPECT_FLOAT_EQ(t.back().pos.x, 194 - 3 * 9.5f);
    const std::string wide(40, 'W');  // 40 × 0.6 × size fits 167.96 at no size above 8
    t = texts_of(rig.run([&](MenuFrame& f) { paint_menu_detail_row(f.ui, {{0, 0}, {200, 24}}, "Map", wide, f.u); }));
    EXPECT_FLOAT_EQ(t.back().size, 7.5f);

    ui::Rect content;
    rig.run([&](MenuFrame& f) { content = paint_menu_titled_panel(f.ui, {{0, 0}, {200, 100}}, "Teams", f.u); });
    EXPECT_NEAR(content.min.x, 6.5f, 1e-4);
    EXPECT_NEAR(content.min.y, 5.5f + 11.2f + 3, 1e-4);
    EXPECT_NEAR(content.max.x, 193.5f, 1e-4);
    EXPECT_NEAR(content.max.y, 94.5f, 1e-4);
}

TEST(MenuRows, ChatLogShowsTheNewestAtTheBottom) {
    MenuRig rig;
    rig.h.ctx.set_accessibility_active(true);
    std::vector<ChatLine> lines;
    for (int i = 0; i < 10; ++i) lines.push_back({static_cast<std::uint8_t>(i % 5), "line " + std::to_string(i)});
    // Inner rect 3.5 .. 46.5 high: 8-point rows with 1.5 between fit five, the fifth cut at the top.
    const auto out = rig.run([&](MenuFrame& f) {
        paint_chat_log(f.ui, ui::Id::from_text("log"), {{0, 0}, {300, 50}}, lines, "No messages", f.u);
    });
    const auto t = texts_of(out);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].text, "line 9");
    EXPECT_FLOAT_EQ(t[0].pos.y, 46.5f - 9.5f);
    EXPECT_EQ(t[0].color, chat_line_color(4));
    EXPECT_LT(t[4].pos.y, 3.5f);
    EXPECT_EQ(out.shapes.back().clip_rect, (ui::Rect{{5, 3.5f}, {295, 46.5f}}));
    // Every line is heard: those drawn where they show, the older ones off
    // screen above the log.
    for (int i = 0; i < 10; ++i) {
        const ui::AccessNode* n =
            out.accessibility_update->find(ui::Id::with_number_text_number(ui::Id::from_text("log"), "line", i));
        ASSERT_NE(n, nullptr) << i;
        EXPECT_EQ(n->value, "line " + std::to_string(i));
        EXPECT_EQ(n->offscreen, i < 5) << i;
        if (i == 9) {
            EXPECT_FLOAT_EQ(static_cast<float>(n->bounds->top), 46.5f - 9.5f);
        }
    }

    const auto empty = texts_of(rig.run([&](MenuFrame& f) {
        paint_chat_log(f.ui, ui::Id::from_text("log"), {{0, 0}, {300, 50}}, {}, "No messages", f.u);
    }));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].color, (ui::Color32{107, 58, 18, 179}));
}

TEST(MenuRows, NationBadge) {
    MenuRig rig;
    for (int n : {0, 50, -3}) {
        EXPECT_TRUE(rig.run([&](MenuFrame& f) { paint_nation_badge(f, {{10, 10}, {40, 30}}, n); }).shapes.empty()) << n;
    }
    const auto out = rig.run([&](MenuFrame& f) { paint_nation_badge(f, {{10, 10}, {40, 30}}, 14); });
    ASSERT_EQ(out.shapes.size(), 2u);  // the ink backdrop, then the flag's one mesh
    EXPECT_EQ(out.shapes[0].shape.get_if<ui::Shape::Mesh>()->mesh->vertices[1].color, kInk);
    EXPECT_EQ(out.shapes[1].clip_rect, (ui::Rect{{10, 10}, {40, 30}}));
}

TEST(MenuRows, EnterPressedThisFrame) {
    MenuRig rig;
    bool pressed = false;
    rig.run([&](MenuFrame& f) { pressed = enter_pressed_this_frame(f.ui, true); },
            {ui::Event::key(ui::Key::Enter, true)});
    EXPECT_TRUE(pressed);
    rig.run([&](MenuFrame& f) { pressed = enter_pressed_this_frame(f.ui, false); },
            {ui::Event::key(ui::Key::Enter, true)});
    EXPECT_FALSE(pressed);
    rig.run([&](MenuFrame& f) { pressed = enter_pressed_this_frame(f.ui, true); },
            {ui::Event::key(ui::Key::Enter, false)});
    EXPECT_FALSE(pressed);
}

TEST(UpdatePhase, StoreLockedKeepsThePhaseOfAPoisonedLock) {
    base::PoisonMutex<std::string> phase(std::string("idle"));
    store_locked(phase, std::string("checking"));
    EXPECT_EQ(**phase.lock(), "checking");
    try {
        auto guard = phase.lock();
        **guard = "downloading";
        throw std::runtime_error("worker failed");
    } catch (const std::runtime_error&) {}
    store_locked(phase, std::string("installed"));
    EXPECT_TRUE(phase.poisoned());
    EXPECT_FALSE(phase.lock());
}

}  // namespace
}  // namespace kx::client::menu
