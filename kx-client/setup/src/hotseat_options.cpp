// The hotseat options panel, the original-look scheme choosers and the
// selected teams' library ids.
#include "kx/client/setup/hotseat_options.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/client/bank_library/bank_panel.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_trackbar.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/setup_list_layout.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/setup/launch_text.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/setup/play_setup_actions.hpp"
#include "kx/client/setup/setup_roster.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/formats/team.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"

namespace kx::client::setup {

namespace {

namespace configuration = hotseat_match::configuration;

// Upper end of the victories slider, and the same bound its check enforces after a change.
constexpr std::uint8_t kMaxVictories = 9;
constexpr std::uint8_t kMaxFuse = 5;
// The two health values tell the rule presets apart: each is passed to preview_rules to build the
// options and again to preview_rules_summary for the status text.
constexpr std::uint16_t kPreviewHealth = 100;
constexpr std::uint16_t kQuickHealth = 1;
constexpr std::uint8_t kScrollNearest = 0xFF;

bool bank_library_loaded(const SetupPageView& shell) { return shell.bank_panel.library_ready; }
// Means requested but not yet ready. Before any request both this and bank_library_loaded are
// false, and start_match relies on that state to know that it has to ask for the load.
bool bank_library_loading(const SetupPageView& shell) {
    return shell.bank_panel.load_requested && !shell.bank_panel.library_ready;
}

// A widget drawn enabled only when `enabled`, and the region's state kept.
template <class Draw>
ui::Response with_enabled(ui::Ui& ui, bool enabled, Draw draw) {
    // The flag is combined with the state already in force, so a control inside a disabled region
    // stays disabled even when `enabled` is true. The old state is put back afterwards so that
    // later widgets are unaffected.
    const bool was = ui.enabled();
    ui.set_enabled(was && enabled);
    const ui::Response r = draw();
    ui.set_enabled(was);
    return r;
}

// Acts only on the frame in which focus arrives. Scrolling for as long as focus is held would pull
// the panel back whenever the user scrolled away.
void scroll_when_focused(const ui::Response& r) {
    if (r.gained_focus) r.scroll_to_me(kScrollNearest);
}

void victories_control(SetupPageView& shell, ui::Ui& ui, bool idle) {
    std::uint8_t& victories = shell.frontend.setup.victories_required;
    frontend::TrackbarSpec spec{"Victories required", victories, 1, kMaxVictories};
    spec.show_value = true;
    const ui::Response r = with_enabled(ui, idle, [&] { return frontend::original_number_control(ui, spec); });
    if (!r.changed) return;
    // Checked only on frames where the slider reports a change, before the cue is requested. A
    // count of 0 or 10 would fail here.
    KX_CHECK(victories >= 1 && victories <= kMaxVictories, "bounded local victory slider");
    shell.request_frontend_cue(kVictoriesCue);
}

void rule_presets(SetupPageView& shell, ui::Ui& ui, bool idle) {
    constexpr std::array<std::pair<std::string_view, std::uint16_t>, 2> kPresets{
        {{"Use preview rules", kPreviewHealth}, {"Use quick match rules", kQuickHealth}}};
    for (const auto& [caption, health] : kPresets) {
        const ui::Response r =
            with_enabled(ui, idle, [&] { return ui::Button(ui::WidgetText(std::string(caption))).ui(ui); });
        scroll_when_focused(r);
        // The click is tested against `idle` as well as the drawn state, so no import can start
        // while a setup load is running.
        if (!r.clicked || !idle) continue;
        // Building the rules and importing them can both fail. Both outcomes end up in `imported`,
        // so one branch reports either error, and the import is not attempted when there are no
        // rules to import.
        auto rules = configuration::SupportedMatchOptions::preview_rules(health);
        std::expected<void, std::string> imported =
            rules ? shell.shell.import_options(std::vector<std::uint8_t>(rules->bytes().begin(), rules->bytes().end()))
                  : std::unexpected(std::move(rules.error()));
        if (!imported) {
            shell.frontend.hub.match_settings_message = std::move(imported.error());
            continue;
        }
        // The summary changes only after a successful import; a failed one leaves the previous
        // summary standing. Clearing the message also removes an earlier start failure, because
        // start_match shows the same string.
        shell.frontend.hub.quick_status = configuration::preview_rules_summary(health);
        shell.frontend.hub.match_settings_message.clear();
    }
}

void kelbo_fields(SetupPageView& shell, ui::Ui& ui) {
    // At most six teams get a field, and the limit is worked out from that capped number. Counts
    // stored for teams beyond it are left as they are.
    const std::size_t teams = std::min<std::size_t>(frontend::selected_team_count(shell), 6);
    const std::uint8_t limit = configuration::SupportedMatchOptions::max_revivo_per_team(teams);
    for (std::size_t k = 0; k < teams; ++k) {
        const std::string caption = fmt::format("Team {} revivo", k + 1);
        const ui::Response label = ui::Label(ui::WidgetText(caption)).ui(ui);
        // The field's range holds for the stored count too, whatever left it outside.
        std::uint8_t& count = shell.match_options.revivo_per_team[k];
        // Runs on each draw, not just on an edit, so lowering the limit by selecting a different
        // number of teams rewrites the stored count. With a limit of 3, a stored 5 becomes 3 and a
        // stored 0 becomes 1. std::clamp requires the limit to be at least 1.
        count = std::clamp<std::uint8_t>(count, 1, limit);
        ui::NumericField<std::uint8_t> field(count);
        field.label = caption;
        field.range = std::pair<std::uint8_t, std::uint8_t>{1, limit};
        field.clamp_always = true;
        const ui::Response r = ui::numeric_field(ui, field).labelled_by(label.id);
        scroll_when_focused(r);
    }
}

void starting_team(SetupPageView& shell, ui::Ui& ui) {
    const std::vector<PlayTeamRow> rows = play_team_rows(shell);
    std::uint8_t& first = shell.match_options.first_team;
    // The choice is one-based, so a value equal to rows.size() still names the last team. If the
    // choice was 4 and only three teams remain, it falls back to 0, which keeps `name` from
    // indexing past the rows.
    if (first > rows.size()) first = 0;
    const auto name = [&](std::uint8_t choice) {
        return choice == 0 ? std::string("Original start order") : rows[choice - 1u].name;
    };
    ui::Label(ui::WidgetText("Starting team")).ui(ui);
    (void)ui::choice_dropdown(ui, ui::Id::from_text("hotseat-starting-team"), ui::WidgetText(name(first)),
                              [&](ui::Ui& list) {
                                  // The inclusive bound adds the entry for 0 ahead of the teams:
                                  // three teams give the choices 0 to 3.
                                  for (std::uint8_t c = 0; c <= rows.size(); ++c)
                                      if (ui::choice_dropdown_row(list, first == c, ui::WidgetText(name(c))).clicked)
                                          first = c;
                              });
}

void fuse_field(SetupPageView& shell, ui::Ui& ui) {
    constexpr std::string_view kCaption = "Initial grenade fuse (seconds)";
    const ui::Response label = ui::Label(ui::WidgetText(std::string(kCaption))).ui(ui);
    ui::NumericField<std::uint8_t> field(shell.match_options.fuse_seconds);
    field.label = std::string(kCaption);
    field.range = std::pair<std::uint8_t, std::uint8_t>{1, kMaxFuse};
    field.clamp_always = true;
    scroll_when_focused(ui::numeric_field(ui, field).labelled_by(label.id));
}

void start_match(SetupPageView& shell, ui::Ui& ui) {
    // Settling comes first because the library and loading flags are read right after it, both for
    // the load request and for the button state.
    shell.settle_bank_job();
    // Drawing the panel is what triggers the library load. The conditions stop it from being
    // requested again on every frame, and hold it back while a setup load is running.
    if (!bank_library_loaded(shell) && !bank_library_loading(shell) && !setup_loading(shell)) shell.load_bank_library();
    const bool enabled = hotseat_start_enabled(shell);
    const ui::Response r = with_enabled(ui, enabled, [&] { return ui::Button(ui::WidgetText("Start match")).ui(ui); });
    // The `enabled` test short-circuits the exchange, so a pending focus request survives until
    // the button can take it, and is then used up once.
    if (enabled && std::exchange(shell.frontend.setup.focus_start, false)) r.request_focus();
    if (r.clicked && enabled) {
        auto started = shell.request_match_start();
        // Success stores an empty string, which wipes any earlier failure and makes the function
        // return before the status label.
        shell.frontend.hub.match_settings_message = started ? std::string() : std::move(started.error());
    }
    if (!shell.match_engine_installed()) ui::Label(ui::WidgetText(std::string(kNoMatchPlay))).ui(ui);
    const std::string& failure = shell.frontend.hub.match_settings_message;
    if (failure.empty()) return;
    ui::UiOptions options;
    options.id = ui::Id::from_text("hotseat-start-status");
    // The child starts at the cursor with the available width and a practically unlimited height,
    // so a long message is not cut short. The height it really used is reserved in the parent
    // afterwards.
    options.max_rect = ui::Rect::from_min_size(ui.cursor(), {ui.available_width(), 1'000'000.0f});
    ui::Ui status = ui.new_child(options);
    (void)ui::add_live_status_label(status, failure);
    (void)ui.reserve(status.min_rect().size());
}

// An empty string from the panel counts as missing, so the caller gets the fallback in both cases.
std::string frontend_text(const SetupPageView& shell, std::uint16_t id, std::string_view fallback) {
    std::optional<std::string> text = shell.frontend.panel.frontend_string(id);
    return text && !text->empty() ? std::move(*text) : std::string(fallback);
}

}  // namespace

// The button in start_match uses this for both its look and its click. All four conditions must
// hold: library ready, engine installed, no match being prepared and no setup load running.
bool hotseat_start_enabled(const SetupPageView& shell) {
    return bank_library_loaded(shell) && shell.match_engine_installed() && !shell.match_preparing() &&
           !setup_loading(shell);
}

// Only the victories slider and the presets follow `idle`; the other fields stay editable during a
// setup load. start_match is drawn last, so a preset error set earlier in the same pass appears in
// its status label at once.
void hotseat_options_panel(SetupPageView& shell, ui::Ui& region) {
    const bool idle = !setup_loading(shell);
    ui::Label(ui::WidgetText(std::string(kPreviewRulesLabel))).ui(region);
    victories_control(shell, region, idle);
    rule_presets(shell, region, idle);
    kelbo_fields(shell, region);
    starting_team(shell, region);
    fuse_field(shell, region);
    start_match(shell, region);
}

void original_scheme_chooser(SetupPageView& shell, ui::Ui& region, const frontend::SetupLayout& layout,
                             std::uint8_t kind, std::optional<std::string>& help) {
    // Any kind other than the weapon one is handled as the option scheme, including its caption
    // and both rectangles.
    const bool weapons = kind == kWeaponSchemeKind;
    const std::string caption =
        weapons ? frontend_text(shell, 139, "Weapon scheme") : frontend_text(shell, 101, "Option scheme");
    ui::Rect caption_rect = frontend::setup_list_rect(layout, weapons ? 1167 : 1166);
    caption_rect.min.y += 6.0f;
    const ui::FontId font = frontend::frontend_ui::frontend_font(region);
    frontend::paint_text_no_wrap(region.painter().with_clip_rect(caption_rect), caption_rect.min,
                                 frontend::TextAnchor{0, false}, caption, font, ui::Color32::kBlack);

    const ui::Rect combo = frontend::setup_list_rect(layout, weapons ? 1039 : 1037);
    const std::string shown = path_file_name(shown_scheme_path(shell, kind));
    const std::vector<std::string> files = list_legacy_scheme_files(shell, kind);
    const bool enabled = !setup_loading(shell);
    // A clicked row is only recorded here; the load starts after the dropdown has been drawn.
    std::optional<std::string> chosen;
    ui::UiOptions options;
    options.max_rect = combo;
    ui::Ui box = region.new_child(options);
    // Disabling applies to the child, so the caller's region keeps its own state.
    box.set_enabled(enabled);
    const ui::DropdownResponse r = ui::choice_dropdown(
        box, ui::Id::from_text(caption), ui::WidgetText(shown),
        [&](ui::Ui& list) {
            for (const std::string& file : files)
                if (ui::choice_dropdown_row(list, path_file_name(file) == shown, ui::WidgetText(path_file_name(file)))
                        .clicked)
                    chosen = file;
        },
        combo.width());
    // The caption is painted as plain text rather than added as a label widget, so the field's
    // accessible name and value are set by hand.
    region.ctx().edit_accessible_node(r.field.id, [&](ui::AccessNode& node) {
        node.label = caption;
        node.value = shown;
    });
    frontend::paint_original_focus_frame(box, r.field, ui::Color32::kBlack, true);
    // Written only while the field is hovered or focused; otherwise the caller's help text is left
    // alone.
    if (r.field.hovered || r.field.has_focus())
        help = fmt::format("Choose the {}. Failed imports preserve the previously selected scheme.", caption);
    // Consulted only when no row was clicked on this frame, so an explicit choice wins over the
    // scheme already shown.
    if (!chosen && enabled && shell.data_directory) chosen = unheld_shown_scheme(shell, kind, files, shown);
    if (!chosen || !enabled || !shell.data_directory) return;
    if (auto started = start_scheme_load(shell, kind, *chosen, caption); !started) shell.setup_notice = started.error();
}

// Returns ids in selector order, but slots that cannot be resolved are left out. The result can
// therefore be shorter than the selector list, and its positions need not match it. Without a pool
// it is empty.
std::vector<std::uint64_t> library_team_id_for_slot(const SetupPageView& shell) {
    std::vector<std::uint64_t> ids;
    if (!shell.shell.team_pool) return ids;
    const std::span<const std::uint8_t> pool = *shell.shell.team_pool;
    const auto& library = shell.team_panel.editor.working().teams;
    // The four-iterator form of std::equal also compares lengths, so records of different sizes
    // never match.
    const auto same = [](std::span<const std::uint8_t> a, const auto& record) {
        return std::equal(a.begin(), a.end(), record.begin(), record.end());
    };
    for (const std::int32_t slot : shell.shell.team_selectors) {
        if (slot < 0) continue;
        const auto index = static_cast<std::size_t>(slot);
        // The whole record must fit. In a pool of three records, slot 2 passes because 3 records
        // fit, while slot 3 would need a fourth and is skipped.
        if ((index + 1) * formats::kTeamRecordSize > pool.size()) continue;
        const auto record = pool.subspan(index * formats::kTeamRecordSize, formats::kTeamRecordSize);
        // The library team at the same index is tried first, which settles the id even when other
        // teams hold identical bytes.
        if (index < library.size() && same(record, library[index].record)) {
            ids.push_back(library[index].identity);
            continue;
        }
        // Otherwise the whole library is searched by content, and counting the matches shows
        // whether the answer is unique. One match gives its id; with two identical teams the
        // choice would be arbitrary, so no id is added.
        std::optional<std::uint64_t> only;
        std::size_t equal = 0;
        for (const auto& team : library) {
            if (!same(record, team.record)) continue;
            ++equal;
            only = team.identity;
        }
        if (equal == 1) ids.push_back(*only);
    }
    return ids;
}

}  // namespace kx::client::setup
