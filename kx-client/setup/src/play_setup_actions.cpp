// The play page's setup actions over the shell's setup state.
#include "kx/client/setup/play_setup_actions.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/client/menu_kit/menu_art.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/setup/launch_text.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/setup/setup_roster.hpp"
#include "kx/client/setup/setup_services.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/team.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::setup {

namespace {

// Carries out the play page's setup actions: stepping and loading schemes, listing and removing
// teams, changing option values and starting a match. A scheme change passes through a pending
// path: start_scheme_load records it once the worker has taken the job, and accept_scheme_load
// makes it current when the loaded path matches. The team functions go from selector to pool index
// to fixed-size record. While setup_loading holds, scheme changes, roster changes and starts are
// refused, since a running job may still replace what they would act on. Refusals appear as a page
// notice or go back as text.
constexpr std::size_t kCpuWordOffset = 384;
// Row r of a weapon scheme starts at 24 + r * 140, so row 2 starts at byte 304.
constexpr std::size_t kWeaponRows = 38;
constexpr std::size_t kWeaponRowsStart = 24;
constexpr std::size_t kWeaponRowBytes = 140;
constexpr std::size_t kOptionValuesStart = 7;  // right after the seven-byte "OPTFILE" magic
constexpr float kFocusRate = 3.5714285f;
constexpr ui::Color32 kCardRed{0x8A, 0x0D, 0x22, 0xFF};
constexpr ui::Color32 kCardBrown{0x3A, 0x1A, 0x08, 0xFF};
constexpr ui::Color32 kIconBacking{0x14, 0x08, 0x02, 0xD9};

constexpr std::string_view kCantChangeScheme = "Can't change scheme";
constexpr std::string_view kCantRemoveTeam = "Can't remove this team";

void cue(menu::MenuFrame& page, menu::Cue c) { menu::queue_cue(page.cues, c); }

// Returns nothing, so a void action can show the notice, queue the cue and leave with a single
// return statement.
void refuse(menu::MenuFrame& page, std::string_view title, std::string_view detail) {
    menu::show_menu_notice(page, std::string(title), std::string(detail));
    cue(page, menu::Cue::Refuse);
}

// An absent pool gives the same empty span as an empty one, so callers need no test of their own.
// The span points into the shell's pool and must not be used after that pool changes. The check
// holds the rule the index arithmetic relies on: whole records, at most 100.
std::span<const std::uint8_t> pool_of(const SetupPageView& shell) {
    if (!shell.shell.team_pool) return {};
    const std::span<const std::uint8_t> pool = *shell.shell.team_pool;
    KX_CHECK(pool.size() % formats::kTeamRecordSize == 0 && pool.size() / formats::kTeamRecordSize <= 100,
             "owned checked pool");
    return pool;
}

// An index past the end gives an empty span, which callers with an unchecked selector must test
// before they read a field.
std::span<const std::uint8_t> record_at(std::span<const std::uint8_t> pool, std::size_t index) {
    if ((index + 1) * formats::kTeamRecordSize > pool.size()) return {};
    return pool.subspan(index * formats::kTeamRecordSize, formats::kTeamRecordSize);
}

// Needs a whole record. Name and CPU word are read straight from the bytes, so a record that
// TeamRecord::parse refuses is still listed, only without a speech bank.
PoolTeamEntry decode_entry(std::span<const std::uint8_t> record, std::uint32_t index) {
    PoolTeamEntry entry;
    const auto name = record.subspan(team_library::kNameOffset, team_library::kNameWindow);
    entry.name = team_library::display_narrow(std::span(name.begin(), std::ranges::find(name, std::uint8_t{0})));
    if (auto parsed = formats::TeamRecord::parse(record)) {
        if (auto bank = parsed->speech_bank(); bank && !bank->empty())
            entry.speech_bank = team_library::display_narrow(*bank);
    }
    entry.pool_index = index;
    entry.cpu_word = base::load_u32le(record.data() + kCpuWordOffset);
    return entry;
}

// Scheme cards: the text face and the shrinking name.
float fitted_size(const ui::Context& ctx, std::string_view text, menu::MenuTextStyle style, float size, float room) {
    while (size > 8.0f && menu::measure_menu_text(ctx, text, style, size).x > room) size -= 1.0f;
    // The text can still be too wide here: shrinking goes down by 1 and ends at 8 or just below,
    // so 9.5 stops at 7.5.
    return size;
}

// Only starts the load. The current path changes later, in accept_scheme_load, so the step cue
// means that a load has begun and not that the new scheme is in use.
void step_scheme(SetupPageView& shell, menu::MenuFrame& page, std::uint8_t kind, std::int32_t step) {
    if (setup_loading(shell)) return refuse(page, kCantChangeScheme, kWaitForLoading);
    const std::vector<std::string> files = list_legacy_scheme_files(shell, kind);
    const std::optional<std::string> next = stepped_scheme_file(files, current_scheme_path(shell, kind), step);
    // An empty list has two causes, and the data directory tells them apart: none is chosen, or it
    // holds no schemes of this kind.
    if (!next) return refuse(page, kCantChangeScheme, shell.data_directory ? kNoSuppliedSchemes : kChooseOriginalData);
    if (auto started =
            start_scheme_load(shell, kind, *next, kind == kOptionSchemeKind ? "Option scheme" : "Weapon scheme");
        !started)
        return refuse(page, kCantChangeScheme, started.error());
    cue(page, menu::Cue::Step);
}

void select_scheme(SetupPageView& shell, menu::MenuFrame& page, std::uint8_t kind) {
    if (setup_loading(shell)) return refuse(page, "Still loading", "Try again in a moment.");
    const shell::EditorKind editor =
        kind == kOptionSchemeKind ? shell::EditorKind::Options : shell::EditorKind::Weapons;
    // A successful call is not taken as proof that the editor is on screen: unless shows_editor
    // agrees, the refusal cue plays and no opening time is recorded.
    if (auto opened = frontend::open_setup_editor(shell, editor); !opened || !shell.shows_editor(editor)) {
        cue(page, menu::Cue::Refuse);
        return;
    }
    cue(page, menu::Cue::Quit);  // 7: something opened
    // The editor's original defaults and its preset list belong to the
    // editor pages; the page records when it opened.
    shell.menu.editor_opened_at = page.time;
}

void paint_weapon_icons(const SetupPageView& shell, menu::MenuFrame& page, ui::Rect rect, float from) {
    if (!shell.shell.weapon_scheme) return;
    const float s = page.u;
    // Side and gap must stay equal to the ones in fitting_weapon_icons; otherwise the number of
    // icons and their positions no longer agree and the last one can cross the card's edge.
    const float side = 1.5f * s;
    const float gap = 0.15f * s;
    const float top = rect.center().y - side / 2.0f;
    const ui::Painter& painter = page.ui.painter();
    const std::vector<std::string_view> keys = enabled_weapon_icons(kPlayWeaponIcons, *shell.shell.weapon_scheme);
    // Icons that do not fit whole are dropped from the end of the list, with no sign that there
    // are more.
    const std::size_t shown = fitting_weapon_icons(keys.size(), from, rect.max.x, s);
    float x = from;
    for (const std::string_view key : std::span(keys).first(shown)) {
        const ui::Rect square = ui::Rect::from_min_size({x, top}, {side, side});
        menu::paint_filled_polygon(painter, menu::rounded_rect_points(square, 0.25f * s),
                                   menu::MenuFill::solid(kIconBacking));
        (void)menu::paint_menu_art(painter, shell.menu.art, fmt::format("weapon-{}", key), square.shrink(0.1f * s),
                                   ui::Color32{255, 255, 255, 255}, 0.0f);
        x += side + gap;
    }
}

}  // namespace

bool setup_loading(const SetupPageView& shell) { return !shell.source_worker.idle() || shell.data_job_running; }

// Folder and extension are matched in lower case, but each path is returned as the directory
// spells it. Without a data directory the list is empty.
std::vector<std::string> list_legacy_scheme_files(const SetupPageView& shell, std::uint8_t kind) {
    std::vector<std::string> files;
    if (!shell.data_directory) return files;
    const std::string_view folder = kind == kOptionSchemeKind ? "options/" : "weapons/";
    const std::string_view extension = kind == kOptionSchemeKind ? ".opt" : ".wep";
    for (const auto& [key, entry] : shell.data_directory->entries()) {
        if (entry.is_directory()) continue;
        // The length test below asks for a name between folder and extension: "options/.opt" has
        // 12 characters, exactly 8 + 4, and is left out.
        const std::string lower = base::ascii_lower(entry.text);
        // Directly inside the folder: a name, no further folders.
        if (!lower.starts_with(folder) || !lower.ends_with(extension) ||
            lower.size() <= folder.size() + extension.size())
            continue;
        if (lower.find('/', folder.size()) != std::string::npos) continue;
        files.emplace_back(entry.text);
    }
    // Stepping walks the files in this order, so it must not depend on how the names are
    // capitalised.
    std::ranges::sort(
        files, [](const std::string& a, const std::string& b) { return base::ascii_lower(a) < base::ascii_lower(b); });
    return files;
}

const std::string& current_scheme_path(const SetupPageView& shell, std::uint8_t kind) {
    return kind == kOptionSchemeKind ? shell.option_scheme : shell.weapon_scheme;
}

std::optional<std::string> stepped_scheme_file(std::span<const std::string> files, std::string_view current,
                                               std::int32_t step) {
    if (files.empty()) return std::nullopt;
    const auto n = static_cast<std::int64_t>(files.size());
    const auto at = std::ranges::find(files, current);
    // A current path that is not listed, compared with exact case, enters at the end the step
    // comes from: the last file for a step back, else the first.
    if (at == files.end()) return step < 0 ? files.back() : files.front();
    // The remainder keeps the sign of its left side, so a step back from the first file needs the
    // correction below: with 5 files, (0 - 1) % 5 is -1, and -1 + 5 gives index 4.
    const std::int64_t index = ((at - files.begin()) + step) % n;
    return files[static_cast<std::size_t>(index < 0 ? index + n : index)];
}

std::expected<void, std::string> start_scheme_load(SetupPageView& shell, std::uint8_t kind, std::string path,
                                                   std::string_view caption) {
    if (!shell.data_directory) return std::unexpected(std::string(kChooseOriginalData));
    auto started = kind == kOptionSchemeKind ? shell.source_worker.options(shell.data_directory, path)
                                             : shell.source_worker.weapons(shell.data_directory, path);
    if (!started) return started;
    // Set only after the worker has accepted the job, so a refused start leaves an earlier pending
    // path as it was. Slot 0 belongs to options and slot 1 to weapons.
    shell.pending_scheme_paths[kind == kOptionSchemeKind ? 0 : 1] = std::move(path);
    shell.note_job_started();
    shell.setup_notice = fmt::format("Loading {}{}", caption, kSchemeLoadingTail);
    return {};
}

// Without a pending path nothing changes, so a load that was not started through start_scheme_load
// leaves the current path alone. On a match that ignores case, the path is kept as it was
// requested, not as loaded_path spells it.
void accept_scheme_load(SetupPageView& shell, std::uint8_t kind, std::string_view loaded_path) {
    std::optional<std::string>& pending = shell.pending_scheme_paths[kind == kOptionSchemeKind ? 0 : 1];
    if (!pending) return;
    if (!base::equal_ignoring_ascii_case(*pending, loaded_path)) {
        pending.reset();  // another page's load: the pending one did not finish
        return;
    }
    (kind == kOptionSchemeKind ? shell.option_scheme : shell.weapon_scheme) = std::move(*pending);
    // Moving the string out leaves the optional filled, so without this reset an emptied path
    // would still count as a pending load.
    pending.reset();
}

// A pending path is shown only while something loads, so one left behind by a failed load no
// longer hides the current scheme. The reference points into the shell and lasts only until that
// path changes.
const std::string& shown_scheme_path(const SetupPageView& shell, std::uint8_t kind) {
    const std::optional<std::string>& pending = shell.pending_scheme_paths[kind == kOptionSchemeKind ? 0 : 1];
    return pending && setup_loading(shell) ? *pending : current_scheme_path(shell, kind);
}

// Finds the file to load when the page shows a scheme name but the shell holds no scheme of that
// kind. The shown value is a bare file name, so it is compared with the last part of each listed
// path.
std::optional<std::string> unheld_shown_scheme(const SetupPageView& shell, std::uint8_t kind,
                                               std::span<const std::string> files, std::string_view shown) {
    const bool weapons = kind == kWeaponSchemeKind;
    const bool held = weapons ? shell.shell.weapon_scheme.has_value() : shell.shell.option_bytes.has_value();
    if (held || shown.empty()) return std::nullopt;
    const auto listed = std::ranges::find_if(files, [&](const std::string& f) { return path_file_name(f) == shown; });
    if (listed == files.end()) return std::nullopt;
    const std::optional<std::string>& pending = shell.pending_scheme_paths[weapons ? 1 : 0];
    // A load that ended without being accepted leaves its pending path behind, and this test keeps
    // the same file from being offered again on every call.
    if (pending && path_file_name(*pending) == shown) return std::nullopt;
    return *listed;
}

void play_scheme_card(SetupPageView& shell, menu::MenuFrame& page, ui::Rect rect, std::uint8_t kind) {
    const bool weapons = kind == kWeaponSchemeKind;
    const ui::Id id = ui::Id::from_text(weapons ? "menu-play-weapons" : "menu-play-options");
    const std::string_view label = weapons ? "Weapons" : "Options";
    const menu::MenuInteraction in = menu::menu_interact_focus(page, id, rect, menu::kFocusStepper, true);
    // Names the current scheme and not a pending one, so the card changes only once
    // accept_scheme_load has run.
    const std::string name = path_file_name(current_scheme_path(shell, kind));
    menu::register_menu_widget(page.ui, id, rect, ui::WidgetType::ChoiceDropdown,
                               fmt::format("{}: {}. Left and right change scheme; select to edit.", label, name), true);
    const float x =
        menu::animate_menu_value(page.animations, ui::Id::child_str(id, "focus"), in.focused ? 1.0f : 0.0f, kFocusRate);
    const float h = menu::row_highlight_value(x, in.focused);
    const float s = page.u;
    const ui::Painter& painter = page.ui.painter();
    const ui::Context& ctx = painter.ctx();
    const float cy = rect.center().y;
    if (!weapons) {
        const ui::Rect inner = menu::menu_row_highlight(painter, rect, label, s, h);
        const std::string text = in.focused ? fmt::format("‹ {} ›", name) : fmt::format("{} ›", name);
        const menu::MenuTextStyle style = menu::MenuTextStyle::display(kCardRed);
        // The focus arrows are part of the measured text, so a focused name may shrink more than
        // an unfocused one. It gets 60 percent of the row and is then set against the right edge.
        const float size = fitted_size(ctx, text, style, 1.05f * s, 0.6f * rect.width());
        const ui::Vec2 extent = menu::measure_menu_text(ctx, text, style, size);
        menu::paint_menu_text(painter, text, style, inner.max.x - extent.x, cy - extent.y / 2.0f, size);
    } else {
        const ui::Rect inner = menu::menu_row_highlight(painter, rect, {}, s, h);
        const menu::MenuTextStyle label_style = menu::MenuTextStyle::body(kCardBrown);
        const menu::MenuTextStyle name_style = menu::MenuTextStyle::display(kCardRed);
        const std::string text = in.focused ? fmt::format("‹ {} ›", name) : name;
        const float label_width =
            menu::paint_menu_text(painter, label, label_style, inner.min.x, cy - 1.15f * s, 0.95f * s).x;
        const float name_width = menu::paint_menu_text(painter, text, name_style, inner.min.x, cy, 0.75f * s).x;
        // The icons start right of the wider text line, so a long scheme name leaves room for
        // fewer of them.
        paint_weapon_icons(shell, page, rect, inner.min.x + std::max(label_width, name_width) + 0.6f * s);
    }
    // Input is handled after painting, so this frame still shows the old state. A larger step is
    // cut to one file, and a step wins over an activation in the same frame.
    if (in.step != 0) {
        step_scheme(shell, page, kind, in.step < 0 ? -1 : 1);
    } else if (in.activated) {
        select_scheme(shell, page, kind);
    }
}

void load_unheld_play_schemes(SetupPageView& shell) {
    for (const std::uint8_t kind : {kOptionSchemeKind, kWeaponSchemeKind}) {
        // Tested again for each kind: once the option load has made the setup busy, the weapon
        // scheme waits for a later call.
        if (setup_loading(shell) || !shell.data_directory) return;
        const bool weapons = kind == kWeaponSchemeKind;
        if (weapons ? shell.shell.weapon_scheme.has_value() : shell.shell.option_bytes.has_value()) continue;
        const std::optional<std::string> unheld = unheld_shown_scheme(
            shell, kind, list_legacy_scheme_files(shell, kind), path_file_name(shown_scheme_path(shell, kind)));
        if (!unheld) continue;
        // A refused start leaves its text in the setup notice, and the loop still goes on to the
        // other kind.
        if (auto started = start_scheme_load(shell, kind, *unheld, weapons ? "Weapon scheme" : "Option scheme");
            !started)
            shell.setup_notice = started.error();
    }
}

// The result follows the order of the icon list, not that of the scheme's rows. An icon whose
// weapon names no row is left out.
std::vector<std::string_view> enabled_weapon_icons(std::span<const PlayWeaponIcon> list,
                                                   std::span<const std::uint8_t> weapon_scheme) {
    std::vector<std::string_view> keys;
    for (const PlayWeaponIcon& icon : list) {
        for (std::size_t row = 0; row < kWeaponRows; ++row) {
            if (formats::weapon_row_name(row) != icon.weapon) continue;
            const std::size_t at = kWeaponRowsStart + row * kWeaponRowBytes;
            // A row counts as enabled when its first four bytes are not all zero. The bounds test
            // comes first, so rows that a short scheme does not reach count as disabled.
            if (at + 4 <= weapon_scheme.size() && base::load_u32le(weapon_scheme.data() + at) != 0)
                keys.push_back(icon.key);
            break;
        }
    }
    return keys;
}

// The gap after the last icon is not counted. With u = 10 an icon is 15 wide and the pitch is
// 16.5; from 0 to 50 the icons end at 15, 31.5, 48 and 64.5, so three fit.
std::size_t fitting_weapon_icons(std::size_t count, float from, float right, float u) {
    const float side = 1.5f * u;
    const float pitch = side + 0.15f * u;
    std::size_t n = 0;
    while (n < count && from + static_cast<float>(n) * pitch + side <= right) ++n;
    return n;
}

// No record is skipped, so entry i describes record i, and play_team_rows can use a selector value
// as an index into the result.
std::vector<PoolTeamEntry> pool_team_entries(const SetupPageView& shell) {
    std::vector<PoolTeamEntry> entries;
    const std::span<const std::uint8_t> pool = pool_of(shell);
    for (std::size_t i = 0; i < pool.size() / formats::kTeamRecordSize; ++i)
        entries.push_back(decode_entry(record_at(pool, i), static_cast<std::uint32_t>(i)));
    return entries;
}

std::vector<PlayTeamRow> play_team_rows(const SetupPageView& shell) {
    std::vector<PlayTeamRow> rows;
    const std::vector<PoolTeamEntry> entries = pool_team_entries(shell);
    std::size_t filled = 0;
    for (const std::int32_t slot : shell.shell.team_selectors) {
        if (slot < 0) continue;
        // Counted before the range test, so a selector past the pool still uses up a position and
        // later teams keep their own revivo value. With 10 teams, selectors 3, -1, 12, 5 give team
        // 3 position 0 and team 5 position 2. Positions above 5 use the value at index 5.
        const std::size_t position = filled++;
        if (static_cast<std::size_t>(slot) >= entries.size()) continue;
        const PoolTeamEntry& e = entries[static_cast<std::size_t>(slot)];
        rows.push_back({e.name, e.speech_bank, e.pool_index, e.cpu_word,
                        shell.match_options.revivo_per_team[std::min<std::size_t>(position, 5)]});
    }
    return rows;
}

std::expected<void, std::string> toggle_roster_team(SetupPageView& shell, std::uint32_t pool_index) {
    if (setup_loading(shell)) return std::unexpected(std::string(kWaitForLoading));
    // Success is judged by whether the selectors differ afterwards. If they are unchanged, the
    // setup notice serves as the error text.
    const team_import::TeamSelectors before = shell.shell.team_selectors;
    frontend::setup_roster(shell, pool_index);
    if (shell.shell.team_selectors == before) return std::unexpected(shell.setup_notice);
    return {};
}

void remove_play_team(SetupPageView& shell, menu::MenuFrame& page, std::uint32_t pool_index) {
    // Taken before the removal, because the focus step below needs the neighbours the team had in
    // the old list.
    const std::vector<PlayTeamRow> rows = play_team_rows(shell);
    const auto row = std::ranges::find(rows, pool_index, &PlayTeamRow::pool_index);
    if (row == rows.end()) return refuse(page, kCantRemoveTeam, "This team is no longer in the setup pool.");
    if (auto removed = toggle_roster_team(shell, pool_index); !removed)
        return refuse(page, kCantRemoveTeam, removed.error());
    cue(page, menu::Cue::Back);  // 2: a team removed
    const auto at = static_cast<std::size_t>(row - rows.begin());
    // Focus goes to the next team, else to the previous one, else to the add button. With rows for
    // teams 4, 7 and 9, removing 7 focuses 9, and removing 9 focuses 7.
    if (at + 1 < rows.size()) {
        menu::move_menu_focus(page.focus, ui::Id::with_number("menu-play-team", rows[at + 1].pool_index));
    } else if (at > 0) {
        menu::move_menu_focus(page.focus, ui::Id::with_number("menu-play-team", rows[at - 1].pool_index));
    } else {
        menu::move_menu_focus(page.focus, ui::Id::from_text("menu-play-add-team"));
    }
}

std::string terrain_display_name(std::string_view path, std::span<const LandscapeEntry> catalogue) {
    // The bare file name is the fallback when no catalogue entry matches it.
    std::string name = path_file_name(path);
    for (const LandscapeEntry& entry : catalogue)
        if (base::equal_ignoring_ascii_case(entry.file_name, name)) return entry.title;
    return name;
}

std::vector<LandscapeEntry> landscape_catalogue(const SetupPageView& shell) {
    std::vector<LandscapeEntry> entries;
    if (!shell.data_directory) return entries;
    for (const menu_art::ThemeChoice& theme : menu_art::list_themes(*shell.data_directory))
        entries.push_back({theme.level_dir, theme.title, "Data/LEVEL/" + theme.level_dir});
    return entries;
}

std::expected<void, std::string> set_option_scheme_value(SetupPageView& shell, std::size_t field, std::int32_t value) {
    if (setup_loading(shell)) return std::unexpected(std::string(kWaitForLoading));
    if (!shell.shell.option_bytes) return std::unexpected(std::string(kChooseOptionScheme));
    // The change is made on a copy, so a value that parsing or validation refuses leaves the
    // shell's options untouched.
    std::vector<std::uint8_t> copy = *shell.shell.option_bytes;
    // Field 0 starts at byte 7 and field 3 at 7 + 4 * 3 = 19.
    const std::size_t at = kOptionValuesStart + 4 * field;
    // A huge field could wrap the offset round to a small number, so the field itself is bounded
    // first; the second test then needs all four bytes to lie inside the copy.
    if (field > (copy.size() / 4) || copy.size() < at + 4) return std::unexpected(std::string(kSettingNotStored));
    // The cast keeps the bit pattern of a negative value: -1 is stored as FF FF FF FF.
    base::store_u32le(copy.data() + at, static_cast<std::uint32_t>(value));
    auto parsed = formats::ImportedOptions::parse(copy);
    if (!parsed) return std::unexpected(formats::to_string(parsed.error()));
    if (auto checked = parsed->validated(); !checked) return std::unexpected(formats::to_string(checked.error()));
    return shell.shell.import_options(std::move(copy));
}

// The filled selector may sit in any slot, but a second one ends the search with no result.
std::optional<std::uint32_t> single_human_team(const SetupPageView& shell) {
    std::optional<std::int32_t> only;
    for (const std::int32_t slot : shell.shell.team_selectors) {
        if (slot < 0) continue;
        if (only) return std::nullopt;
        only = slot;
    }
    if (!only) return std::nullopt;
    const std::span<const std::uint8_t> record = record_at(pool_of(shell), static_cast<std::size_t>(*only));
    // An empty record means that the selector points past the pool, and it must be ruled out
    // before the byte is read.
    if (record.empty() || record[kCpuWordOffset] != 0) return std::nullopt;
    return static_cast<std::uint32_t>(*only);
}

// A lone human team goes to selected_mission_team; any other selection, even an empty one, goes to
// request_match_start, which makes its own tests.
std::expected<void, std::string> start_from_play_page(SetupPageView& shell) {
    std::expected<void, std::string> outcome;
    if (setup_loading(shell)) {
        // A scheme the user just stepped to is still loading: starting now
        // would play the previous one.
        outcome = std::unexpected(std::string(kWaitForLoading));
    } else if (const std::optional<std::uint32_t> human = single_human_team(shell)) {
        // The index needs no further test, because single_human_team has already found a whole
        // record there.
        const std::span<const std::uint8_t> record = record_at(pool_of(shell), *human);
        outcome = shell.selected_mission_team(record);
    } else {
        outcome = shell.request_match_start();
    }
    // Written on success too, which clears the notice of an earlier refused start.
    shell.frontend.setup.start_notice = outcome ? std::string() : outcome.error();
    return outcome;
}

// An editor page is left with one step back. From another page the first step may land on the play
// page, which is then left as well, so play_page must be asked after that step and not before.
void leave_setup_editor(SetupPageView& shell) {
    if (shell.editor_page()) {
        shell.go_back();
        return;
    }
    shell.go_back();
    if (shell.play_page()) shell.go_back();
}

void open_team_screen(SetupPageView& shell, std::uint32_t mode, std::uint32_t value) {
    menu::TeamScreenEntry entry;
    const std::span<const std::uint8_t> pool = pool_of(shell);
    // The screen gets its own copy of the pool, so later changes to the shell's pool do not reach
    // the entry.
    entry.pool.assign(pool.begin(), pool.end());
    std::size_t filled = 0;
    for (const std::int32_t slot : shell.shell.team_selectors) {
        if (slot < 0) continue;
        // Revivo values are matched by counting filled selectors, as in play_team_rows, but a
        // selector past the pool is handed on here and not dropped.
        entry.teams.emplace_back(static_cast<std::uint32_t>(slot),
                                 shell.match_options.revivo_per_team[std::min<std::size_t>(filled++, 5)]);
    }
    entry.mode = mode;
    entry.value = value;
    // Stored before the screen is requested, so the entry is in place when the request is carried
    // out.
    shell.menu.team_screen_entry = std::move(entry);
    shell.menu.queue(menu::Request::open(menu::Screen::Teams));
}

void open_terrain_menu_page(menu::MenuUi& menu, bool pick_and_use, double time) {
    // Replacing the whole view drops what an earlier visit left in it, so this must come before
    // the fields set below.
    menu.terrain_view = menu::TerrainScreenView{};
    menu.terrain_view.return_mode = pick_and_use ? 1 : 2;
    menu.terrain_view.opened_at = time;
    menu::renew_terrain_menu_state(menu.terrain_page, pick_and_use, time);
    // The workshop's editor screen follows the shell's page on its own.
    if (!menu.workshop_origin) menu.queue(menu::Request::open(menu::Screen::Terrain));
}

}  // namespace kx::client::setup
