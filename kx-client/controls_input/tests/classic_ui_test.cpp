// The classic weapon and chat panels over a fake running match: the panel's
// rectangle for narrow and wide palettes, the chat layout's rule and newest
// lines, the tick-driven slide with its cap, the draft's admission and
// length, sending (blank, without a match, refused), a weapon choice the
// match refuses or takes, and the frame pages' running-match step.
#include "kx/client/controls_input/classic_ui.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

struct ChatRuntime final : HotseatRuntime {
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    bool chat_available() const override { return chat; }
    std::optional<std::string> action(const MatchAction& a) override {
        actions.push_back(a);
        return refuse_weapon;
    }
    void classic_overlay_changed(bool open) override { overlays.push_back(open); }
    void weapon_palette_changed(bool open) override { palette_open = open; }
    PaletteSlide weapon_palette_fraction() const override { return slide; }
    std::vector<ChatLine> chat_lines() const override { return lines; }
    std::vector<std::string> chat_labels() const override { return labels; }
    std::optional<std::uint64_t> committed_tick() const override { return tick; }
    std::optional<std::string> send_chat(const std::string& text) override {
        sent.push_back(text);
        return refuse_chat;
    }
    bool chat = true;
    std::optional<std::string> refuse_weapon;
    std::optional<std::string> refuse_chat;
    std::vector<MatchAction> actions;
    std::vector<bool> overlays;
    bool palette_open = false;
    PaletteSlide slide;
    std::vector<ChatLine> lines;
    std::vector<std::string> labels;
    std::optional<std::uint64_t> tick = 0;
    std::vector<std::string> sent;
};

struct Choosing final : ControlsServices {
    std::optional<std::uint8_t> slot;
    std::uint32_t fraction = 0;
    std::optional<std::uint8_t> match_weapon_palette(const ControlsShell&, ui::Ui&, ui::Rect,
                                                     const std::vector<PaletteEntry>&, std::uint32_t f) override {
        fraction = f;
        return std::exchange(slot, std::nullopt);
    }
};

struct PanelRig {
    testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ChatRuntime* runtime = nullptr;
    std::shared_ptr<Choosing> services = std::make_shared<Choosing>();
    std::vector<PaletteEntry> entries;

    explicit PanelRig(bool match = true) {
        shell = std::make_unique<DesktopShell>(std::nullopt, rig.environment(dir.path(), std::nullopt, std::nullopt));
        shell->controls.services = services;
        if (!match) return;
        auto rt = std::make_unique<ChatRuntime>();
        runtime = rt.get();
        shell->active_match = ActiveMatch{std::move(rt), 7, false};
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
        EXPECT_TRUE(shell->shell.start_match({1, 5, 0}));
    }
    ControlsState& c() { return shell->controls; }
    // A click at the top-left corner, far from the weapon panel.
    static std::vector<ui::Event> click_at_origin() {
        const ui::Pos2 p{5, 5};
        return {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
                ui::Event::button(p, ui::PointerButton::Primary, false)};
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = {{0, 0}, {800, 600}};
        raw.events = std::move(events);
        (void)ctx.run_ui(
            std::move(raw), [](const ui::Context&) {}, [&](ui::Ui& u) { classic_chat_panel(shell->controls_shell(), u, entries); });
    }
};

std::vector<PaletteEntry> palette_slots(std::initializer_list<std::uint8_t> list) {
    std::vector<PaletteEntry> out;
    for (std::uint8_t s : list) out.push_back({"weapon " + std::to_string(s), 1, true, s});
    return out;
}

TEST(ClassicWeaponPanel, RectanglesForNarrowAndWidePalettes) {
    std::vector<std::uint8_t> wide;
    for (std::uint8_t s = 1; s <= 48; s += 4) wide.push_back(s);
    std::vector<PaletteEntry> twelve;
    for (std::uint8_t s : wide) twelve.push_back({"w", 1, true, s});
    twelve.push_back({"outside", 1, true, 49});
    twelve.push_back({"none", 1, true, 0});
    struct Case {
        ui::Rect area;
        std::vector<PaletteEntry> entries;
        std::uint32_t fraction;
        ui::Rect expected;
    };
    const std::vector<Case> cases = {
        // One column (five entries, one row): 151 x 51 at 9 and 22 from the lower right.
        {{{0, 0}, {800, 600}}, palette_slots({1, 2, 3, 4, 2}), 65536, {{640, 527}, {791, 578}}},
        {{{0, 0}, {800, 600}}, palette_slots({1, 2, 3}), 0, {{821, 527}, {972, 578}}},
        // Half in: the shift is whole points, 5931008 / 65536 rounded down.
        {{{0, 0}, {800, 600}}, palette_slots({4}), 32768, {{730, 527}, {881, 578}}},
        // Twelve rows; the entries outside 1 to 48 take none.
        {{{0, 0}, {800, 600}}, twelve, 65536, {{640, 208}, {791, 578}}},
        // A short area scales the panel down by its height: 200 / 400.
        {{{0, 0}, {169, 200}}, twelve, 65536, {{89.0f, 4.0f}, {164.5f, 189.0f}}},
        // An empty palette still leaves the caption strip.
        {{{10, 10}, {810, 610}}, {}, 65536, {{650, 566}, {801, 588}}},
    };
    for (const Case& tc : cases) {
        const ui::Rect r = classic_weapon_panel_rect(tc.area, tc.entries, tc.fraction);
        EXPECT_FLOAT_EQ(r.min.x, tc.expected.min.x) << tc.fraction;
        EXPECT_FLOAT_EQ(r.min.y, tc.expected.min.y) << tc.fraction;
        EXPECT_FLOAT_EQ(r.max.x, tc.expected.max.x) << tc.fraction;
        EXPECT_FLOAT_EQ(r.max.y, tc.expected.max.y) << tc.fraction;
    }
    EXPECT_EQ(collect_palette_entries(palette_slots({5, 1, 2, 3, 4, 2}), 1), (std::vector<std::size_t>{1, 2, 3, 4}));
    EXPECT_EQ(collect_palette_entries(palette_slots({5, 49}), 2), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(collect_palette_entries(palette_slots({5, 49}), 13).empty());
}

TEST(ClassicChatPanel, RuleSpanByLabelsAndTheNewestFiveLines) {
    for (const auto& [labels, rule] :
         std::vector<std::pair<std::size_t, float>>{{0, 520}, {1, 520}, {6, 520}, {7, 400}, {12, 400}, {13, 280}}) {
        EXPECT_FLOAT_EQ(classic_chat_layout(labels, 0).rule, rule) << labels;
    }
    EXPECT_EQ(classic_chat_layout(0, 7).lines, (std::vector<std::size_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(classic_chat_layout(0, 3).lines, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(ClassicChatPanel, TheSlideRunsOnTicksAndCatchesUpAtMostSixtyFourSteps) {
    ControlsState c;
    advance_chat_slide(c, 10, true);  // the first tick seen only sets the mark
    EXPECT_EQ(c.chat_slide, 0u);
    advance_chat_slide(c, 11, true);
    EXPECT_EQ(c.chat_slide, 6553u);   // a tenth of the way
    advance_chat_slide(c, 11, true);  // no new tick: a paused match freezes it
    EXPECT_EQ(c.chat_slide, 6553u);
    advance_chat_slide(c, 12, true);
    EXPECT_EQ(c.chat_slide, 6553u + 5898u);
    c.chat_slide = 65536 - 4000;
    advance_chat_slide(c, 13, true);  // within the least step: exactly in
    EXPECT_EQ(c.chat_slide, 65536u);

    c.typing_glow = 200;
    advance_chat_slide(c, 113, false);  // 100 ticks later: only 64 steps
    EXPECT_EQ(c.typing_glow, 136);
    EXPECT_EQ(c.chat_slide, 0u);
    EXPECT_EQ(c.chat_tick, 113u);
}

TEST(ClassicChatPanel, SendingBlankWithoutAMatchAndRefused) {
    PanelRig r;
    r.c().chat_draft = "   ";
    send_chat_draft(r.shell->controls_shell());
    EXPECT_EQ(r.c().chat_draft, "   ");  // a draft of spaces stays in the editor
    EXPECT_TRUE(r.runtime->sent.empty());
    r.c().chat_draft = "hello";
    r.runtime->refuse_chat = "Chat is closed.";
    send_chat_draft(r.shell->controls_shell());
    EXPECT_EQ(r.runtime->sent, (std::vector<std::string>{"hello"}));
    EXPECT_EQ(r.c().chat_draft, "");
    EXPECT_EQ(r.c().input.notice, "Chat is closed.");

    PanelRig none(false);
    none.c().chat_draft = "hi";
    send_chat_draft(none.shell->controls_shell());
    EXPECT_EQ(none.c().input.notice, "There is no active match.");
    EXPECT_EQ(none.c().chat_draft, "");
}

TEST(ClassicChatPanel, TheDraftKeepsSeventyAdmittedCharacters) {
    ControlsServices base;
    EXPECT_EQ(base.admit_chat_draft(std::string(80, 'a')), std::string(70, 'a'));
    EXPECT_EQ(base.admit_chat_draft("a\tb\u0081c\u6F22d\u20AC"), "abcd\u20AC");  // the euro sign has a byte

    PanelRig r;
    r.c().input.chat_open = true;
    r.c().just_opened = true;
    r.c().chat_draft = std::string(70, 'a');
    r.frame();  // the draft takes the focus as the panel opens
    r.frame();
    EXPECT_TRUE(r.c().chat_editor_active);
    r.frame({ui::Event{ui::Event::Text{"b"}}});
    EXPECT_EQ(r.c().chat_draft, std::string(70, 'a'));
    r.c().chat_draft = "ab";
    r.frame({ui::Event{ui::Event::Text{"c"}}});
    EXPECT_EQ(r.c().chat_draft, "abc");
    EXPECT_EQ(r.c().typing_glow, 25);
    bool flag = false;
    r.ctx.with_typed_values(
        [&](ui::TypedValues& v) { flag = v.temp_bool(ui::Id::from_text("classic129-chat-open")).value_or(false); });
    EXPECT_TRUE(flag);

    // Enter, as the controls pass reports it, sends the focused draft.
    r.c().input.chat_keys = {2};
    r.frame({ui::Event::key(ui::Key::Enter, true), ui::Event::key(ui::Key::Enter, false)});
    EXPECT_EQ(r.runtime->sent, (std::vector<std::string>{"abc"}));
    EXPECT_EQ(r.c().chat_draft, "");
    EXPECT_TRUE(r.c().input.chat_keys.empty());

    // Chat that the match no longer offers closes the panel.
    r.runtime->chat = false;
    r.frame();
    EXPECT_FALSE(r.c().input.chat_open);
    EXPECT_FALSE(r.c().chat_editor_active);
}

TEST(ClassicWeaponPanel, ARefusedChoiceKeepsThePanelAndATakenOneClosesIt) {
    PanelRig r;
    r.entries = palette_slots({1, 2, 6});
    r.c().input.weapon_panel_open = true;
    r.c().just_opened = true;
    r.services->slot = 6;
    r.runtime->refuse_weapon = "That weapon is not available.";
    r.frame();
    ASSERT_EQ(r.runtime->actions.size(), 1u);
    EXPECT_EQ(r.runtime->actions[0], (MatchAction{MatchAction::Kind::Weapon, 6}));
    EXPECT_EQ(r.shell->match_notice, "That weapon is not available.");
    EXPECT_TRUE(r.c().input.weapon_panel_open);
    EXPECT_TRUE(r.runtime->palette_open);
    EXPECT_EQ(r.services->fraction, 65536u);

    r.services->slot = 2;
    r.runtime->refuse_weapon.reset();
    r.c().bindings_engaged = true;
    r.frame();
    EXPECT_EQ(r.shell->match_notice, "");
    EXPECT_FALSE(r.c().input.weapon_panel_open);
    EXPECT_FALSE(r.runtime->palette_open);
    EXPECT_FALSE(r.c().bindings_engaged);  // held input released
    EXPECT_TRUE(r.c().resynchronise);

    // Sliding out after closing, the panel is still drawn at the match's
    // fraction but takes no choice.
    r.runtime->slide = {true, 30000};
    r.services->slot = 1;
    r.frame();
    EXPECT_EQ(r.services->fraction, 30000u);
    EXPECT_EQ(r.runtime->actions.size(), 2u);
    r.runtime->slide = {};

    // A click outside the open panel closes it, but not the one that opened it.
    r.c().input.weapon_panel_open = true;
    r.c().just_opened = true;
    const auto click = PanelRig::click_at_origin();
    r.frame(click);
    EXPECT_TRUE(r.c().input.weapon_panel_open);
    r.frame(click);
    EXPECT_FALSE(r.c().input.weapon_panel_open);
}

TEST(ClassicChatPanel, TheFramePagesRunningMatchStepDrawsThePanels) {
    PanelRig r;
    r.c().input.chat_open = true;
    frontend::FramePages pages;
    ui::RawInput raw;
    raw.screen_rect = {{0, 0}, {800, 600}};
    (void)r.ctx.run_ui(
        std::move(raw), [](const ui::Context&) {}, [&](ui::Ui& u) { pages.classic_chat_panel(*r.shell, u); });
    EXPECT_EQ(r.runtime->overlays, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace kx::client::desktop
