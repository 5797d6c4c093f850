// The match menu page: the look chosen each frame, the modern look's main
// and confirmation views, and what both looks leave to the page (the cursor
// sprite, the runtime told of an open-state change with the sounds, and a
// confirmed choice carried out).
#include "kx/client/match_ui/match_menu.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/match_runtime/match_page_state.hpp"
#include "kx/client/match_ui/action_controls.hpp"
#include "kx/client/match_ui/match_page_view.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/shell/shell_page.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/display_frame.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::match_ui {

namespace {

namespace action = hotseat_match::runtime::action;

constexpr ui::Color32 kBrown{107, 58, 18, 255};
constexpr ui::Color32 kCrimson{138, 13, 34, 255};
constexpr ui::Color32 kDarkBrown{58, 26, 8, 255};
// Colours go by a team's position in the series list, not by its identity, and wrap after six: the
// seventh line (index 6) gets the first colour again.
constexpr std::array<ui::Color32, 6> kTeamColours{{{232, 49, 63, 255},
                                                   {47, 127, 230, 255},
                                                   {63, 178, 75, 255},
                                                   {232, 181, 31, 255},
                                                   {162, 79, 224, 255},
                                                   {34, 184, 184, 255}}};
// The open menu asks for another frame after this delay, so its animations and availability checks
// go on without input.
constexpr ui::Duration kMenuRepaint = ui::kDisplayFrame;

// The wording of one choice that needs confirming. The entry is both the row's label and part of
// its widget id, so main_view and confirmation_view have to build the id from the same text.
struct ModernChoice {
    std::string_view entry;
    std::string_view question;
    std::string_view paragraph;
};
// confirmation_view indexes this table with the choice value itself, while main_view pairs rows 0,
// 1 and 2 with sudden death, draw and quit. The order here has to agree with those constants, or a
// question would be asked about a different action.
constexpr std::array<ModernChoice, 3> kModernChoices{{
    {"Force sudden death", "Start sudden death?", "The round goes straight to sudden death."},
    {"Draw game", "End this round as a draw?",
     "The round ends without a winner. Living revivo and their inventory are kept in the result."},
    {"Quit game", "Quit this match and return to setup?", "The match ends and you return to the game setup."},
}};

// What a frame of the menu learned of the match.
struct MenuInputs {
    // The match's session number. It ties the shared open record and the modern look's state to
    // one match.
    std::uint64_t key = 0;
    bool draw_available = false;
    bool sudden_death_available = false;
    // Empty until there is a series to report, in which case victory_lines shows a sentence in
    // place of the scores.
    std::optional<std::vector<desktop::RoundVictory>> series;
};

// Only sudden death and the draw depend on the match; quitting is always allowed.
// modern_match_menu uses this to withdraw a confirmation whose action has stopped being available.
bool choice_allowed(std::uint8_t choice, const MenuInputs& in) {
    if (choice == kForceSuddenDeath) return in.sudden_death_available;
    if (choice == kDrawGame) return in.draw_available;
    return true;
}

double input_time(const ui::Context& ctx) {
    double t = 0.0;
    ctx.with_input([&](ui::InputState& in) { t = in.time; });
    return t;
}

// Closes both halves of the state: the shared record, which report_open_state compares afterwards
// to tell the runtime, and the page's own view flags. Clearing only the first would reopen the
// menu on the view it was left in.
void close_modern(const ui::Context& ctx, ModernMatchMenu& mm, std::uint64_t key) {
    set_match_menu_open(ctx, key, false);
    mm.pending_choice = kNoChoice;
    mm.options_open = false;
}

// ---- the modern look's views ----

std::uint8_t confirmation_view(menu::MenuFrame& frame, ModernMatchMenu& mm, ui::Rect page, std::uint64_t key) {
    const float u = frame.u;
    // Copied because close_modern resets mm.pending_choice before this value is returned. The
    // caller enters only with a real choice pending, which keeps the table index below in range.
    const std::uint8_t choice = mm.pending_choice;
    const ModernChoice& text = kModernChoices[choice];
    const ui::Rect card =
        menu::paint_menu_title_card(frame, page, {30.0f * u, 17.0f * u}, text.question, std::nullopt, mm.changed_at);
    menu::paint_menu_paragraph(frame.ui.painter(), text.paragraph, kBrown, card.min.x, card.min.y, card.width(),
                               u);
    // The two buttons fill the bottom 3u of the card and are centred as a pair: 9u for No, a gap
    // of 1u and 9u for Yes make 19u, hence the start 9.5u left of the centre.
    const float top = card.max.y - 3.0f * u;
    const float left = card.center().x - 9.5f * u;
    const ui::Rect no{{left, top}, {left + 9.0f * u, card.max.y}};
    const ui::Rect yes{{left + 10.0f * u, top}, {left + 19.0f * u, card.max.y}};
    const ui::Id no_id = ui::Id::from_text("menu-match-no");
    // main_view asks for focus on this id when it opens the confirmation, so the keyboard starts
    // on the answer that changes nothing.
    const menu::MenuInteraction said_no = menu::menu_option_row(frame, no_id, no, "No", 0, true);
    menu::remember_focus_order(frame, no_id);
    const menu::MenuInteraction said_yes =
        menu::menu_option_row(frame, ui::Id::from_text("menu-match-yes"), yes, "Yes", 0, true);
    // Yes closes the menu before returning the choice. match_menu_page then reports the closing to
    // the runtime first and carries the choice out after it, within the same frame.
    if (said_yes.activated) {
        menu::queue_cue(frame.cues, menu::Cue::Press);
        close_modern(frame.ui.ctx(), mm, key);
        return choice;
    }
    // A back request counts as No, and the exchange clears it while reading it. Only the question
    // is dropped; the menu stays open and shows the main view on the next frame.
    if (said_no.activated || std::exchange(frame.focus.back, false)) {
        menu::queue_cue(frame.cues, menu::Cue::Back);
        mm.pending_choice = kNoChoice;
        // Puts the focus back on the row that asked the question, using the same id pair as the
        // entries of main_view.
        mm.pending_focus = ui::Id::from_pair("menu-match-choice", text.entry);
    }
    return kNoChoice;
}

void victory_lines(menu::MenuFrame& frame, ui::Rect card, const MenuInputs& in, std::span<const MenuTeamRow> rows,
                   float top) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    // A missing series gets one explanatory line, for which main_view has reserved the height of
    // one row.
    if (!in.series) {
        const ui::Rect line{{card.min.x, top}, {card.max.x, top + 1.7f * u}};
        const std::string_view text = "Round victories appear once the series begins.";
        const ui::Vec2 size = menu::measure_menu_text(frame.ui.ctx(), text, menu::MenuTextStyle::body(kBrown), 0.85f * u);
        menu::paint_menu_text(painter, text, menu::MenuTextStyle::body(kBrown), line.min.x,
                              line.center().y - size.y / 2.0f, 0.85f * u);
        return;
    }
    for (std::size_t i = 0; i < in.series->size(); ++i) {
        const desktop::RoundVictory& v = (*in.series)[i];
        // A team without a matching row keeps this general name, so its victories are still
        // listed.
        std::string name = "Team";
        for (const MenuTeamRow& row : rows)
            if (row.identity == v.team) name = row.name;
        // Rows are 1.7u high and stacked from top. main_view uses the same 1.7u for the card's
        // height and for the start of the buttons, so the figures have to change together.
        const ui::Rect line{{card.min.x, top + 1.7f * u * static_cast<float>(i)},
                            {card.max.x, top + 1.7f * u * static_cast<float>(i + 1)}};
        const float mid = line.center().y;
        painter.rect_filled(ui::Rect{{line.min.x + 0.1f * u, mid - 0.55f * u}, {line.min.x + 0.5f * u, mid + 0.55f * u}},
                            ui::CornerRadius::same(0.2f * u), kTeamColours[i % kTeamColours.size()]);
        const ui::Vec2 name_size = menu::measure_menu_text(frame.ui.ctx(), name, menu::MenuTextStyle::body(kDarkBrown), u);
        menu::paint_menu_text(painter, name, menu::MenuTextStyle::body(kDarkBrown), line.min.x + u,
                              mid - name_size.y / 2.0f, u);
        const std::string wins = fmt::format("{}", v.wins);
        const ui::Vec2 wins_size =
            menu::measure_menu_text(frame.ui.ctx(), wins, menu::MenuTextStyle::body(kCrimson), 1.1f * u);
        menu::paint_menu_text(painter, wins, menu::MenuTextStyle::body(kCrimson), line.max.x - wins_size.x,
                              mid - wins_size.y / 2.0f, 1.1f * u);
        // Painted text is not a widget by itself. Registering the line gives it one readable label
        // that joins name and score, such as "Red: 2 round wins".
        frame.ui.ctx().register_widget(
            ui::Id::with_number("menu-match-wins", i), line,
            ui::WidgetInfo::labelled(ui::WidgetType::Label, true, fmt::format("{}: {} round wins", name, v.wins)));
    }
}

// The main view; a press of "Return to match" or the back request closes
// the menu.
void main_view(menu::MenuFrame& frame, ModernMatchMenu& mm, ui::Rect page, const MenuInputs& in,
               std::span<const MenuTeamRow> rows) {
    const float u = frame.u;
    // At least one line is counted, so that a missing or empty series leaves the same room as a
    // single team. With three teams the card asks for 26.3 + 5.1 = 31.4u of height, with none for
    // 28u.
    const std::size_t lines = in.series ? std::max<std::size_t>(in.series->size(), 1) : 1;
    const ui::Rect card = menu::paint_menu_title_card(
        frame, page, {28.0f * u, (26.3f + 1.7f * static_cast<float>(lines)) * u}, "Match menu", std::nullopt,
        mm.changed_at);
    menu::paint_menu_caps(frame.ui.painter(), "Round victories", kCrimson, card.min, u);
    menu::register_menu_widget(frame.ui, ui::Id::from_text("menu-match-victories"),
                               ui::Rect{card.min, {card.max.x, card.min.y + 1.1f * u}}, ui::WidgetType::Label,
                               "Round victories", true);
    const float first_line = card.min.y + 1.3f * u;
    victory_lines(frame, card, in, rows, first_line);

    // One button of the main view. The first two carry kNoChoice because they act at once instead
    // of leading to a confirmation.
    struct Entry {
        std::string_view label;
        ui::Id id;
        bool enabled;
        std::uint8_t choice;
    };
    // The loop below recognises "Return to match" and "Options" by their positions 0 and 1 and
    // treats everything after them as a choice to confirm. A new entry that needs no confirmation
    // needs its own branch there.
    const std::array<Entry, 5> entries{{
        {"Return to match", ui::Id::from_text("menu-match-return"), true, kNoChoice},
        {"Options", ui::Id::from_text("menu-match-options"), true, kNoChoice},
        {kModernChoices[0].entry, ui::Id::from_pair("menu-match-choice", kModernChoices[0].entry),
         in.sudden_death_available, kForceSuddenDeath},
        {kModernChoices[1].entry, ui::Id::from_pair("menu-match-choice", kModernChoices[1].entry), in.draw_available,
         kDrawGame},
        {kModernChoices[2].entry, ui::Id::from_pair("menu-match-choice", kModernChoices[2].entry), true, kQuitGame},
    }};
    // The buttons start 1u below the last victory line. With three teams that is 1.3 + 5.1 + 1 =
    // 7.4u under the card's top; each then takes 2.8u of a 3.4u step.
    const float top = first_line + 1.7f * u * static_cast<float>(lines) + u;
    const double now = frame.time;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const float y = top + 3.4f * u * static_cast<float>(i);
        const ui::Rect rect{{card.min.x, y}, {card.max.x, y + 2.8f * u}};
        const menu::MenuInteraction r = menu::menu_option_row(frame, e.id, rect, e.label, 0, e.enabled);
        if (i == 0) menu::remember_focus_order(frame, e.id);
        // A disabled row does not activate, but pointer input on it is answered with the refusal
        // sound and a notice naming the entry, so the press is not silently lost.
        if (!r.activated && r.pointer != 0 && !e.enabled) {
            menu::queue_cue(frame.cues, menu::Cue::Refuse);
            menu::show_menu_notice(frame, std::string(e.label), std::string(kNotAvailable));
            continue;
        }
        if (!r.activated) continue;
        if (i == 0) {
            menu::queue_cue(frame.cues, menu::Cue::Back);
            // The key can be dereferenced because modern_match_menu calls reset_for, which sets
            // it, before any view is drawn.
            close_modern(frame.ui.ctx(), mm, *mm.key);
        } else if (i == 1) {
            menu::queue_cue(frame.cues, menu::Cue::Quit);
            mm.options_open = true;
            // The options start at the top with no remembered row, so keep_focus_visible treats
            // the first focused row there as new and scrolls to it if needed.
            mm.options_scroll = {};
            mm.options_last_focus.reset();
            mm.changed_at = now;
            frame.focus.clear_remembered();
        } else {
            menu::queue_cue(frame.cues, menu::Cue::Quit);
            // Nothing is carried out here. The choice is only stored, and the next frame draws its
            // confirmation, since this frame's view has already been picked.
            mm.pending_choice = e.choice;
            mm.changed_at = now;
            mm.pending_focus = ui::Id::from_text("menu-match-no");
        }
    }
    // The exchange comes first so that the back request is used up even when a row was activated
    // in the same frame. The other two tests then keep it from closing a menu that has just moved
    // on to a confirmation or the options.
    if (std::exchange(frame.focus.back, false) && mm.pending_choice == kNoChoice && !mm.options_open) {
        menu::queue_cue(frame.cues, menu::Cue::Back);
        close_modern(frame.ui.ctx(), mm, *mm.key);
    }
}

// Steps 3 to 5 of the modern look; the confirmed choice, if any.
std::uint8_t modern_match_menu(MatchPageView& view, ui::Ui& ui, std::span<const MenuTeamRow> rows, bool halted,
                               const MenuInputs& in) {
    const ui::Context& ctx = ui.ctx();
    ModernMatchMenu& mm = view.match_menu;
    // Has to come before anything reads mm: it drops the views left over from another match and
    // sets the key that main_view dereferences.
    mm.reset_for(in.key);
    const bool open = match_menu_state(ctx, in.key).open;
    // A halted match forces the menu shut and returns before Escape is looked at, so the key is
    // neither consumed nor able to open the menu.
    if (halted) {
        if (open) set_match_menu_open(ctx, in.key, false);
        mm.pending_choice = kNoChoice;
        mm.options_open = false;
        return kNoChoice;
    }
    // Availability can change while a question is on screen. If a draw is pending and the match no
    // longer allows one, the question is dropped here and this same frame shows the main view
    // instead.
    if (mm.pending_choice != kNoChoice && !choice_allowed(mm.pending_choice, in)) mm.pending_choice = kNoChoice;
    // While closed, the only work is to watch for Escape. The view flags are cleared as well,
    // because the shared record can be closed from outside this look, for example when the runtime
    // refuses the opening.
    if (!open) {
        mm.options_open = false;
        mm.pending_choice = kNoChoice;
        mm.pending_focus.reset();
        std::uint32_t escape = 0;
        ctx.with_input([&](ui::InputState& input) {
            // The key is consumed, so nothing that reads input later in the frame acts on the same
            // press. Once the menu is open this branch is not reached.
            escape = input.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape);
        });
        if (escape == 0) return kNoChoice;
        set_match_menu_open(ctx, in.key, true);
        mm.changed_at = input_time(ctx);
        mm.focus.clear_remembered();
        // Clears the animation values left from earlier menu use before the first open frame is
        // drawn.
        view.menu.animations.values.clear();
        menu::queue_cue(view.menu.cue_queue, menu::Cue::Quit);
        view.play_menu_cues();
        // The opening frame only records the change and draws no menu, so another frame is
        // requested at once to show it.
        ctx.request_repaint();
        return kNoChoice;
    }

    const ui::Rect content = ctx.content_rect();
    const float u = match_menu_unit(content.width(), content.height(), view.menu_scale);
    const ui::LayerId layer = ui::LayerId::floating(ui::Id::from_text("menu-match-layer"));
    ctx.register_floating_area(layer, content);
    // The menu's veil covers the whole match: what lies under it (the
    // world's labels, the match's controls) takes no input and reads as
    // blocked.
    ctx.set_modal_layer(layer);
    ui::UiOptions options;
    options.layer = layer;
    options.max_rect = content;
    ui::Ui region = ui::Ui::create(ctx, ui::Id::from_text("menu-match-layer"), options);
    region.set_clip_rect(content);

    // The focus has to be read before menu_frame_input changes it; follow receives this earlier
    // value along with the updated navigation.
    const std::optional<ui::Id> started_with = mm.navigation.focus;
    menu::menu_frame_input(mm.navigation, ctx);
    mm.focus.follow(mm.navigation, started_with);
    // A focus wanted by the previous view is applied after the normal navigation, so it wins over
    // it. The exchange makes it a single move, leaving later frames free to navigate.
    if (auto wanted = std::exchange(mm.pending_focus, std::nullopt)) menu::move_menu_focus(mm.focus, *wanted);
    // The views collect their sounds here. They join the page's queue after drawing and are played
    // together.
    std::vector<std::uint8_t> cues;
    menu::MenuFrame frame{region, mm.focus, view.menu.animations, cues, mm.notice, u, menu::kDeviceKeyboard,
                          input_time(ctx), {}, {}, false, {}};

    // The page keeps 4% of the width free on each side, 2u above and 5.5u below. The prompt bar
    // lies in that lower band, from 4.5u to 1u above the window's bottom edge. A window 1000
    // points wide gives a page from 40 to 960.
    const ui::Rect page{{content.min.x + 0.04f * content.width(), content.min.y + 2.0f * u},
                        {content.max.x - 0.04f * content.width(), content.max.y - 5.5f * u}};
    // The card's backdrop dims its page; the bands of the window around the
    // page take the same veil, so the whole match lies under it.
    const ui::Color32 veil = menu::menu_title_backdrop(frame, mm.changed_at);
    // The top and bottom bands take the full width and the side bands only the page's height. They
    // therefore meet without overlapping; an overlap would blend the translucent veil twice and
    // darken the corners.
    for (const ui::Rect band : {ui::Rect{content.min, {content.max.x, page.min.y}},
                                ui::Rect{{content.min.x, page.max.y}, content.max},
                                ui::Rect{{content.min.x, page.min.y}, {page.min.x, page.max.y}},
                                ui::Rect{{page.max.x, page.min.y}, {content.max.x, page.max.y}}})
        region.painter().rect_filled(band, ui::CornerRadius{}, veil);
    std::uint8_t confirmed = kNoChoice;
    // A pending confirmation takes precedence over the options, and the main view is what remains.
    // The flags are tested once, before drawing, so a view that changes them shows its successor
    // on the next frame.
    if (mm.pending_choice != kNoChoice)
        confirmed = confirmation_view(frame, mm, page, in.key);
    else if (mm.options_open)
        match_menu_options(view, frame, mm, page);
    else
        main_view(frame, mm, page, in, rows);

    // Built after the view has run, so the prompt already reads "Change" in the frame in which the
    // options were opened.
    const std::array<menu::Prompt, 2> prompts{
        {menu::Prompt{0, mm.options_open ? "Change" : "Select"}, menu::Prompt{1, "Back"}}};
    const ui::Rect bar{{page.min.x, content.max.y - 4.5f * u}, {page.max.x, content.max.y - u}};
    (void)menu::paint_menu_prompt(frame, bar, prompts);
    menu::paint_menu_timed_text(frame, menu::menu_notice_rect(bar, u));
    view.menu.cue_queue.insert(view.menu.cue_queue.end(), cues.begin(), cues.end());
    view.play_menu_cues();
    ctx.request_repaint_after(kMenuRepaint);
    return confirmed;
}

// ---- what both looks leave to the page ----

// Step 6: the original menu cursor sprite.
void draw_marker(MatchPageView& view, const ui::Context& ctx, const MatchMenuState& state) {
    // The marker is drawn only while the record is open and holds one. set_match_menu_open clears
    // it, so a change made through that function leaves no old cursor behind.
    const std::optional<MatchSlot> match = state.open && state.marker ? view.match() : std::nullopt;
    if (!match) return;
    const MatchMenuMarker& m = *state.marker;
    const ui::Painter painter = ctx.layer_painter(m.layer).with_clip_rect(m.clip);
    auto drawn = match->runtime->draw_match_menu_marker(painter, m.point);
    // A failure is shown as the page's action status and leaves the system pointer alone.
    if (!drawn) {
        match->page.action_status = fmt::format(fmt::runtime(kCursorUnavailable), drawn.error());
        return;
    }
    // The system pointer is hidden only once the sprite has really been drawn, otherwise the
    // player would have no pointer at all.
    if (*drawn) ctx.set_hover_cursor(m.widget, ui::CursorIcon::Hidden);
}

// Step 7: the runtime told of a change, then the sound the record asks for.
void report_open_state(MatchPageView& view, const ui::Context& ctx, std::uint64_t key, bool was_open) {
    // Relies on match_menu_page having found a match with a runtime earlier in the same frame.
    const std::optional<MatchSlot> match = view.match();
    desktop::HotseatRuntime& runtime = *match->runtime;
    // Read again here because the look may have changed the record since was_open was taken.
    MatchMenuState state = match_menu_state(ctx, key);
    // Only the difference over the whole frame counts: a menu opened and closed again within one
    // frame is not reported.
    if (state.open != was_open) {
        if (auto told = runtime.match_menu_changed(state.open); !told) {
            const bool opening = state.open;
            // A refusal leaves the menu closed whichever way the change went, with the record's
            // pending choice and marker dropped and the focus asked back. The extra effect sounds
            // only when an opening was refused.
            state.open = false;
            state.return_focus_request = true;
            state.pending_choice = kNoChoice;
            state.marker.reset();
            match->page.action_status = told.error();
            if (opening) runtime.presentation_effect(kRefusedOpeningEffect);
        }
    }
    // The request is cleared in the copy before it is stored, so the sound plays once. For the
    // modern look set_match_menu_open clears the request, and its sounds go through the cue queue
    // instead.
    if (std::exchange(state.sound_request, false)) runtime.presentation_effect(state.sound_effect);
    store_match_menu_state(ctx, state);
}

// Step 8: a confirmed choice, only for the match the look served.
void carry_out(MatchPageView& view, std::uint64_t served, std::uint8_t choice, bool halted) {
    if (choice == kNoChoice) return;
    // The match is looked up again and compared with the session the look served, so a choice
    // confirmed for one match cannot end or change another.
    if (const std::optional<MatchSlot> match = view.match(); !match || match->session != served) return;
    if (choice == kQuitGame) {
        view.go_back();
        return;
    }
    // Passed along with the action: true only while the Match page is showing and the match is not
    // halted. Quitting does not depend on it.
    const bool live = view.page() == shell::ShellPage::Match && !halted;
    if (choice == kDrawGame)
        send_hud_action(view, action::Draw{}, live);
    else
        send_hud_action(view, action::SuddenDeath{}, live);
}

}  // namespace

float match_menu_unit(float width, float height, float text_scale) {
    // The clamp comes before the text scale, so enlarged text can exceed 22. A 1280 by 720 window
    // gives (1344 + 252) / 100 = 15.96; 1920 by 1080 gives 23.94, held to 22, which a scale of 1.5
    // turns into 33.
    return std::clamp((width * 1.05f + height * 0.35f) / 100.0f, 13.0f, 22.0f) * text_scale;
}

std::uint16_t options_text_percent(float text_scale) {
    const float percent = std::round(text_scale * 100.0f);
    // Written as a negated comparison so that a NaN scale also ends up at 100. The result stays
    // within 100 to 200, which makes the narrowing cast exact: 1.25 gives 125, 0.8 gives 100 and
    // 2.5 gives 200.
    if (!(percent >= 100.0f)) return 100;
    return static_cast<std::uint16_t>(std::min(percent, 200.0f));
}

std::vector<MenuTeamRow> match_menu_rows(const MatchPageView& view) {
    std::vector<MenuTeamRow> rows;
    const std::optional<MatchSlot> match = view.match();
    if (!match || !match->runtime) return rows;
    // The cast is unchecked, so the runtime's hud has to be a MatchHud. Without a match, a runtime
    // or a hud the list is empty and the victory lines fall back to "Team".
    auto hud = std::static_pointer_cast<const hotseat_match::runtime::MatchHud>(match->runtime->hud());
    if (!hud) return rows;
    for (const auto& bar : hud->team_bars) rows.push_back({bar.identity, bar.name});
    return rows;
}

void match_menu_page(MatchPageView& view, ui::Ui& ui, std::span<const MenuTeamRow> rows, bool halted) {
    const std::optional<MatchSlot> match = view.match();
    if (!match || !match->runtime) return;
    const ui::Context& ctx = ui.ctx();
    desktop::HotseatRuntime& runtime = *match->runtime;
    MenuInputs in;
    in.key = match->session;
    in.draw_available = runtime.draw_request_available();
    in.sudden_death_available = runtime.sudden_death_request_available();
    in.series = view.round_victories();
    // Has to be sampled before either look runs, since both may change the record;
    // report_open_state detects the change against this value.
    const bool was_open = match_menu_state(ctx, in.key).open;

    // The original look reports which match it served, while the modern one always serves the
    // current key. carry_out checks the value against the match then in place.
    std::uint64_t served = in.key;
    std::uint8_t confirmed = kNoChoice;
    // Both switches have to be on for the modern look; with either off the original menu is used.
    if (view.modern_menus && view.modern_hud_navigation) {
        confirmed = modern_match_menu(view, ui, rows, halted, in);
    } else {
        const OriginalMenuOutcome out = original_match_menu(
            ui, in.key, !halted, in.draw_available, in.sudden_death_available, in.series, rows, view.full_window_match);
        served = out.key;
        confirmed = out.confirmed;
    }
    draw_marker(view, ctx, match_menu_state(ctx, in.key));
    // The runtime hears of the closing before a confirmed draw, sudden death or quit reaches it,
    // so this call has to stay ahead of carry_out.
    report_open_state(view, ctx, in.key, was_open);
    carry_out(view, served, confirmed, halted);
}

}  // namespace kx::client::match_ui
