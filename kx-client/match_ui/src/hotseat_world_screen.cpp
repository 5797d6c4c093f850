// The windowed match page, top to bottom in the page's own steps.
#include "kx/client/match_ui/hotseat_world_screen.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/match_runtime/match_page_state.hpp"
#include "kx/client/match_ui/match_page_view.hpp"
#include "kx/client/hotseat_match/presentation/announcements.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/match_ui/action_controls.hpp"
#include "kx/client/match_ui/game_control_settings_window.hpp"
#include "kx/client/match_ui/committed_descriptions.hpp"
#include "kx/client/shell/shell_page.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::match_ui {

namespace {

using hotseat_match::runtime::MatchHud;

constexpr std::uint8_t kScrollCentre = 1;
constexpr float kSmallText = 11.0f;
constexpr float kHeadingText = 22.0f;
// The world's share of the page: its width, at most this tall.
constexpr float kWorldAspect = 0.6f;
constexpr float kWorldMaxHeight = 560.0f;
// Below this the world's lines, its control strip and a canvas of some use
// no longer fit: the page scrolls instead.
constexpr float kWorldMinHeight = 300.0f;

// The id hangs on the page and the name, not on the order of drawing, so a part keeps its id when
// an optional part above it comes or goes. Names must differ within one page.
ui::UiOptions child_of(const ui::Ui& page, std::string_view name) {
    ui::UiOptions options;
    options.id = ui::Id::child_str(page.id(), name);
    return options;
}

// Call it after the part has been drawn, as it reads the part's final extent. A parent cursor at
// 200 and a part ending at 245 reserve 45; without it the next part would be drawn over this one.
void advance(ui::Ui& parent, const ui::Ui& part) {
    parent.reserve({part.min_rect().width(), part.min_rect().max.y - parent.cursor().y});
}

void live_label(ui::Ui& ui, const std::string& text) {
    const ui::Response r = ui::Label(ui::WidgetText(text)).ui(ui);
    ui.ctx().edit_accessible_node(r.id, [](ui::AccessNode& n) {
        n.live = ui::Live::Polite;
        n.live_atomic = true;
    });
}

// Step 1: the Control kelbo controls while the match takes gameplay input.
void control_kelbo_controls(MatchPageView& view, ui::Ui& ui) {
    desktop::ControlsState& c = view.controls;
    const ui::Response kelbo = focus_visible_button(ui, "Control kelbo");
    // Recorded anew in each frame that draws the button, which restores it after the reset below.
    c.control_kelbo = kelbo.id;
    if (kelbo.clicked) {
        c.bindings_engaged = true;
        kelbo.request_focus();
    }
    ui::Label(ui::WidgetText("Activate Control kelbo to use game bindings; Escape / controller Select returns to HUD "
                             "navigation. Charge/fire uses press/release.")
                  .with_size(kSmallText))
        .ui(ui);
    if (ui::Button(ui::WidgetText("Edit game controls")).ui(ui).clicked) {
        // Leaving the mode releases every held gameplay input first.
        view.release_held_inputs();
        // Clears the id recorded earlier in this same frame, so the button no longer counts as the
        // control target while the settings are being opened.
        c.control_kelbo.reset();
        c.controls_window_open = true;
    }
    if (!c.input.notice.empty()) ui::Label(ui::WidgetText(c.input.notice)).ui(ui);
    // Checked after the button above, so the window appears in the frame of the click. When this
    // step is skipped the window is not drawn from here, but its open flag stays set.
    if (c.controls_window_open) game_control_settings_window(view, ui);
}

// The key under which hotseat_world_screen() stores the height of the rest of the page and
// world_region() reads it a frame later. Both have to pass the same page, since the key hangs on
// its id.
ui::Id page_rest_id(const ui::Ui& page) { return ui::Id::child_str(page.id(), "hotseat-world-page-rest"); }

// Step 2: the world and its overlay, as wide as the page and as tall as
// the page's visible height leaves it beside the rest of the page (as tall
// as it was last frame), so that the whole page shows without scrolling
// where the window has room for it. Its height, for the page's record.
float world_region(ui::Ui& page, desktop::HotseatRuntime& runtime) {
    const float width = std::max(page.available_width(), 1.0f);
    // A page 800 wide allows a height of 480; one 1200 wide would allow 720 and is held to 560.
    const float cap = std::min(width * kWorldAspect, kWorldMaxHeight);
    std::optional<float> rest;
    page.ctx().with_typed_values([&](ui::TypedValues& v) { rest = v.get_value<float>(page_rest_id(page)); });
    // No stored rest means that no frame of this page has been measured yet, so the world takes
    // its full cap.
    const float height = rest ? world_height(page.clip_rect().height(), *rest, cap) : cap;
    const ui::Rect rect = ui::Rect::from_min_size(page.cursor(), {width, height});
    ui::UiOptions options = child_of(page, "hotseat-world");
    options.max_rect = rect;
    ui::Ui world = page.new_child(options);
    runtime.draw(world);
    // What the world draws past its rectangle (a failure line under the
    // canvas) pushes the captions down rather than lying over them.
    page.reserve({width, std::max(height, world.min_rect().max.y - rect.min.y)});
    // The planned height without any overflow, so a failure line under the canvas is counted with
    // the rest of the page and the next frame leaves room for it.
    return height;
}

// Step 10: the committed audio notices.
void audio_notices(ui::Ui& page, const MatchPageState& state) {
    ui::Ui notices = page.new_child(child_of(page, "committed-bank-audio-notice"));
    // The warning colour marks a failure and a default fallback; speech that was selected keeps
    // the normal text colour.
    const ui::Color32 notice = page.style().warn_fg_color;
    if (state.audio_failure)
        ui::Label(ui::WidgetText(fmt::format("Most recent committed audio failure: {}", *state.audio_failure))
                      .with_colour(notice))
            .ui(notices);
    if (state.bank_speech) {
        ui::WidgetText text(fmt::format("Last committed bank speech: {} ({})", state.bank_speech->cue,
                                        state.bank_speech->default_fallback ? "default fallback" : "selected"));
        if (state.bank_speech->default_fallback) text.colour = notice;
        ui::Label(std::move(text)).ui(notices);
    }
    advance(page, notices);
}

// Null when no bar belongs to the team. The pointer leads into the HUD passed in, so it is valid
// only as long as that HUD.
const std::string* row_name(const MatchHud& hud, std::uint64_t team) {
    for (const auto& row : hud.team_bars)
        if (row.identity == team) return &row.name;
    return nullptr;
}

// Writes the world's height only when the world is drawn and otherwise leaves the caller's value.
// It has early returns, which is why the page is measured in the caller and not at the end here.
void page_steps(bool halted, bool finished, MatchPageView& view, const MatchHud& hud, ui::Ui& ui, float& world) {
    // An empty state that stands in when there is no runtime, so the steps below can read the page
    // state without a null check.
    static const MatchPageState kNoMatch;
    const std::optional<MatchSlot> match = view.match();
    desktop::HotseatRuntime* runtime = match ? match->runtime : nullptr;
    MatchPageState* state = runtime != nullptr ? &match->page : nullptr;
    const MatchPageState& shown = state != nullptr ? *state : kNoMatch;
    const bool menu_open = runtime != nullptr && view.match_menu_open(ui.ctx());
    // Decides whether clicks are sent, not whether controls are drawn: draw_action_controls()
    // still shows them when this is false.
    const bool live = runtime != nullptr && !halted && view.page() == shell::ShellPage::Match;

    // A halted match or an open menu drops this step altogether, so the line about the engine not
    // accepting controls shows in neither case.
    if (!halted && !menu_open) {
        if (live && runtime->input_context())
            control_kelbo_controls(view, ui);
        else
            ui::Label(ui::WidgetText("The match engine does not accept gameplay controls yet.")).ui(ui);
    }
    if (!halted && runtime != nullptr) {
        world = world_region(ui, *runtime);
        ui::Ui captions = ui.new_child(child_of(ui, "hotseat-captions"));
        draw_committed_descriptions(shown.descriptions, captions);
        advance(ui, captions);
    }
    // Not tied to halted, unlike the world above, so the way to the match menu stays while the
    // match is halted.
    if (runtime != nullptr) {
        ui::Ui navigation = ui.new_child(child_of(ui, "hotseat-navigation"));
        view.match_menu_navigation(navigation);
        advance(ui, navigation);
    }

    ui::Label(ui::WidgetText("Local hotseat").with_size(kHeadingText)).ui(ui);
    if (shown.artillery)
        ui::Label(ui::WidgetText("Artillery: ground walking and jumps are disabled. Weapons, tools and forced movement "
                                 "keep their normal rules."))
            .ui(ui);
    for (std::size_t i = 0; i < hud.team_bars.size(); ++i) {
        const auto& row = hud.team_bars[i];
        // The number is the bar's place in the list counted from 1, not the team's identity.
        ui::Label(ui::WidgetText(fmt::format("Team {}: {} \u00b7 Health: {}", i + 1, row.name, row.health))).ui(ui);
    }
    if (hud.active_kelbo) {
        const std::string* team = row_name(hud, hud.active_kelbo->identity);
        ui::Label(ui::WidgetText(fmt::format("Active kelbo: {} \u00b7 Team: {} \u00b7 Health: {}", hud.active_kelbo->name,
                                             team != nullptr ? *team : std::string(), hud.active_kelbo->health)))
            .ui(ui);
    }
    if (!shown.turn_notice.empty()) {
        ui::Ui notice = ui.new_child(child_of(ui, "hotseat-turn-notice"));
        live_label(notice, shown.turn_notice);
        advance(ui, notice);
    }
    audio_notices(ui, shown);

    ui::UiOptions controls;
    controls.id = ui::Id::from_text("hotseat-action-controls");
    // The controls are greyed rather than removed, so the page keeps its layout when the menu
    // opens.
    controls.disabled = halted || menu_open;
    ui::Ui actions = ui.new_child(controls);
    draw_action_controls(view, actions, hud, live);
    advance(ui, actions);

    if (shown.diagnostics)
        if (auto text = compact_weapon_palette_diagnostic(ui.ctx()))
            ui::Label(ui::WidgetText(*text).with_size(kSmallText)).ui(ui);
    if (auto text = hotseat_match::presentation::read_announcement_diagnostic(ui.ctx()))
        ui::Label(ui::WidgetText(*text).with_size(kSmallText)).ui(ui);
    // A finished match shows neither the action status nor the button for ending it.
    if (finished) return;
    if (!shown.action_status.empty()) {
        ui::Ui status = ui.new_child(child_of(ui, "hotseat-action-status"));
        live_label(status, shown.action_status);
        advance(ui, status);
    }
    if (menu_open) return;
    if (focus_visible_button(ui, "End match and return to setup").clicked) view.go_back();
}

}  // namespace

// A button that keeps itself in view for keyboard and controller navigation, where focus can land
// on one outside the visible part of the page.
ui::Response focus_visible_button(ui::Ui& ui, std::string_view text) {
    const ui::Response r = ui::Button(ui::WidgetText(text)).ui(ui);
    const ui::Rect clip = ui.clip_rect();
    // Counts as hidden as soon as either corner lies outside the clip, so a button cut off in part
    // is brought fully into view.
    const bool hidden = !(clip.contains(r.rect.min) && clip.contains(r.rect.max));
    // Asks for scrolling on gaining focus, and afterwards only while the button is not fully
    // visible. Asking in every frame would hold the page at the focused button even when nothing
    // is cut off.
    if (r.has_focus() && (r.gained_focus || hidden)) r.scroll_to_me(kScrollCentre);
    return r;
}

std::optional<std::string> compact_weapon_palette_diagnostic(const ui::Context& ctx) {
    std::optional<std::string> text;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        text = v.get_value<std::string>(ui::Id::from_text(kCompactWeaponPaletteDiagnosticKey));
    });
    // An empty text counts as no diagnostic, so the page does not draw a blank line for it.
    if (text && text->empty()) return std::nullopt;
    return text;
}

std::optional<std::vector<team_import::SelectedTeam>> selected_team_import(const team_import::TeamImport& import,
                                                                           const team_import::TeamSelectors& selection) {
    // A selection that fails comes back as no value, without the reason; otherwise the list is
    // moved out of the local result rather than copied.
    auto teams = import.selected(selection);
    if (!teams) return std::nullopt;
    return std::move(*teams);
}

// With 900 visible, a rest of 500 and a cap of 480 the world gets 400; with 700 visible the 200
// left is raised to 300 and the page scrolls. A narrow page can have a cap below 300, say 240, and
// the inner min then lowers the floor to it, as std::clamp needs its bounds in order.
float world_height(float visible, float rest, float cap) {
    return std::clamp(visible - rest, std::min(kWorldMinHeight, cap), cap);
}

void hotseat_world_screen(bool halted, bool finished, MatchPageView& view, const MatchHud& hud, ui::Ui& ui) {
    // Taken before anything is drawn, so the measure below covers just this page and not what lies
    // above it in the area.
    const float top = ui.cursor().y;
    float world = 0.0f;
    page_steps(halted, finished, view, hud, ui, world);
    // A page 980 tall with a world of 480 leaves 500. Because the world's own height is taken out,
    // resizing it does not change the result, and the layout settles instead of swinging from
    // frame to frame.
    const float rest = std::max(0.0f, ui.min_rect().max.y - top - world);
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.insert_value<float>(page_rest_id(ui), rest); });
}


void hotseat_match_content(MatchPageView& view, ui::Ui& area, bool finished) {
    // Stays at its defaults when there is no match, runtime or model, so the page can still be
    // drawn.
    MatchHud hud;
    const std::optional<MatchSlot> match = view.match();
    if (match && match->runtime)
        if (auto model = std::static_pointer_cast<const MatchHud>(match->runtime->hud())) hud = *model;
    const bool halted = match && match->page.halted;
    ui::ScrollArea::vertical().show(area, [&](ui::Ui& content) {
        hotseat_world_screen(halted, finished, view, hud, content);
        // The slot is asked for again because the page may have called go_back() in the meantime,
        // so the one read at the top may no longer be current.
        if (const std::optional<MatchSlot> after = view.match(); after && after->runtime)
            after->runtime->draw_status(content);
    });
}

}  // namespace kx::client::match_ui
