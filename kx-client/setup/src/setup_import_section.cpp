// The setup import section, top to bottom: the team pool with its six slot
// rows and "Apply selected teams", the option scheme with its rule summary,
// the weapon scheme with one weapon's values, and the "Legacy files"
// inspections. While a data job runs, everything that would start a job or
// change a job's input is disabled; the drop-downs stay usable.
#include "kx/client/setup/setup_import_section.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/client/legacy_inspection/legacy_inspection.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/formats/game_config.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/formats/internet_directory.hpp"
#include "kx/formats/team.hpp"
#include "kx/formats/weapon_scheme.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

#include "setup_widgets.hpp"

namespace kx::client::setup {
namespace {

using namespace widgets;

// Row n of a weapon scheme starts at byte 24 + 140 * n, so row 2 starts at 304.
// weapon_summary_lines reads the stock from the first four bytes of a row.
constexpr std::size_t kSchemeRowsAt = 24;
constexpr std::size_t kSchemeRowBytes = 140;
// A stored stock of 10 is shown as "Unlimited" and not as a count.
constexpr std::uint32_t kUnlimitedStock = 10;
// This and the next constant are setting kinds passed to game_setting_key, not byte offsets into a
// scheme row.
constexpr std::uint8_t kDelaySetting = 1;
constexpr std::uint8_t kCrateWeightSetting = 2;

// What the setup's GAME weapon settings are: absent, a setting that divides
// by zero, or values.
using WeaponSettingsState = std::variant<std::monostate, formats::GameWeaponSettingsError, formats::GameWeaponSettings>;

// Settings already held by the shell win over those derived from the scheme bytes. A missing
// scheme and one whose words do not parse both count as absent, so the summary then shows the
// stock alone.
WeaponSettingsState weapon_settings_of(const shell::Shell& shell) {
    if (shell.weapon_settings) return *shell.weapon_settings;
    if (!shell.weapon_scheme) return std::monostate{};
    const auto words = formats::WeaponSchemeWords::parse(*shell.weapon_scheme);
    if (!words) return std::monostate{};
    // A failure here is handed on as its own alternative, so that weapon_summary_lines can show
    // its text in place of the values.
    auto settings = formats::GameWeaponSettings::from_projection(formats::project_weapon_scheme(*words));
    if (!settings) return settings.error();
    return *settings;
}

// The GAME slot a weapon scheme row feeds.
std::optional<std::uint8_t> slot_of_row(std::size_t row) {
    // The first matching slot in table order wins. Slot 0 is passed over, so a row fed by slot 0
    // alone has no slot, and its delay and crate weight are shown as 0.
    for (const formats::GameWeaponSlot& slot : formats::game_weapon_slots())
        if (slot.has_row && slot.row == row && slot.slot != 0) return slot.slot;
    return std::nullopt;
}

// Each part of the section samples this once at its start, so the controls of one part agree with
// each other for the whole pass even when a click among them starts a job.
bool busy(const ImportSectionView& shell) { return !shell.source_worker.idle(); }
// The import and inspect buttons need an open folder. "Apply selected teams" does not ask for one,
// because it works on the pool already in memory.
bool folder_open(const ImportSectionView& shell) { return shell.data_directory != nullptr; }

// A job started from a button: on start the button is the control to give
// focus back to and the status line says what runs; a refusal shows the
// worker's text and changes nothing else.
void start_job(ImportSectionView& shell, const ui::Response& button, std::expected<void, std::string> started,
               std::string_view running) {
    // The worker has been asked by the time this runs, since the caller passes the result of that
    // call. Focus goes to the button before the result is looked at, so a refused start keeps it
    // there too.
    button.request_focus();
    if (!started) {
        // Returning here leaves focus_return as it was and skips note_job_started, so a refusal is
        // not counted as a running job.
        shell.data_notice = std::move(started.error());
        return;
    }
    shell.focus_return = button.id;
    shell.note_job_started();
    shell.data_notice = std::string(running);
}

// The name is edited in place through the reference, so the string in the shell is the one a later
// import click sends to the worker.
void file_field(ui::Ui& ui, std::string caption, std::string& name, bool enabled) {
    label(ui, caption);
    (void)text_field(ui, name, caption, kFileNameCharacters, enabled);
}

// Without an imported pool the part ends after the summary: the slot rows and the apply button
// have nothing to work on.
void team_pool(ImportSectionView& shell, ui::Ui& ui) {
    const bool running = busy(shell);
    file_field(ui, "Team pool filename", shell.team_pool_file, !running);
    const ui::Response import =
        button(ui, "Import team pool", folder_open(shell) && !running, ui::Id::from_text("setup-import-teams"));
    if (import.clicked)
        start_job(shell, import, shell.source_worker.teams(shell.data_directory, shell.team_pool_file),
                  "Importing team pool…");
    if (!shell.teams_summary.empty()) label(ui, shell.teams_summary);
    if (!shell.shell.team_pool) return;
    // The list is rebuilt from the pool bytes on each pass, so the rows name the entries of the
    // current pool without a cached copy that could fall behind.
    const std::vector<TeamListEntry> teams = team_list(*shell.shell.team_pool);
    for (std::size_t slot = 0; slot < kTeamSlotCount; ++slot)
        team_slot_row(slot, slot_name(teams, shell.selected_team_slots[slot]), teams, shell.selected_team_slots, ui);
    // Picking a team in a row changes only selected_team_slots. The draft follows when this button
    // is clicked.
    if (button(ui, "Apply selected teams", !running).clicked) apply_selected_teams(shell);
}

// The rule lines come from the option state held by the shell, not from the filename field, so
// typing another name leaves them unchanged until an import brings a new state.
void option_scheme(ImportSectionView& shell, ui::Ui& ui) {
    const bool running = busy(shell);
    file_field(ui, "Option scheme filename", shell.option_scheme_file, !running);
    const ui::Response import =
        button(ui, "Import option scheme", folder_open(shell) && !running, ui::Id::from_text("setup-import-options"));
    if (import.clicked)
        start_job(shell, import, shell.source_worker.options(shell.data_directory, shell.option_scheme_file),
                  "Importing option scheme…");
    if (!shell.options_summary.empty()) label(ui, shell.options_summary);
    for (std::string& line : option_rule_lines(shell.shell)) label(ui, std::move(line));
}

// The import has one condition more than the other two: it is also disabled while a weapon draft
// is open. Everything from the summary down needs an imported scheme.
void weapon_scheme(ImportSectionView& shell, ui::Ui& ui) {
    const bool running = busy(shell);
    file_field(ui, "Weapon scheme filename", shell.weapon_scheme_file, !running);
    const ui::Response import =
        button(ui, "Import weapon scheme for setup", folder_open(shell) && !running && !shell.weapon_draft_open(),
               ui::Id::from_text("setup-import-weapons"));
    if (import.clicked)
        start_job(shell, import, shell.source_worker.weapons(shell.data_directory, shell.weapon_scheme_file),
                  "Importing weapon scheme…");
    if (!shell.shell.weapon_scheme) return;
    if (const std::string* summary = shell.weapons_summary()) label(ui, *summary);
    label(ui, "Weapon choice");
    std::uint8_t& choice = shell.setup_weapon_choice;
    // The choice is a reference into the shell, so an out-of-range value is corrected there as
    // well, before it is used to look up a row name.
    choice = std::min<std::uint8_t>(choice, kSchemeRows - 1);
    (void)ui::choice_dropdown(
        ui, ui::Id::from_text("setup-weapon-choice"), ui::WidgetText(formats::weapon_row_name(choice)),
        [&](ui::Ui& rows) {
            for (std::uint8_t row = 0; row < kSchemeRows; ++row)
                if (ui::choice_dropdown_row(rows, row == choice, ui::WidgetText(formats::weapon_row_name(row))).clicked)
                    choice = row;
        });
    // This comes after the drop-down so that a row picked there is the one summarised.
    for (std::string& line : weapon_summary_lines(shell.shell, choice)) label(ui, std::move(line));
}

// The table drives the three inspections: the file number selects which shell string is edited,
// and the kind tells the worker how to read that file.
void legacy_files(ImportSectionView& shell, ui::Ui& ui) {
    const bool running = busy(shell);
    struct Inspect {
        std::string_view caption, action, running;
        std::uint8_t file;  // 0 the session, 1 the result, 2 the server directory
        preview::LegacyKind kind;
    };
    static constexpr Inspect kInspections[] = {
        {"Session filename", "Inspect session file", "Inspecting session file…", 0, preview::LegacyKind::SessionStream},
        {"Result filename", "Inspect result file", "Inspecting result file…", 1, preview::LegacyKind::StatisticsRecord},
        {"Server directory filename", "Inspect server directory", "Inspecting server directory…", 2,
         preview::LegacyKind::ServerDirectory},
    };
    for (const Inspect& inspect : kInspections) {
        // Any number other than 0 and 1 falls through to the server directory name, so a new table
        // row with its own file needs a branch here as well.
        std::string& name = inspect.file == 0   ? shell.session_file
                            : inspect.file == 1 ? shell.result_file
                                                : shell.server_directory_file;
        file_field(ui, std::string(inspect.caption), name, !running);
        const ui::Response r = button(ui, inspect.action, folder_open(shell) && !running);
        if (r.clicked)
            start_job(shell, r, shell.source_worker.legacy(shell.data_directory, name, inspect.kind), inspect.running);
    }
    // This button is passed as enabled, unlike its neighbours, because it exists only while a job
    // runs, which is just when they are disabled.
    if (running && button(ui, "Cancel legacy inspection", true).clicked) shell.source_worker.cancel();
    const std::string* summary = shell.legacy_summary();
    if (summary == nullptr) return;
    label(ui, *summary);
    // A summary can stand without a record; then only its text is shown.
    if (const preview::LegacyInspection* record = shell.legacy_record())
        for (std::string& line : legacy_record_lines(*record)) label(ui, std::move(line));
}

// The name is the text before the first zero byte in a fixed window. A zero at the start means an
// empty name, and no zero at all an invalid one. Both fallbacks number from one, so index 4 gives
// "Team 5 (empty name)". The record must cover the whole window, which team_list ensures by
// passing full records.
std::string team_entry_name(std::span<const std::uint8_t> record, std::uint32_t index) {
    const std::span<const std::uint8_t> field = record.subspan(team_library::kNameOffset, team_library::kNameWindow);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    if (end == field.begin()) return fmt::format("Team {} (empty name)", index + 1);
    if (end == field.end()) return fmt::format("Team {} (invalid name)", index + 1);
    return team_library::display_narrow(field.first(static_cast<std::size_t>(end - field.begin())));
}

// Bytes that do not parse add no lines, so the summary above them stays the only text.
void server_lines(std::span<const std::uint8_t> bytes, std::vector<std::string>& lines) {
    const auto directory = formats::InternetDirectory::parse(bytes);
    if (!directory) return;
    const std::size_t shown = std::min(directory->size(), kServerLinesShown);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto record = directory->record(i);
        // A failed record passes its error into both results, so the single test below covers an
        // unreadable record and either unterminated name. The loop then goes on, so one bad entry
        // does not hide those after it.
        auto label_bytes = record ? record->label_bytes() : std::unexpected(record.error());
        auto host_bytes = record ? record->host_bytes() : std::unexpected(record.error());
        if (label_bytes && host_bytes)
            lines.push_back(fmt::format("Server {}: {} · {}", i + 1, team_library::display_narrow(*label_bytes),
                                        team_library::display_narrow(*host_bytes)));
        else
            lines.push_back(fmt::format("Server {}: retained entry has an unterminated name", i + 1));
    }
    // The count is spelled out in the sentence, so changing kServerLinesShown means changing this
    // text too.
    if (directory->size() > kServerLinesShown) lines.emplace_back("Showing the first twelve stored entries.");
}

// Only the record at the front of the bytes is used here. If it or its team selection cannot be
// read, no lines are added.
void session_lines(std::span<const std::uint8_t> bytes, std::vector<std::string>& lines) {
    const auto split = formats::GameConfigRecord::parse_prefix(bytes);
    if (!split) return;
    const auto teams = team_import::selected_game_teams(split->record);
    if (!teams) return;
    for (const team_import::GameTeamSummary& team : *teams) {
        // The CPU byte is shown as a signed number, so 0xFF appears as -1. Slots count from zero
        // and are displayed from one.
        lines.push_back(fmt::format("Team {}: {} · CPU value {} · speech bank {}", team.slot + 1,
                                    team_library::display_narrow(team.name), static_cast<std::int8_t>(team.cpu_byte),
                                    team_library::display_narrow(team.speech_bank)));
        // Unused names are skipped, and the others follow directly after the line of the team they
        // belong to.
        for (const std::vector<std::uint8_t>& kelbo : team.kelbo_names)
            if (!kelbo.empty()) lines.push_back("Kelbo: " + team_library::display_narrow(kelbo));
    }
}

}  // namespace

// The division drops an incomplete record at the end, so each subspan below is a full record: a
// pool of two records and five spare bytes gives two entries. The index is the position in the
// pool, which is the value the team slots store.
std::vector<TeamListEntry> team_list(std::span<const std::uint8_t> pool) {
    std::vector<TeamListEntry> teams;
    const std::size_t count = pool.size() / formats::kTeamRecordSize;
    teams.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        teams.push_back(
            {index, team_entry_name(pool.subspan(i * formats::kTeamRecordSize, formats::kTeamRecordSize), index)});
    }
    return teams;
}

// An empty slot and an index that is not in the list both read "No team". With three teams listed,
// entry 7 finds no match and falls through to it.
std::string slot_name(std::span<const TeamListEntry> teams, std::optional<std::uint32_t> entry) {
    if (entry)
        for (const TeamListEntry& team : teams)
            if (team.index == *entry) return team.name;
    return "No team";
}

// No option state means no lines at all. The stored shot count excludes the first shot, so a byte
// of 0 is displayed as 1.
std::vector<std::string> option_rule_lines(const shell::Shell& shell) {
    if (!shell.option_state) return {};
    const auto& p = shell.option_state->projection.bytes;
    // Two bytes are joined with the low one first: 0x2C followed by 0x01 gives 300. Position 15
    // therefore takes bytes 15 and 16, and position 17 takes 17 and 18.
    const auto u16 = [&](std::size_t at) { return static_cast<unsigned>(p[at] | p[at + 1] << 8); };
    // The projection's layout: wind 1, additional shots 6, round time 15,
    // turn time 17, initial hazards 21, water rise 27.
    std::vector<std::string> lines{
        fmt::format("Round time: {} seconds · Turn time: {} seconds · Wind strength: {}", u16(15), u16(17),
                    unsigned{p[1]}),
        fmt::format("Default shots: {} · Water rise: {} pixels · Initial hazards: {}", unsigned{p[6]} + 1,
                    unsigned{p[27]}, p[21] == 0 ? "Mines" : "OilDrums"),
    };
    // Starting health is taken from the computed effects and not from the projection bytes. When
    // they cannot be computed, this line is left out and the two above remain.
    const shell::SetupEffectsResult effects = shell.setup_effects();
    if (const auto* e = std::get_if<shell::SetupEffects>(&effects))
        lines.push_back(fmt::format("Starting health: {}", static_cast<std::uint16_t>(e->effects.health[0])));
    return lines;
}

std::vector<std::string> weapon_summary_lines(const shell::Shell& shell, std::size_t row) {
    if (!shell.weapon_scheme || row >= kSchemeRows) return {};
    const std::size_t at = kSchemeRowsAt + row * kSchemeRowBytes;
    // Only the four stock bytes of the row have to be present, so row 0 needs a scheme of at least
    // 28 bytes.
    if (shell.weapon_scheme->size() < at + 4) return {};
    const std::uint32_t stock = base::load_u32le(shell.weapon_scheme->data() + at);
    std::vector<std::string> lines{
        fmt::format("Initial stock: {}", stock == kUnlimitedStock ? std::string("Unlimited") : std::to_string(stock))};
    // Adds at most one line: none when the settings are absent, the error text when they could not
    // be computed, otherwise delay and crate weight.
    std::visit(base::Overloaded{
                   [](std::monostate) {},
                   [&](const formats::GameWeaponSettingsError& fault) { lines.push_back(formats::to_string(fault)); },
                   [&](const formats::GameWeaponSettings& settings) {
                       const std::optional<std::uint8_t> slot = slot_of_row(row);
                       // A row without a slot and a setting without a value both come out as 0.
                       const auto value = [&](std::uint8_t kind) {
                           return static_cast<std::uint32_t>(
                               slot ? settings.value(formats::game_setting_key(kind, *slot, 0)).value_or(0) : 0);
                       };
                       lines.push_back(fmt::format("Weapon delay: {} · Crate weight: {}", value(kDelaySetting),
                                                   value(kCrateWeightSetting)));
                   },
               },
               weapon_settings_of(shell));
    return lines;
}

// The alternative in holds decides which reader goes over the retained bytes. Kinds other than
// servers and sessions have no detail lines.
std::vector<std::string> legacy_record_lines(const preview::LegacyInspection& inspection) {
    std::vector<std::string> lines;
    if (std::holds_alternative<preview::LegacyServers>(inspection.holds)) server_lines(inspection.bytes, lines);
    if (std::holds_alternative<preview::LegacySession>(inspection.holds)) session_lines(inspection.bytes, lines);
    return lines;
}

// Starting from kNoTeams leaves the "no team" marker in each slot without a pick. With entry 4 in
// the first slot and the others empty, only selectors[0] changes, to 4.
void apply_selected_teams(ImportSectionView& shell) {
    team_import::TeamSelectors selectors = team_import::kNoTeams;
    for (std::size_t slot = 0; slot < kTeamSlotCount; ++slot)
        if (const auto entry = shell.selected_team_slots[slot]) selectors[slot] = static_cast<std::int32_t>(*entry);
    if (auto applied = shell.shell.select_imported_teams(selectors); !applied) {
        shell.data_notice = std::move(applied.error());
        return;
    }
    // The count is read from the draft after the selection has gone through, so it reports what
    // the shell holds and not how many slots were filled.
    shell.data_notice = fmt::format("Selected {} teams in slot order.", shell.shell.state.draft.teams.size());
}

void team_slot_row(std::size_t slot, const std::string& name, std::span<const TeamListEntry> teams, TeamSlots& slots,
                   ui::Ui& region) {
    label(region, fmt::format("Team slot {}", slot + 1));
    // The outer optional tells whether a row was clicked, the inner one what was picked. "No team"
    // is thus a pick with an empty inner value, which is why it uses emplace: assigning
    // std::nullopt would clear the outer optional and lose the click.
    std::optional<std::optional<std::uint32_t>> picked;
    (void)ui::choice_dropdown(region, ui::Id::with_number("setup-team", slot), ui::WidgetText(name), [&](ui::Ui& rows) {
        if (ui::choice_dropdown_row(rows, !slots[slot], ui::WidgetText("No team")).clicked)
            picked.emplace(std::nullopt);
        for (const TeamListEntry& team : teams)
            if (ui::choice_dropdown_row(rows, slots[slot] == team.index, ui::WidgetText(team.name)).clicked)
                picked = std::optional(team.index);
    });
    // The slot is written after the rows are drawn, so the highlighted row stays the same
    // throughout the list.
    if (picked) slots[slot] = *picked;
}

// Each part asks the worker for itself, so a job started in an upper part can already disable the
// controls drawn below it in the same pass.
void setup_import_section(ImportSectionView& shell, ui::Ui& region) {
    team_pool(shell, region);
    option_scheme(shell, region);
    weapon_scheme(shell, region);
    collapsible(region, "Legacy files", [&](ui::Ui& body) { legacy_files(shell, body); });
}

}  // namespace kx::client::setup
