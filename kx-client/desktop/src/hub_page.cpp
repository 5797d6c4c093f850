// The frontend hub's screens. Each is thin: a heading, a few texts and
// buttons, and the cards or page operations that lead on. The page keeps no
// state of its own; what it changes lives in the shell.
#include "kx/client/desktop/hub_page.hpp"

#include <algorithm>
#include <string>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/hub_cards.hpp"
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend/home_host.hpp"
#include "kx/client/frontend/quick_setup.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

using desktop::DesktopPage;

constexpr std::uint8_t kNoAlign = 0xFF;
constexpr ui::Duration kLoadingRepaint{0, 50'000'000};
constexpr std::string_view kDefaultWeaponsFailed = "Default weapons could not be loaded. ";

// The pages of other subsystems; a shell without its own pages gets the
// program's.
FramePages& pages_of(desktop::DesktopShell& shell) {
    // One instance serves all shells that bring no pages of their own, so state kept in it is
    // shared between them and lasts until the program ends.
    static FramePages program_pages;
    return shell.frontend.pages ? *shell.frontend.pages : program_pages;
}

void heading(ui::Ui& ui, std::string text) { ui::Label(ui::WidgetText(std::move(text)).with_size(22.0f)).ui(ui); }

// Moves the cursor down by a multiple of the style's item spacing: 4 spacings of 5 make 20.
// Nothing is allocated, only the next widget's start changes.
void gap(ui::Ui& ui, float spacings) {
    ui.set_cursor({ui.cursor().x, ui.cursor().y + spacings * ui.style().item_spacing.y});
}

ui::Response fixed_button(ui::Ui& ui, std::string text, ui::Vec2 size) {
    ui.set_next_size(size);
    ui::Button button{ui::WidgetText(std::move(text))};
    button.min_size = size;
    return std::move(button).ui(ui);
}

void wrapped_label(ui::Ui& ui, std::string text) { ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

// Can only narrow the enabled state: inside a disabled Ui the button stays disabled whatever is
// passed. The former state is put back before returning, so the widgets after it are unaffected.
ui::Response enabled_button(ui::Ui& ui, std::string text, bool enabled) {
    const bool was = ui.enabled();
    ui.set_enabled(was && enabled);
    const ui::Response r = ui::Button(ui::WidgetText(std::move(text))).ui(ui);
    ui.set_enabled(was);
    return r;
}

// A selectable button that shows or hides the body below it. The open state
// is a temporary bool in UI memory, so every run starts with it closed (or
// open, where the page needs the body until the user closes it).
template <class Body>
void disclosure(ui::Ui& ui, std::string_view text, Body&& body, bool open_until_closed = false) {
    // The id comes from the parent and the label, so two disclosures with the same text under one
    // parent would share their open state. Changing the label also changes the key the state is
    // stored under.
    const ui::Id id = ui::Id::with(ui.id(), ui::Id::from_text(text));
    const ui::Id open_key = ui::Id::child_str(id, "open");
    bool open = false;
    // With no stored value the caller's default applies. Once the user has clicked, the stored
    // bool wins, even where open_until_closed is true.
    ui.ctx().with_typed_values(
        [&](ui::TypedValues& v) { open = v.get_value<bool>(open_key).value_or(open_until_closed); });
    ui::UiOptions options;
    options.id = id;
    ui::Ui row = ui.new_child(options);
    ui::Button button{ui::WidgetText(std::string(text))};
    button.id = ui::Id::child_str(id, "button");
    button.selected = open;
    const ui::Response r = std::move(button).ui(row);
    // The widget is registered under the button's own id with its label, and the node is then
    // given the expanded state, so assistive technology can tell an open section from a closed
    // one.
    row.ctx().register_widget(r.id, r.rect,
                              ui::WidgetInfo::labelled(ui::WidgetType::Button, r.interactive, std::string(text)));
    row.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.expanded = open; });
    (void)ui.allocate_exact_size(row.min_rect().size(), ui::Sense::hover());
    // The click stores the opposite state but leaves the local value alone, so this frame is still
    // drawn as it began and the body appears or vanishes when the next frame reads the store.
    if (r.clicked) ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(open_key, !open); });
    if (!open) return;
    ui::UiOptions body_options;
    body_options.id = ui::Id::with(ui.id(), ui::Id::child_str(id, "body"));
    // The body gets far more height than it needs so that its content is not squeezed. The space
    // actually taken from the parent is the height it used, allocated after it has been drawn.
    body_options.max_rect = ui::Rect::from_min_size(ui.cursor(), {ui.available_width(), 100000.0f});
    ui::Ui inner = ui.new_child(body_options);
    body(inner);
    (void)ui.allocate_exact_size({ui.available_width(), inner.min_rect().height()}, ui::Sense::hover());
}

float one_line_width(const ui::Ui& ui, std::string_view text, ui::TextStyle style) {
    return ui::WidgetText(std::string(text)).with_style(style).galley_for(ui, 0, 0.0f, style)->size().x;
}

// Two rows of two when two of the widest cards fit side by side, else one column.
void home_cards(desktop::DesktopShell& shell, ui::Ui& ui) {
    static constexpr std::string_view kTitles[] = {"Play", "Multiplayer", "Library", "Settings"};
    static constexpr std::string_view kDescriptions[] = {"Local hotseat and missions", "Host or join a game",
                                                         "Teams, schemes, terrain and sound banks",
                                                         "Game-data folder, display and accessibility"};
    const ui::Style& style = ui.style();
    // The width one card needs is the widest single line among the titles and descriptions. Titles
    // sit inside a button and so carry its padding on both sides; descriptions are plain labels
    // and do not.
    float needed = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) {
        needed = std::max(needed,
                          one_line_width(ui, kTitles[i], ui::TextStyle::Kind::Heading) + 2.0f * style.button_padding.x);
        needed = std::max(needed, one_line_width(ui, kDescriptions[i], ui::TextStyle::Kind::Body));
    }
    const float available = ui.available_width();
    // Two columns need twice the widest card plus one gap. With 300 needed and a spacing of 8 the
    // limit is 608: at 607 the cards stack, at 608 each half is (608 - 8) / 2 = 300 and just fits.
    if (2.0f * needed + style.item_spacing.x > available) {
        for (std::uint8_t i = 0; i < 4; ++i) hub_card(shell, ui, i, available);
        return;
    }
    const float half = (available - style.item_spacing.x) / 2.0f;
    for (std::uint8_t row = 0; row < 2; ++row) {
        const ui::Pos2 top = ui.cursor();
        float bottom = top.y;
        for (std::uint8_t column = 0; column < 2; ++column) {
            ui::UiOptions options;
            // The salts run from 100 to 103, one for each cell, so the four child Uis do not share
            // an id.
            options.id_salt = 100u + row * 2u + column;
            options.max_rect =
                ui::Rect::from_min_size({top.x + column * (half + style.item_spacing.x), top.y}, {half, 100000.0f});
            ui::Ui cell = ui.new_child(options);
            hub_card(shell, cell, static_cast<std::uint8_t>(row * 2 + column), half);
            // The row is as tall as its taller cell, so a description that wraps on one side
            // pushes the next row down for both.
            bottom = std::max(bottom, cell.min_rect().max.y);
        }
        // The cursor returns to the row's top before the whole row is allocated as one block.
        // Starting anywhere else would misplace the row below.
        ui.set_cursor({top.x, top.y});
        (void)ui.allocate_exact_size({available, bottom - top.y + style.item_spacing.y}, ui::Sense::hover());
    }
}

void exit_and_help(desktop::DesktopShell& shell, ui::Ui& ui, bool artwork_import) {
    const ui::Response exit = fixed_button(ui, "Exit", {100.0f, 36.0f});
    const ui::Rect clip = ui.clip_rect();
    // Scrolls when Exit gains focus, or while it holds focus and either corner lies outside the
    // clip. A focused button that is fully visible asks for nothing.
    if (exit.gained_focus || (exit.has_focus() && !(clip.contains(exit.rect.min) && clip.contains(exit.rect.max))))
        exit.scroll_to_me(kNoAlign);
    if (exit.clicked) {
        exit.request_focus();
        shell.open_exit_confirmation(ui.ctx());
    }
    // Drawn between Exit and Help on the normal Home screen. The screen for missing game data
    // passes false and leaves it out.
    if (artwork_import) desktop::original_artwork_import_page(shell, ui);
    if (ui::Button(ui::WidgetText("Help")).ui(ui).clicked) open_help_page(shell, ui.ctx());
}

// Without game data the cards are not drawn at all; only ways to locate the data, Exit and Help
// are offered, so the screens behind the cards cannot be reached from here.
void home_screen(desktop::DesktopShell& shell, ui::Ui& ui, bool no_game_data) {
    if (no_game_data) {
        heading(ui, "Set up game data");
        ui::Label(
            ui::WidgetText("Tarvold plays using your original Davove 2 data. Locate the game's .exe file to begin."))
            .ui(ui);
        gap(ui, 4.0f);
        desktop::locate_game_button(shell, ui, 240.0f);
        desktop::data_operation_controls(shell, ui);
        // Without a picker the typed path is the only way in, so it starts open.
        disclosure(
            ui, "Type the folder path instead", [&](ui::Ui& body) { desktop::data_folder_entry(shell, body); },
            shell.folder_picker_unavailable);
        gap(ui, 4.0f);
        exit_and_help(shell, ui, false);
        return;
    }
    heading(ui, "Home");
    ui::Label(ui::WidgetText("Play local games with human and computer teams using your original game data.")).ui(ui);
    gap(ui, 4.0f);
    home_cards(shell, ui);
    exit_and_help(shell, ui, true);
}

// The mission menu in its own scroll area, the mission's result after it.
void mission_menu_screen(desktop::DesktopShell& shell, ui::Ui& ui) {
    FramePages& pages = pages_of(shell);
    ui::UiOptions options;
    options.id = ui::Id::child_str(ui.id(), "mission-menu-content");
    // The area takes the height that is left, but at least 1, so a full page does not hand the
    // scroll area an empty or negative rectangle.
    options.max_rect =
        ui::Rect::from_min_size(ui.cursor(), {ui.available_width(), std::max(ui.available_height(), 1.0f)});
    ui::Ui content = ui.new_child(options);
    ui::ScrollAreaOptions scroll;
    scroll.scroll_x = true;
    scroll.max_height = content.max_rect().height();
    ui::ScrollArea(scroll).show(content, [&](ui::Ui& inner) { pages.mission_menu_page(shell, inner); });
    (void)ui.allocate_exact_size(content.min_rect().size(), ui::Sense::hover());
    // Runs after the menu and takes the context rather than the inner Ui, so the result is not
    // part of the scrolled content.
    pages.mission_result_page(shell, ui.ctx());
}

void play_screen(desktop::DesktopShell& shell, ui::Ui& ui) {
    HubState& hub = shell.frontend.hub;
    // Either an open mission menu or an opened mission takes over the whole Play screen, so the
    // buttons below are drawn only when both are off.
    if (hub.mission_menu || shell.missions.opened) {
        mission_menu_screen(shell, ui);
        return;
    }
    heading(ui, "Play");
    const ui::Response local = fixed_button(ui, "Local hotseat setup", {240.0f, 44.0f});
    // Opening the Play card from Home sets this mark. The exchange reads and clears it in one
    // step, so focus moves here once and the user can then tab away.
    if (std::exchange(hub.local_setup_focus, false)) local.request_focus();
    if (local.gained_focus) local.scroll_to_me(kNoAlign);
    if (local.clicked) (void)shell.shell.hotseat();  // a refusal stays where it is
    ui::Label(ui::WidgetText("Choose human or computer teams, rules and terrain.")).ui(ui);
    if (ui::Button(ui::WidgetText("Quick 1 Player")).ui(ui).clicked) open_local_setup_panel(shell, 1);
    ui::Label(
        ui::WidgetText("Play against the computer. Edit its team to choose Easy, Good, Hard or a skill from 1 to 100."))
        .ui(ui);
    if (ui::Button(ui::WidgetText("Computer vs computer")).ui(ui).clicked) open_local_setup_panel(shell, 2);
    ui::Label(ui::WidgetText("Watch computer teams play automatically, or select any mix in Setup.")).ui(ui);
    ui.set_cursor({ui.cursor().x, ui.cursor().y + 16.0f});
    if (ui::Button(ui::WidgetText("Missions")).ui(ui).clicked) pages_of(shell).open_mission_menu(shell);
    ui::Label(ui::WidgetText("Play a mission using a saved human team and the mission's original rules.")).ui(ui);
}

// "Teams: " and the selected teams, else the team library's notice.
void teams_line(desktop::DesktopShell& shell, ui::Ui& ui) {
    if (const auto& pool = shell.shell.team_pool) {
        if (auto import = team_import::TeamImport::from_bytes(*pool)) {
            if (auto selected = import->selected(shell.shell.team_selectors); selected && !selected->empty()) {
                std::vector<std::vector<std::uint8_t>> records;
                for (const team_import::SelectedTeam& team : *selected)
                    records.emplace_back(team.record.begin(), team.record.end());
                std::string line = "Teams: ";
                const std::vector<std::string> names = selected_team_names(records);
                // The separator goes before each name except the first, so the names Red, Blue and
                // Green give "Teams: Red vs Blue vs Green".
                for (std::size_t i = 0; i < names.size(); ++i) line += (i == 0 ? "" : " vs ") + names[i];
                wrapped_label(ui, std::move(line));
                return;
            }
        }
    }
    if (!shell.editors.team.notice.empty()) wrapped_label(ui, shell.editors.team.notice);
}

// What the folder's check said of the default weapon scheme, as the game
// data page reports it; none when the check found nothing wrong with it.
std::optional<std::string> starter_weapons_fault(const desktop::DesktopShell& shell) {
    if (!shell.data_health) return std::nullopt;
    for (const auto& problem : shell.data_health->problems) {
        if (problem.first != source::kStarterWeapons) continue;
        // The report is built from a DataHealth holding this one problem, so the text speaks of
        // the weapon scheme alone and not of other faults in the folder.
        source::DataHealth only{{problem}, true, {}};
        return source::data_health::report(only);
    }
    return std::nullopt;
}

void quick_setup(desktop::DesktopShell& shell, ui::Ui& ui) {
    HubState& hub = shell.frontend.hub;
    FramePages& pages = pages_of(shell);
    // Comes before the flags are read: a read that has ended since the last frame is settled here,
    // so its outcome shows at once instead of one more "Preparing" message.
    load_default_weapons(shell);
    if (hub.defaults_loading) {
        wrapped_label(ui, "Preparing default weapons…");
        // No input need arrive while the worker reads, so the page asks for another frame itself.
        // Otherwise the end of the load could go unseen until the user moved the mouse.
        ui.ctx().request_repaint_after(kLoadingRepaint);
    } else if (!hub.quick_status.empty()) {
        wrapped_label(ui, hub.quick_status);
    }
    if (const auto& options = shell.shell.option_bytes) {
        // The ready text needs both the options and the weapon settings; the stockpiling note
        // depends on the options alone.
        if (shell.shell.weapon_settings)
            wrapped_label(ui, "Ready to customize or play. A blank seed starts a new random match.");
        if (stockpiling_on(*options)) wrapped_label(ui, "Stockpiling retains round supplies between rounds.");
    }
    static constexpr std::string_view kPresets[] = {"Use ordinary defaults", "Use preview preset"};
    for (std::uint8_t preset = 0; preset < 2; ++preset) {
        // Both presets are disabled while the source worker is busy, so a click cannot start a
        // setup on top of a running read. A button that was not clicked skips the rest of the
        // step.
        if (!enabled_button(ui, std::string(kPresets[preset]), shell.source_worker.idle()).clicked) continue;
        hub.rules_preset = preset;
        // Clearing the failure lifts the stop in load_default_weapons, so choosing a preset is
        // also the way to try again after a failed load.
        hub.defaults_failed = false;
        // When there is no text to report, the empty string replaces the old status, so an earlier
        // failure message does not linger. The automatic load passes false where this deliberate
        // choice passes true.
        hub.quick_status = pages.apply_starter_setup(shell, true).value_or(std::string());
        hub.match_settings_message.clear();
    }
    pages.match_settings_panel(shell, ui);
    disclosure(ui, "Customize match", [&](ui::Ui& body) { pages.setup_record_page(shell, body); });
}

void setup_screen(desktop::DesktopShell& shell, ui::Ui& ui) {
    heading(ui, "Local hotseat setup");
    // Teams are imported before the line that names them is drawn, so changes the import makes to
    // the pool or its notice can show in the same frame.
    pages_of(shell).import_game_teams(shell);
    teams_line(shell, ui);
    if (!shell.frontend.hub.quick_setup) {
        pages_of(shell).setup_record_page(shell, ui);
        return;
    }
    // The quick setup folds the setup record page (and its preview button)
    // away under "Customize match", so the scene preview gets a button of
    // its own here; its "Back to setup" returns here.
    if (ui::Button(ui::WidgetText("Preview terrain and kelbo")).ui(ui).clicked &&
        shell.shell.page == shell::ShellPage::Setup)
        shell.shell.page = shell::ShellPage::SetupRecord;
    quick_setup(shell, ui);
}

void editor_screen(desktop::DesktopShell& shell, ui::Ui& ui) {
    FramePages& pages = pages_of(shell);
    // The library buttons choose this kind by their position. Teams, options, weapons and terrain
    // have their own cases; every other value opens the bank library. Options and weapons share
    // one page, told apart by the last argument, 0 or 1.
    switch (shell.shell.editor_kind) {
        case shell::EditorKind::Teams: pages.team_library_page(shell, ui); break;
        case shell::EditorKind::Options: pages.scheme_files_page(shell, ui, 0); break;
        case shell::EditorKind::Weapons: pages.scheme_files_page(shell, ui, 1); break;
        case shell::EditorKind::Terrain:
            heading(ui, "Terrain browser and editor");
            pages.terrain_storage_action(shell, ui.ctx());
            pages.terrain_controls_page(shell, ui);
            break;
        default: pages.bank_library_page(shell, ui); break;
    }
}

// "Replays" shows the saved replays chooser below it; opened, it lists the
// folder afresh.
void library_replays(desktop::DesktopShell& shell, ui::Ui& ui) {
    const ui::Id id = ui::Id::with(ui.id(), ui::Id::from_text("library-replays"));
    const ui::Id open_key = ui::Id::child_str(id, "open");
    bool open = false;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { open = v.get_value<bool>(open_key).value_or(false); });
    ui::Button button{ui::WidgetText("Replays")};
    button.id = ui::Id::child_str(id, "button");
    button.selected = open;
    const ui::Response r = std::move(button).ui(ui);
    ui.ctx().register_widget(r.id, r.rect, ui::WidgetInfo::labelled(ui::WidgetType::Button, r.interactive, "Replays"));
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.expanded = open; });
    // True only for the click that opens the chooser. Frames in which it merely stays open pass
    // false, so the folder is not listed again on each frame.
    const bool relist = r.clicked && !open;
    if (r.clicked) {
        // Unlike the disclosure above, the local value flips too, so the chooser appears or goes
        // in the same frame as the click. The button itself was already drawn with the old state.
        open = !open;
        ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(open_key, open); });
    }
    // A library button or the viewer button may have changed the page earlier in this frame; the
    // chooser is then left out although it is still stored as open.
    if (open && shell.shell.page == shell::ShellPage::Resources) shell.saved_replays_menu(ui, relist);
}

void library_screen(desktop::DesktopShell& shell, ui::Ui& ui) {
    HubState& hub = shell.frontend.hub;
    heading(ui, "Library");
    ui::Label(ui::WidgetText("Teams, schemes, terrain and sound banks")).ui(ui);
    hub_workshop_cards(shell, ui);
    (void)ui.separator();
    const ui::Response viewer = ui::Button(ui::WidgetText("Resource viewer")).ui(ui);
    // A one-shot mark like the one on Play: it is cleared whether or not the button is clicked,
    // and focus is requested only in the frame that finds it set.
    if (std::exchange(hub.resource_viewer_focus, false)) viewer.request_focus();
    // A library button may already have left Library this frame.
    if (viewer.clicked && shell.shell.page == shell::ShellPage::Resources) {
        shell.shell.page = shell::ShellPage::ResourceViewer;
        hub.page_notice.reset();
    }
    library_replays(shell, ui);
}

}  // namespace

void original_hub_page(desktop::DesktopShell& shell, ui::Ui& ui, bool no_game_data) {
    // The route is read once, at the start. A button that changes the page while its screen is
    // drawn therefore takes effect here at the next call, and the current screen is finished
    // first.
    switch (shell.route().page) {
        case DesktopPage::Home: home_screen(shell, ui, no_game_data); break;
        case DesktopPage::Play: play_screen(shell, ui); break;
        case DesktopPage::Setup: setup_screen(shell, ui); break;
        case DesktopPage::ScenePreview: pages_of(shell).scene_preview_screen(shell, ui); break;
        case DesktopPage::Match:
        case DesktopPage::Results: ui::Label(ui::WidgetText("Return to setup to start a match.")).ui(ui); break;
        case DesktopPage::Multiplayer: break;  // the router's multiplayer page draws it
        case DesktopPage::Library: library_screen(shell, ui); break;
        case DesktopPage::ResourceViewer: resource_viewer_page(shell, ui); break;
        case DesktopPage::Settings: desktop::settings_page(shell, ui); break;
        case DesktopPage::Editor:
        case DesktopPage::LibraryFeature: editor_screen(shell, ui); break;
    }
}

// Moves through loading to loaded or failed, one step a call. First it settles a read that has
// ended, then it leaves if there is nothing to do or the worker is busy, and only then does it
// start a load. Calling it repeatedly is expected: once loaded or failed is set, it returns
// without starting again.
void load_default_weapons(desktop::DesktopShell& shell) {
    HubState& hub = shell.frontend.hub;
    const bool running = !shell.source_worker.idle();
    // The loading flag with an idle worker marks the moment the read ended. Clearing the flag at
    // once makes the outcome count a single time.
    if (hub.defaults_loading && !running) {
        hub.defaults_loading = false;
        // The finished read put the scheme into the setup, or it says why not.
        if (shell.shell.weapon_scheme) {
            hub.defaults_loaded = true;
        } else {
            // The worker's failure text lands in the data status line.
            hub.quick_status = std::string(kDefaultWeaponsFailed) +
                               (shell.status_message.empty() ? shell.data_notice : shell.status_message);
            hub.defaults_failed = true;
        }
    }
    // A failed load says so once and waits for the user: starting it again
    // every frame would keep the page preparing for ever.
    if (hub.defaults_loaded || hub.defaults_failed || running) return;
    // A scheme file the folder's check already found at fault cannot load.
    if (std::optional<std::string> fault = starter_weapons_fault(shell)) {
        hub.quick_status = std::string(kDefaultWeaponsFailed) + *fault;
        hub.defaults_failed = true;
        return;
    }
    // An empty result leaves the quick status untouched, so a text already on show is not wiped by
    // the automatic load.
    if (std::optional<std::string> text = pages_of(shell).apply_starter_setup(shell, false))
        hub.quick_status = std::move(*text);
}

}  // namespace kx::client::frontend
