// The network match behind the shell's runtime interface: the HUD actions,
// inputs and palette choices it turns into replay actions, which slots answer
// from the inner match, which only on the local player's turn, which take the
// network's own path and which keep a runtime's defaults; and the result,
// none until the match is over and every machine's presentation ended.
#include "kx/client/network_match/network_runtime.hpp"

#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

#include "match_rig.hpp"

namespace kx::client::network_match {
namespace handler_rig {
namespace {

using replay::Action;
using replay::ActionKind;
namespace a = hotseat_match::runtime::action;
namespace ik = hotseat_match::runtime::input_kind;

TEST(NetworkRuntime, HudActionsBecomeTheReplayActionsOfTheirTable) {
    struct Case {
        hotseat_match::runtime::HotseatAction hud;
        std::uint8_t kind;
        std::uint32_t value;
    };
    const std::vector<Case> cases = {
        {a::SelectWeapon{7}, 3, 7},
        {a::StrikeDirection{-2}, 5, 0xFFFFFFFEu},
        {a::GirderVariant{3}, 6, 3},
        {a::AimUp{}, 7, 0},
        {a::AimDown{}, 8, 0},
        {a::ChangeFuse{}, 9, 0},
        {a::Bounce{1}, 10, 1},
        {a::Fire{}, 11, 0},
        {a::Prefire{}, 12, 0},
        {a::Pause{1}, 13, 1},
        {a::SkipTurn{}, 14, 0},
        {a::SurrenderTeam{}, 15, 0},
        {a::Draw{}, 16, 0},
        {a::SuddenDeath{}, 17, 0},
        {a::ManualSelection{}, 18, 0},
        {a::CheatWord{4}, 21, 4},
        {a::Input{ik::kKeyDown, 9}, 0, 9},
        {a::Input{ik::kKeyUp, 9}, 1, 9},
        {a::Input{ik::kShortcut, 5}, 19, 5},
        {a::Input{ik::kFireButton, 1}, 19, 21},
        {a::Input{ik::kFireButton, 0}, 19, 22},
        {a::Input{ik::kReleaseAll, 0}, 2, 0},
        {a::Input{ik::kPointerAim, 255}, 22, 255},
        {a::Input{6, 1}, 22, 1},
        {a::EnvironmentBase{std::uint64_t{9}}, 20, 0},
    };
    for (const Case& c : cases) {
        const Action got = hud_replay_action(c.hud);
        EXPECT_EQ(static_cast<int>(got.kind), c.kind) << "HUD action " << c.hud.index();
        EXPECT_EQ(got.values[0], c.value) << "HUD action " << c.hud.index();
    }
    hotseat_match::runtime::TargetChoice choice;
    choice.kelbo = 0x0000000200000005ull;
    choice.x = 300;
    choice.y = -4;
    const Action target = hud_replay_action(a::Target{choice});
    EXPECT_EQ(target.kind, ActionKind::Target);
    EXPECT_EQ(target.values, (std::array<std::uint32_t, 4>{5, 2, 300, 0xFFFFFFFCu}));
    EXPECT_EQ(hud_replay_action(a::EnvironmentBase{std::uint64_t{9}}).record, 9u);
}

TEST(NetworkRuntime, InputsAndPaletteChoicesBecomeTheirReplayActions) {
    using K = desktop::InputCommand::Kind;
    struct Case {
        desktop::InputCommand input;
        std::uint8_t kind;
        std::uint32_t value;
    };
    const std::vector<Case> cases = {
        {{K::Press, 4}, 0, 4},           {{K::Release, 4}, 1, 4}, {{K::Shortcut, 12}, 19, 12},
        {{K::ClassicCharge, 1}, 19, 21}, {{K::Cancel, 0}, 2, 0},  {{K::MouseAim, 1}, 22, 1},
    };
    for (const Case& c : cases) {
        const Action got = input_replay_action(c.input);
        EXPECT_EQ(static_cast<int>(got.kind), c.kind) << static_cast<int>(c.input.kind);
        EXPECT_EQ(got.values[0], c.value) << static_cast<int>(c.input.kind);
    }
    using MK = desktop::MatchAction::Kind;
    EXPECT_EQ(match_replay_action({MK::CheatWord, 3}), Action::of(ActionKind::CheatWord, 3));
    EXPECT_EQ(match_replay_action({MK::Weapon, 12}), Action::of(ActionKind::SelectWeapon, 12));
    EXPECT_EQ(match_replay_action({MK::Weapon, 49}), Action::of(ActionKind::SelectWeapon, 0));
    EXPECT_EQ(match_replay_action({MK::Capability, 1}), std::nullopt);
}

// The host of a duel in play, wrapped as the shell's runtime.
struct LiveDuel {
    Machines m;
    std::optional<NetworkMatchRuntime> net;
    LiveDuel() {
        m.host->phase = LivePhase{live_match(duel_config({1, kJoiner}), net::kHostPeer)};
        net.emplace(std::move(*m.host));
        m.host.reset();
    }
    NetworkHotseatRuntime& session() { return net->session(); }
    void turn_of(std::uint8_t team) { session().inner()->core().state.turn.set_active(sim::TurnOwner{team, 1}); }
};

TEST(NetworkRuntime, SlotsForwardTakeTheNetworksPathOrKeepTheirDefaults) {
    LiveDuel d;
    desktop::HotseatRuntime& rt = *d.net;
    const desktop::InputCommand press{desktop::InputCommand::Kind::Press, 9, 0};

    // Another player's turn: the match takes nothing from here.
    d.turn_of(2);
    EXPECT_EQ(rt.input_context(), std::nullopt);
    EXPECT_FALSE(rt.classic_direction_available(press));
    EXPECT_FALSE(rt.manual_kelbo_selection_available());
    EXPECT_EQ(rt.submit_input(press), std::unexpected(std::string(kWaitForTurnText)));
    rt.presentation_focus(false);
    EXPECT_TRUE(d.session().pending_commands.empty());

    // The local player's turn: inputs and the release on losing focus or
    // opening the match menu wait as commands for the next frame.
    d.turn_of(1);
    EXPECT_EQ(rt.input_context(), std::uint8_t{0});
    ASSERT_TRUE(rt.submit_input(press));
    rt.presentation_focus(false);
    ASSERT_TRUE(rt.match_menu_changed(true));
    ASSERT_TRUE(rt.hud_action(a::Fire{}));
    EXPECT_EQ(rt.action({desktop::MatchAction::Kind::Weapon, 5}), std::nullopt);
    EXPECT_EQ(d.session().pending_commands,
              (std::vector<Action>{Action::of(ActionKind::ControlPress, 9), Action::of(ActionKind::CancelControls),
                                   Action::of(ActionKind::CancelControls), Action::of(ActionKind::Fire),
                                   Action::of(ActionKind::SelectWeapon, 5)}));
    EXPECT_EQ(rt.hud_action(a::Pause{1}), std::unexpected(std::string(kNoPauseText)));
    EXPECT_EQ(rt.hud_action(a::Draw{}), std::unexpected(std::string(kNoForcedDrawText)));

    // Forwarded to the inner match.
    EXPECT_EQ(rt.committed_tick(), d.session().inner()->committed_tick());
    EXPECT_NE(rt.hud(), nullptr);
    EXPECT_EQ(rt.audio_paused(), d.session().inner()->paused() || !d.session().inner()->focused() ? 1 : 0);
    EXPECT_EQ(rt.terminal_series_rules(), 255);
    EXPECT_EQ(rt.terminal_forced_draw(), 0);
    EXPECT_EQ(rt.weapon_delay(49), std::nullopt);

    // The network's own answers.
    EXPECT_TRUE(rt.network_match());
    EXPECT_TRUE(rt.chat_available());
    EXPECT_EQ(rt.send_chat("hello"), std::nullopt);
    ASSERT_FALSE(rt.chat_lines().empty());
    EXPECT_NE(rt.chat_lines().back().text.find("hello"), std::string::npos);
    EXPECT_EQ(rt.chat_labels(), d.session().chat.shortcut_labels());
    EXPECT_EQ(rt.chat_shortcut(1, true), std::string(network_chat::kEditDoneText));

    // A runtime's defaults.
    EXPECT_FALSE(rt.action_replay_present());
    EXPECT_FALSE(rt.match_in_play());
    EXPECT_FALSE(rt.frontend_demo_expired());
    EXPECT_FALSE(rt.sudden_death_request_available());
    EXPECT_FALSE(rt.match_menu_actions_available());
    EXPECT_FALSE(rt.draw_request_available());
    EXPECT_EQ(rt.spent_rope(), std::nullopt);
    EXPECT_EQ(rt.removing(1), std::nullopt);
    EXPECT_EQ(rt.results_music_track(std::nullopt), (desktop::ResultsMusic{11, true}));
    EXPECT_EQ(rt.action_replay_command(1), std::unexpected(std::string(desktop::kNoActionReplay)));
    EXPECT_EQ(rt.export_action_replay_bytes(), std::unexpected(std::string(desktop::kNoReplaySave)));
    EXPECT_EQ(rt.load_action_replay_bytes({1, 2}), std::unexpected(std::string(desktop::kNoReplayLoad)));
    EXPECT_EQ(rt.local_match(), nullptr);
}

// One frame of `draw` at 1280 by 800 with `events`; its shapes.
std::vector<ui::ClippedShape> draw_frame(ui::Context& ctx, desktop::HotseatRuntime& rt,
                                         std::vector<ui::Event> events = {}) {
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
    raw.events = std::move(events);
    return ctx.run_ui(std::move(raw), [&](ui::Ui& ui) { rt.draw(ui); }).shapes;
}

// The sample duel's first turn with the Teleport in the active kelbo's hand,
// so that the frame's tool panel offers "Use world target": activating it is
// a click on the world. The click and the painted HUD's choices reach the
// session's admission, never the inner match's queue, and wait as commands
// for the next input frame; on the other player's turn they are refused.
TEST(NetworkRuntime, WorldClicksAndHudChoicesInDrawWaitForTheInputFrames) {
    LiveDuel d;
    hotseat_match::runtime::NormalHotseatRuntime& inner = *d.session().inner();
    d.net->activated(0);
    for (int i = 0; i < 3000 && !(inner.core().state.turn.phase == 1 && inner.core().state.turn.active()); ++i)
        ASSERT_TRUE(inner.step_tick(false).value());
    ASSERT_TRUE(inner.core().state.turn.active());
    const auto teleport =
        std::ranges::find(inner.core().weapons, 32, &hotseat_match::engine::PreparedWeaponRecord::weapon_number);
    ASSERT_NE(teleport, inner.core().weapons.end());
    for (std::uint8_t team : {1, 2}) {
        auto& slot = inner.core().controls.slots[(team - 1u) * 8u];
        slot.current_selection = true;
        slot.descriptor = static_cast<std::int32_t>(teleport - inner.core().weapons.begin());
    }
    ui::Context ctx;
    const auto use_world_target = [&]() -> std::optional<ui::Pos2> {
        for (const ui::ClippedShape& s : draw_frame(ctx, *d.net))
            if (const auto* t = s.shape.get_if<ui::Shape::Text>(); t && t->galley->text() == "Use world target")
                return ui::Pos2{t->pos.x + 2, t->pos.y + 4};
        return std::nullopt;
    };
    const auto click = [&](ui::Pos2 at) {
        draw_frame(ctx, *d.net,
                   {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true),
                    ui::Event::button(at, ui::PointerButton::Primary, false)});
    };

    d.turn_of(1);
    const std::optional<ui::Pos2> button = use_world_target();
    ASSERT_TRUE(button) << inner.failure().value_or("no failure");
    const std::size_t queued = inner.queue().size();
    click(*button);
    EXPECT_FALSE(inner.failure());
    ASSERT_EQ(d.session().pending_commands.size(), 1u) << inner.presentation().feedback;
    EXPECT_EQ(d.session().pending_commands[0].kind, ActionKind::Target);
    EXPECT_EQ(d.session().pending_commands[0].values[0], 1u);  // team 1, kelbo 1
    EXPECT_EQ(d.session().pending_commands[0].values[1], 1u);
    inner.presentation().weapon_choice = 5;
    inner.presentation().girder_variant = 2;
    draw_frame(ctx, *d.net);
    EXPECT_EQ(d.session().pending_commands.size(), 3u);
    EXPECT_EQ(d.session().pending_commands[1], Action::of(ActionKind::SelectWeapon, 5));
    EXPECT_EQ(d.session().pending_commands[2], Action::of(ActionKind::GirderVariant, 2));
    EXPECT_EQ(inner.queue().size(), queued);

    d.session().pending_commands.clear();
    d.turn_of(2);
    inner.presentation().weapon_choice = 6;
    draw_frame(ctx, *d.net);
    EXPECT_EQ(inner.presentation().feedback, kWaitForTurnText);
    EXPECT_EQ(d.session().status, kWaitForTurnText);
    EXPECT_TRUE(d.session().pending_commands.empty());
    EXPECT_EQ(inner.queue().size(), queued);
}

// What another human's seat knows alone stays on its machine: the stock of
// its menu on its turn and the captions of its kelbos; points, the
// environment and the local seat's captions pass, and an observer sees all.
TEST(NetworkRuntime, AnotherHumansSeatKeepsItsStockAndCaptionsToItself) {
    LiveDuel d;
    hotseat_match::runtime::NormalHotseatRuntime& inner = *d.session().inner();
    for (int i = 0; i < 3000 && !(inner.core().state.turn.phase == 1 && inner.core().state.turn.active()); ++i)
        ASSERT_TRUE(inner.step_tick(false).value());
    using hotseat_match::runtime::MatchHud;
    for (std::uint8_t team : {1, 2}) {
        d.turn_of(team);
        const MatchHud own = inner.hud();
        ASSERT_TRUE(std::ranges::any_of(own.menu_entries, [](const auto& e) { return e.ammunition != 0; }));
        const auto shown = std::static_pointer_cast<const MatchHud>(d.net->hud());
        ASSERT_NE(shown, nullptr);
        MatchHud blanked = own;
        for (auto& e : blanked.menu_entries) e.ammunition = 0;
        // The shown model names teams by their setup identity; the stock is what differs.
        EXPECT_EQ(shown->menu_entries, (team == 1 ? own : blanked).menu_entries) << "team " << int(team);
        EXPECT_EQ(shown->team_bars.size(), own.team_bars.size());
        // The classic weapon panel's list: the stock and choice only on the own seat.
        const std::vector<desktop::PaletteEntry> entries = d.net->weapon_palette_entries();
        ASSERT_EQ(entries.size(), own.menu_entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = own.menu_entries[i];
            const desktop::PaletteEntry wanted = team == 1
                                                     ? desktop::PaletteEntry{e.name, e.ammunition, e.usable, e.weapon}
                                                     : desktop::PaletteEntry{e.name, std::nullopt, false, e.weapon};
            EXPECT_EQ(entries[i], wanted) << "team " << int(team) << ", " << e.name;
        }
    }

    using hotseat_match::runtime::CaptionEvent;
    const std::vector<CaptionEvent> events = {
        {0, 1, {1, 0}, {}}, {0, 2, {1, 0}, {}}, {1, 2, {}, {}}, {2, 2, {5, 6}, {}}, {3, 0, {}, {}},
    };
    const auto drained = [&] {
        inner.description_commits().push_back({7, events, {}, {}, nullptr});
        std::vector<CaptionEvent> out;
        d.net->drain_descriptions([&](const hotseat_match::runtime::MatchDescriptionCommit& c) {
            EXPECT_EQ(c.tick, 7u);
            out = c.events;
        });
        return out;
    };
    EXPECT_EQ(drained(), (std::vector<CaptionEvent>{events[0], events[3], events[4]}));
    d.session().observer = true;
    EXPECT_EQ(drained(), events);
    d.turn_of(2);
    EXPECT_EQ(std::static_pointer_cast<const MatchHud>(d.net->hud())->menu_entries, inner.hud().menu_entries);
}

// Once the end-of-match barrier closes, the whole view darkens with its fade.
TEST(NetworkRuntime, TheEndOfMatchFadeTintsTheWholeView) {
    LiveDuel d;
    ui::Context ctx;
    const auto tint = [&]() -> std::optional<ui::Color32> {
        const std::vector<ui::ClippedShape> shapes = draw_frame(ctx, *d.net);
        if (shapes.empty()) return std::nullopt;
        const auto* rect = shapes.back().shape.get_if<ui::Shape::Rect>();
        if (rect == nullptr || rect->rect != ui::Rect{{0, 0}, {1280, 800}}) return std::nullopt;
        return rect->fill;
    };
    EXPECT_EQ(tint(), std::nullopt);
    d.session().end_session(net::EndReason::MatchOver);
    ASSERT_TRUE(d.session().finish);
    EXPECT_EQ(tint(), std::nullopt);  // waiting, no fade yet
    d.session().finish->state = network_lobby::session::FinishPresentation::kClosing;
    d.session().finish->fade = 1310 * 25;
    EXPECT_EQ(tint(), ui::Color32::from_rgba(0, 0, 0, 127));
    d.session().finish->fade = 65535 + 1310;
    EXPECT_EQ(tint(), ui::Color32::from_rgba(0, 0, 0, 255));
}

TEST(NetworkRuntime, NoResultWhileLiveAfterADisagreementOrBeforeTheBarrierPassed) {
    {
        LiveDuel d;
        EXPECT_EQ(d.net->result(), std::nullopt);
        d.session().end_session(net::EndReason::Disagreement);
        EXPECT_EQ(d.net->result(), std::nullopt);
    }
    LiveDuel d;
    d.session().end_session(net::EndReason::MatchOver);
    ASSERT_TRUE(d.session().finish);
    EXPECT_NE(d.session().finish->state, network_lobby::session::FinishPresentation::kDone);
    EXPECT_EQ(d.net->result(), std::nullopt);
}

}  // namespace
}  // namespace handler_rig
}  // namespace kx::client::network_match
