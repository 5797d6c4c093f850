// The setup record page, top to bottom: Missions, the round supplies, the
// GAME record import with its job row and status line, the seed and notes,
// the resource editors, the terrain-and-kelbo preview, the strike
// availability, the setup options, the profile and cache buttons, and the
// collapsible "Teams and schemes" imports.
#include "kx/client/setup/setup_record_page.hpp"

#include <array>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "kx/assets/path.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/hotseat_match/configuration/settings_view.hpp"
#include "kx/client/hotseat_match/configuration/weapon_settings_check.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/results/round_supplies_panel.hpp"
#include "kx/client/setup/hotseat_options.hpp"
#include "kx/client/setup/setup_import_section.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/ui/context/memory.hpp"

#include "setup_widgets.hpp"

namespace kx::client::setup {
namespace {

using namespace widgets;

// Draws the setup record page in one top-to-bottom pass, reading and changing the state held by
// RecordPageView. The source worker's idle state decides which buttons are enabled, and it is
// asked again after clicks because a click can start a job in the middle of the pass. Import,
// Missions and worker errors all go through data_notice, which record_import prints. The strike
// lines are worked out separately from the drawing and depend on a loaded preview scene that
// matches the selected terrain.
constexpr std::size_t kSeedCharacters = shell::kSeedTextCharacters;
constexpr std::size_t kNotesCharacters = shell::kNotesCharacters;
constexpr std::uint64_t kNotesRows = 3;
constexpr ui::Duration kBusyRepaint{0, 50'000'000};

// The slot picks both the weapon settings to check and the column read in each team's stock table.
struct Strike {
    std::string_view name;
    std::uint8_t slot;
};
constexpr std::array<Strike, 8> kStrikes{{{"Air Strike", 21},
                                          {"Homing Strike", 22},
                                          {"Napalm Strike", 23},
                                          {"Zizu Rozeri", 24},
                                          {"RE Vudi", 36},
                                          {"Sheep Strike", 39},
                                          {"Zevidu Zazo", 40},
                                          {"Donkey", 44}}};

constexpr std::string_view kLoadPreview =
    "Strike availability: load the selected terrain preview to check this landscape.";
constexpr std::string_view kImportWeapons = "Strike availability: import a weapon scheme to check available strikes.";

bool worker_busy(const RecordPageView& shell) { return !shell.source_worker.idle(); }

// Tests run from the most basic obstacle to the least: settings that can't be checked, then the
// roof, then the stock. The first that applies gives the text, so a roofed landscape hides a
// missing stock.
std::string_view strike_status(const RecordPageView& shell, const formats::GameWeaponSettings& settings, bool roofed,
                               std::uint8_t slot) {
    const hotseat_match::configuration::GameSettingsView view(settings);
    const auto strike = hotseat_match::configuration::check_strike_settings(view, slot);
    if (!strike) return "unsupported selected settings";
    // A roof rules out only strikes whose descriptor_4c is zero; the others go on to the stock
    // test.
    if (roofed && strike->descriptor_4c == 0) return "unavailable on this landscape";
    const shell::SetupEffectsResult effects = shell.shell.setup_effects();
    // Null when the effects result holds something other than SetupEffects; the loop then only
    // finds out whether a team is selected.
    const auto* e = std::get_if<shell::SetupEffects>(&effects);
    bool any_team = false;
    bool stocked = false;
    for (std::size_t k = 0; k < shell.shell.team_selectors.size(); ++k) {
        // A negative selector is an empty slot. With selectors 3, -1, 5 the stock of rows 0 and 2
        // is read and row 1 is skipped.
        if (shell.shell.team_selectors[k] < 0) continue;
        any_team = true;
        if (e && e->effects.stock[k][slot] != 0) stocked = true;
    }
    // Without effects or teams a zero stock would mean nothing, so this case has its own answer
    // instead of "no stock".
    if (!e || !any_team) return "stock not prepared";
    // One selected team with a nonzero stock is enough for "available".
    return stocked ? "available" : "no stock";
}

void record_import(RecordPageView& shell, ui::Ui& ui) {
    // Taken before any click is handled, so the field and the button agree with each other in this
    // pass.
    const bool running = worker_busy(shell);
    label(ui, "Import the verified seed and terrain reference from a supplied GAME record.");
    label(ui, "Setup record filename");
    (void)text_field(ui, shell.setup_record_file, "Setup record filename", kFileNameCharacters, !running);
    const ui::Response import = button(ui, "Import setup record", shell.data_directory != nullptr && !running,
                                       ui::Id::from_text("setup-record-import"));
    if (import.clicked) {
        import.request_focus();
        if (!shell.data_directory) {
            shell.data_notice = "Choose a game-data folder in Settings first.";
        } else if (auto started = shell.source_worker.setup(shell.data_directory, shell.setup_record_file); !started) {
            // The notice is printed further down in the same pass, so a refused start shows its
            // reason at once.
            shell.data_notice = std::move(started.error());
        } else {
            shell.focus_return = import.id;
            shell.note_job_started();
            shell.data_notice = "Importing setup record…";
        }
    }
    // Asked again instead of reusing running, so that a job started by the click above can show
    // its cancel row in this same pass.
    if (worker_busy(shell)) {
        ui::UiOptions options;
        options.layout = ui::UiLayout{false, true};
        ui::Ui row = ui.new_child(options);
        label(row, "◌");
        if (button(row, "Cancel loading", true).clicked) shell.source_worker.cancel();
        // The row is a separate child, so its size has to be claimed here or the status line would
        // be laid over it.
        ui.reserve(row.min_rect().size());
        // Keeps the page redrawing while the job runs, even when no input arrives to cause a new
        // pass.
        ui.ctx().request_repaint_after(kBusyRepaint);
    }
    label(ui, shell.data_notice);
    if (shell.saved_game_setup && !shell.game_setup_label.empty()) label(ui, shell.game_setup_label);
}

void seed_and_notes(RecordPageView& shell, ui::Ui& ui) {
    (void)ui.separator();
    label(ui, "Seed (optional decimal 32-bit value)");
    // The field edits a copy, so typed text reaches the shell only through edit_seed, which may
    // refuse it.
    std::string seed = shell.shell.seed_text;
    const ui::Response field = text_field(ui, seed, "Seed (optional decimal 32-bit value)", kSeedCharacters, true,
                                          ui::Id::from_text("setup-seed"));
    // A refused seed keeps the focus in the field, ready for correction; the reason comes from
    // seed_error below.
    if (field.changed && !shell.shell.edit_seed(seed)) field.request_focus();
    label(ui, "Leave the seed blank for a new random match, or enter a seed to repeat one.");
    if (shell.shell.seed_error) label(ui, *shell.shell.seed_error);
    label(ui, "Setup notes (kept for this run)");
    // Again a copy, handed over by edit_notes only when the text changed.
    std::string notes = shell.shell.notes;
    const ui::Response typed = text_field(ui, notes, "Setup notes (kept for this run)", kNotesCharacters, true,
                                          ui::Id::from_text("setup-notes"), kNotesRows);
    if (typed.changed) shell.shell.edit_notes(notes);
}

void preview_button(RecordPageView& shell, ui::Ui& ui) {
    (void)ui.separator();
    const ui::Response preview = button(ui, "Preview terrain and kelbo", true);
    // The flag is cleared as it is read, so a request moves the focus and scrolls once and does
    // not pull the page back on later passes.
    if (std::exchange(shell.scene_preview_focus, false)) {
        preview.request_focus();
        preview.scroll_to_me(0);
    }
    // The click acts only while the page is Setup; on any other page the button is drawn but does
    // nothing.
    if (preview.clicked && shell.shell.page == shell::ShellPage::Setup) {
        shell.shell.page = shell::ShellPage::SetupRecord;
        shell.shell.seed_error.reset();
        // A scene already loaded is kept, and a busy worker gets no second request; the page
        // change above happens in either case.
        if (!shell.preview_scene && shell.source_worker.idle()) shell.request_scene_preview();
    }
    label(ui, "View supplied terrain and a kelbo at an editable preview position.");
}

void profile_and_cache(RecordPageView& shell, ui::Ui& ui) {
    const bool running = worker_busy(shell);
    if (button(ui, "Save setup profile", !running).clicked) shell.save_setup_profile();
    if (button(ui, "Restore saved setup", !running).clicked) shell.restore_saved_setup();
    if (button(ui, "Clear decoded preview cache", !running).clicked) shell.source_worker.clear_preview_cache();
    // Checked afresh because one of the buttons above may have started work; the usage figures are
    // left out while the worker is busy.
    if (worker_busy(shell)) return;
    const auto [resources, bytes] = shell.source_worker.preview_cache_usage();
    label(ui, fmt::format("Decoded preview cache: {} resources, {} bytes. Saved profiles contain applied content "
                          "and selections.",
                          resources, bytes));
}

}  // namespace

// Gives either a single line saying what is needed first, or a heading followed by one line for
// each entry of kStrikes, nine lines in all. The caller tells the two forms apart by the size
// alone, so a result of one line must stay a message.
std::vector<std::string> strike_availability_lines(const RecordPageView& shell) {
    const std::shared_ptr<const match_scene::WorldScene> scene = shell.preview_scene;
    const auto selected = assets::AssetPath::parse(shell.scene_terrain);
    std::optional<std::string> loaded;
    // A missing or unparsable preview key leaves loaded empty, which never equals the selected key
    // and so leads to the load message.
    if (shell.preview_key)
        if (auto path = assets::AssetPath::parse(*shell.preview_key)) loaded = path->key();
    // The scene must belong to the terrain now selected, otherwise its roof would be reported for
    // another landscape. Parsed keys are compared rather than the raw texts, and the test of
    // selected must come before its use.
    if (!scene || scene->terrain.mask_bits.empty() || !selected || loaded != selected->key())
        return {std::string(kLoadPreview)};
    if (!shell.shell.weapon_settings) return {std::string(kImportWeapons)};
    std::vector<std::string> lines{"Strike availability"};
    const bool roofed = scene->terrain.roof != 0;
    for (const Strike& strike : kStrikes)
        lines.push_back(fmt::format("{}: {}", strike.name,
                                    strike_status(shell, *shell.shell.weapon_settings, roofed, strike.slot)));
    return lines;
}

void setup_record_page(RecordPageView& shell, ui::Ui& region) {
    // Success ends the pass at once, so nothing more of this page is drawn after the switch to the
    // missions. On failure the page carries on and record_import prints the error.
    if (button(region, "Missions", !worker_busy(shell)).clicked) {
        if (auto opened = shell.open_missions_from_setup(); !opened) {
            shell.data_notice = std::move(opened.error());
        } else {
            return;
        }
    }
    results::round_supplies_panel(region, shell.shell);
    label(region, "Your draft stays in memory when you leave this screen or cancel an editor.");
    record_import(shell, region);
    seed_and_notes(shell, region);
    (void)region.separator();
    label(region, "Resource editors");
    shell.workshop_cards(region);
    preview_button(shell, region);
    (void)region.separator();
    std::vector<std::string> strikes = strike_availability_lines(shell);
    if (strikes.size() == 1) {
        label(region, std::move(strikes.front()));
    } else {
        ui::UiOptions options;
        options.id = ui::Id::from_text("setup-strike-availability");
        // The very large height lets the list grow freely; afterwards only the height it really
        // used is claimed from the page.
        options.max_rect = ui::Rect::from_min_size(region.cursor(), {region.available_width(), 100000.0f});
        ui::Ui list = region.new_child(options);
        for (std::string& line : strikes) label(list, std::move(line));
        (void)region.allocate_exact_size({region.available_width(), list.min_rect().height()}, ui::Sense::hover());
    }
    // The quick setup around the page already shows the options panel above it.
    if (!shell.frontend.hub.defaults_loading && !shell.frontend.hub.quick_setup) hotseat_options_panel(shell, region);
    profile_and_cache(shell, region);
    collapsible(region, "Teams and schemes", [&](ui::Ui& body) { setup_import_section(shell.import_section, body); });
}

}  // namespace kx::client::setup
