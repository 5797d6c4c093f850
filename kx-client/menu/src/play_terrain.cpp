// The play page's terrain section. Every choice becomes a job on the source
// worker; the setup's landscape changes only when that job's result is
// adopted (the terrain work's adoption), so a failure anywhere leaves the
// previous landscape in place.
#include "kx/client/menu/play_terrain.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/setup/demo_setup.hpp"
#include "kx/client/setup/launch_text.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/client/terrain_generation/terrain_import.hpp"
#include "kx/client/terrain_work/setup_terrain.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"

namespace kx::client::menu {

namespace {

using desktop::TerrainDraft;
using terrain_editor::GenerationPreference;
using terrain_editor::TerrainCodeProfile;
using terrain_editor::TerrainDocument;
using terrain_editor::TerrainSettings;

constexpr std::string_view kWaitForTerrain = "Wait for the current terrain to finish preparing.";
constexpr std::string_view kNoThemesOrWater = "This data folder has no terrain themes or water.";
constexpr std::string_view kCannotRegenerate =
    "Choose idle local terrain with retained controller data or the checked starting library before regenerating "
    "its thumbnail.";
constexpr std::string_view kNoGeneratedTerrain = "Choose generated terrain first.";
constexpr std::string_view kNoTypePreference = "The selected terrain has no retained frontend type preference.";
constexpr std::string_view kNoDataForRegeneration = "Choose your original data folder first.";
constexpr std::string_view kStartLibraryPreparing =
    "Preparing the original selected terrain controller… Previous Setup retained until regeneration and adoption "
    "succeed.";
constexpr std::string_view kRegenerating =
    "Regenerating the selected landscape… Previous terrain remains selected until preparation succeeds.";

bool original_landscape(std::string_view path) { return base::equal_ignoring_ascii_case(path, kOriginalLandscapePath); }

// The setup is on its page with nothing a terrain job would collide with.
bool setup_terrain_idle(const MenuShell& shell) {
    return desktop::setup_terrain_idle(shell.page(), shell.source_worker, shell.data_job_running,
                                       shell.match_preparing(), shell.terrain);
}

// An adopted landscape counts only while the folder it was prepared from is still the data folder.
// After a change of folder, setup_terrain and check_data_folder_terrain both treat it as absent,
// although the document itself is still held.
bool same_folder(const MenuShell& shell) { return shell.terrain.setup_terrain_folder == shell.data_folder; }

// An empty preference compares unequal to both values, so it ends as None just as Random does.
TerrainType type_of(std::optional<GenerationPreference> preference) {
    if (preference == GenerationPreference::Open) return TerrainType::Open;
    if (preference == GenerationPreference::Cavern) return TerrainType::Cavern;
    return TerrainType::None;
}

// A code typed as text, as the terrain keeps it.
std::optional<std::string> text_code(const TerrainDocument& terrain) {
    const auto& code = terrain.provenance;
    if (!code || code->text.empty()) return std::nullopt;
    // Only the two text profiles count as typed text. Any other profile gives nothing here, and
    // describe then falls back on the canonical code of the settings.
    if (code->profile != TerrainCodeProfile::OriginalText && code->profile != TerrainCodeProfile::Windows1252Text)
        return std::nullopt;
    return code->text;
}

// The code passed in wins over the canonical code computed from the settings. The preparing flag
// is left for the caller, since play_terrain_info uses this for pending and adopted terrain alike.
PlayTerrainInfo describe(const TerrainSettings& settings, std::optional<std::string> code, TerrainType type) {
    PlayTerrainInfo info;
    info.code = code ? std::move(code) : settings.canonical_code();
    info.theme = settings.theme;
    info.water = settings.water;
    info.type = type;
    info.drawn = settings.drawing_mode;
    return info;
}

// The adopted terrain the setup plays, drawing or not.
const TerrainDocument* setup_terrain(const MenuShell& shell) {
    // The pointer refers into the shell's own optional, so it must not be kept across anything
    // that replaces or clears the adopted terrain.
    const auto& adopted = shell.terrain.setup_terrain;
    if (shell.scene_terrain != desktop::kAdoptedLandscapePath || !adopted || !same_folder(shell)) return nullptr;
    return &*adopted;
}

// The diorama switches to the theme whose folder is the path's last
// component, letters in any case, unless it shows that theme already.
void select_diorama_theme(MenuShell& shell, std::string_view theme_path) {
    // Without loaders there is no diorama to switch. A theme that matches none of the diorama's
    // entries also changes nothing, so the old scene stays up.
    if (!shell.menu.loaders) return;
    MenuDiorama& diorama = shell.menu.loaders->diorama;
    const std::string name = setup::path_file_name(theme_path);
    const auto found = std::ranges::find_if(diorama.themes, [&](const menu_art::ThemeChoice& t) {
        return base::equal_ignoring_ascii_case(t.level_dir, name);
    });
    if (found == diorama.themes.end() || diorama.theme == found->key) return;
    start_menu_diorama(diorama, found->level_dir);
}

// A terrain without a recorded preference counts as Random here. regenerate_menu_terrain is
// stricter and refuses such a terrain.
std::uint8_t preference_byte(const TerrainDocument& terrain) {
    return static_cast<std::uint8_t>(terrain.preference.value_or(GenerationPreference::Random));
}

// These bytes are cast to GenerationPreference in regenerated, so they must stay in step with its
// enumerators. A theme or new-terrain choice names no type and gives 0.
std::uint8_t preference_of(const PlayTerrainChoice& choice) {
    if (choice.kind != PlayTerrainChoice::Kind::Type) return 0;
    return choice.cavern ? 2 : 1;
}

// New shape values for the draft from the terrain's random stream, whose
// advanced state is committed only once the result is adopted.
TerrainDraft regenerated(const TerrainDraft& draft, std::uint32_t clock_word, std::uint8_t preference,
                         std::uint32_t& random_state) {
    TerrainDraft out = draft;
    out.preference = preference;
    // random_state is the caller's local copy, passed on with the job, so a job that fails to
    // start leaves the panel's stream where it was. The cap bounds only the value used for this
    // draw: a byte of 7 would draw as 2, while out.preference keeps 7.
    out.settings = draft.settings.regenerated_with_preference(
        clock_word, static_cast<GenerationPreference>(std::min<std::uint8_t>(preference, 2)), random_state);
    // Both overrides must follow the assignment above, which replaces the whole settings. The
    // border also reads the cavern value just drawn, not the one from the old draft.
    out.settings.drawing_mode = false;
    out.settings.border = out.settings.cavern ? 1u : 0u;  // the roof the generated landscape stores
    return out;
}

// A chosen theme as the data-folder path a generation reads: a bare folder
// name (as the diorama's theme list spells it) is found among the folder's
// themes by its last component, letters in any case.
std::string theme_path(const std::vector<std::string>& themes, std::string_view chosen) {
    // With an entry whose last component is Forest in the list, the choice "forest" returns that
    // whole entry in its own spelling. A choice without a match is returned unchanged, which
    // leaves it to the generation to accept or reject the path.
    const std::string name = setup::path_file_name(chosen);
    const auto found = std::ranges::find_if(
        themes, [&](const std::string& t) { return base::equal_ignoring_ascii_case(setup::path_file_name(t), name); });
    return found == themes.end() ? std::string(chosen) : *found;
}

// Steps 7 to 9: the settings of the new landscape, and its generation.
std::expected<void, std::string> generate_choice(MenuShell& shell, const PlayTerrainChoice& choice,
                                                 std::uint32_t clock_word) {
    std::uint32_t random_state = shell.terrain.random_state;
    TerrainDraft draft;
    const std::vector<std::string> themes =
        desktop::terrain_theme_choices(shell.data_directory, false, shell.terrain.show_hidden_themes);
    // Settings come back only when the setup plays an adopted terrain that is not a drawing, which
    // is also what guarantees that setup_terrain holds a document for the dereference below. In
    // every other case the code further down builds a landscape from the default draft.
    if (const auto adopted = adopted_terrain_settings(shell)) {
        draft.settings = *adopted;
        draft.preference = preference_byte(*shell.terrain.setup_terrain);
        if (choice.kind == PlayTerrainChoice::Kind::Theme) {
            draft.settings.theme = theme_path(themes, choice.theme);  // the landscape's shape words are kept
        } else {
            // A type choice replaces the preference, while a new-terrain choice keeps the adopted
            // one, so a cavern is redrawn as a cavern. Theme and water carry over from the adopted
            // settings in both cases.
            const std::uint8_t preference =
                choice.kind == PlayTerrainChoice::Kind::Type ? preference_of(choice) : draft.preference;
            draft = regenerated(draft, clock_word, preference, random_state);
        }
        return desktop::generate_terrain_from_code(shell.terrain_jobs(), std::move(draft), random_state,
                                                   kMenuTerrainPreparing);
    }
    const std::vector<std::string> waters = desktop::terrain_resource_choices(shell.data_directory, "Water.dir");
    // Both lists are used as divisors below, so an empty one has to be refused before any draw.
    if (themes.empty() || waters.empty()) return std::unexpected(std::string(kNoThemesOrWater));
    // The draws work on a copy of the menu's random word. It is written back only after the job
    // has started, so a refused start does not use up any draws.
    std::uint32_t word = shell.frontend_random;
    draft.settings = desktop::TerrainPanel::default_terrain_draft();
    // The order of draws matters: a random theme takes the first draw and water the second, but a
    // chosen theme takes none, so water then gets the first. With 5 themes, a draw of 12 picks
    // index 2.
    draft.settings.theme = choice.kind == PlayTerrainChoice::Kind::Theme
                               ? theme_path(themes, choice.theme)
                               : themes[terrain_editor::frontend_random_draw(word) % themes.size()];
    draft.settings.water = waters[terrain_editor::frontend_random_draw(word) % waters.size()];
    // This comes after theme and water are set, because regenerated copies the draft's settings as
    // its starting point.
    draft = regenerated(draft, clock_word, preference_of(choice), random_state);
    if (auto started = desktop::generate_terrain_from_code(shell.terrain_jobs(), std::move(draft), random_state,
                                                           kMenuTerrainPreparing);
        !started)
        return started;
    shell.frontend_random = word;
    return {};
}

std::expected<void, std::string> make_terrain(MenuShell& shell, const PlayTerrainChoice& choice) {
    auto clock_word = shell.clock_word();
    if (!clock_word) return std::unexpected(std::move(clock_word.error()));
    // The check also fails while the setup is busy, so a busy setup falls through to the wait
    // message below. A new-terrain request on a drawing, or on a landscape that cannot be
    // regenerated, goes on to generate_choice and starts from the default draft.
    if (choice.kind == PlayTerrainChoice::Kind::NewTerrain && check_data_folder_terrain(shell))
        return regenerate_menu_terrain(shell, *clock_word);
    if (!setup_terrain_idle(shell)) return std::unexpected(std::string(kWaitForTerrain));
    if (!shell.data_directory) return std::unexpected(std::string(no_data_folder_error()));
    if (auto started = generate_choice(shell, choice, *clock_word); !started) return started;
    shell.data_notice = std::string(kMenuTerrainPreparing);
    return {};
}

// The original start library read again, its first choice regenerated in
// the adopted terrain's theme and water once it arrives.
std::expected<void, std::string> regenerate_from_start_library(MenuShell& shell, std::uint32_t clock_word,
                                                               bool from_adopted) {
    desktop::TerrainPanel& t = shell.terrain;
    if (!shell.data_directory) return std::unexpected(std::string(desktop::kNoOriginalData));
    // Callers pass from_adopted as true only when setup_terrain holds a document, since its
    // settings are read further down. The editor must be reopened before begin_generation, whose
    // key identifies both the import request and the pending operation.
    t.editor.reopen(from_adopted ? t.setup_terrain : std::nullopt);
    auto key = t.editor.begin_generation();
    if (!key) return std::unexpected(std::move(key.error()));
    terrain_generation::ImportRequest request{std::string(kStartLibraryPath), key->identity,
                                              terrain_generation::ImportKind::StartLibrary};
    if (auto started = shell.source_worker.import_terrain(shell.data_directory, std::move(request)); !started) {
        // The editor already has a request open at this point. Dropping it keeps the editor from
        // waiting for a result that no job will deliver.
        t.editor.clear_request();
        return std::unexpected(std::move(started.error()));
    }
    shell.note_job_started();
    // The panel's state changes only from here on, once the worker has accepted the import, so an
    // earlier return leaves the pending operation and staged preview untouched.
    t.regeneration_pending = true;
    t.preparing_start_library = true;
    t.staged_preview.reset();
    desktop::PendingTerrainOperation op;
    op.kind = desktop::TerrainOperationKind::SetupLibraryImport;
    op.request = {*key, shell.data_directory, shell.data_folder};
    // For this kind of operation the preference field carries the clock word, not a terrain type.
    // The type of an adopted terrain travels in op.adopted instead.
    op.preference = clock_word;
    // The settings are copied now, so the later regeneration has the theme and water of the
    // terrain that was selected when the request was made. Without an adopted terrain op.adopted
    // stays unset.
    if (from_adopted) {
        TerrainDraft adopted;
        adopted.settings = t.setup_terrain->settings;
        adopted.preference = preference_byte(*t.setup_terrain);
        op.adopted = std::move(adopted);
    }
    t.pending = std::move(op);
    t.notice = std::string(kStartLibraryPreparing);
    shell.data_notice = t.notice;
    return {};
}

}  // namespace

std::string_view no_data_folder_error() { return "Choose original data in Settings first."; }

void set_play_terrain_choice(MenuShell& shell, MenuFrame& frame, PlayTerrainChoice choice) {
    if (!shell.data_directory) return refuse_with_notice(frame, "No game data", no_data_folder_error());
    // The diorama changes at once, before any job starts, and does not change back if the terrain
    // is then refused.
    if (choice.kind == PlayTerrainChoice::Kind::Theme) select_diorama_theme(shell, choice.theme);
    queue_cue(frame.cues, choice.kind == PlayTerrainChoice::Kind::NewTerrain ? Cue::Shuffle : Cue::Step);
    // The choice is moved from here, so the theme and kind have to be read before this line. The
    // attempt below runs in the same frame; if the worker is busy, the choice simply stays
    // pending.
    shell.menu.play.pending_terrain = std::move(choice);  // a choice still waiting is replaced
    apply_pending_terrain_choice(shell, frame);
}

// Comparing with the last theme seen means the diorama follows only a change in the setup's theme,
// so it does not undo the player's own pick on each call. An absent theme is recorded too, which
// lets the same theme trigger a switch when it returns.
void follow_play_terrain_theme(MenuShell& shell) {
    const std::optional<std::string> theme = play_terrain_info(shell).theme;
    if (theme == shell.menu.play.theme_seen) return;
    if (theme) select_diorama_theme(shell, *theme);
    shell.menu.play.theme_seen = theme;
}

void apply_pending_terrain_choice(MenuShell& shell, MenuFrame& frame) {
    PlayMenuState& play = shell.menu.play;
    if (!play.pending_terrain || !shell.source_worker.idle()) return;
    if (play_terrain_info(shell).preparing) return;  // kept for a later frame
    // The choice is taken out before the attempt, so a failure shows its notice once and is not
    // retried on later frames.
    const PlayTerrainChoice choice = *std::exchange(play.pending_terrain, std::nullopt);
    if (auto made = make_terrain(shell, choice); !made)
        return refuse_with_notice(frame, kCantMakeTerrain, made.error());
    play.terrain_job_started = true;
}

PlayTerrainInfo play_terrain_info(const MenuShell& shell) {
    const desktop::TerrainPanel& t = shell.terrain;
    // Pending work takes priority over the adopted terrain, so the page describes what is coming
    // while the previous landscape is still the one in the setup.
    if (shell.shell.page == shell::ShellPage::Setup && desktop::setup_terrain_preparing(shell.terrain)) {
        PlayTerrainInfo info;
        const desktop::PendingTerrainOperation& op = t.pending;
        // A generation has no document yet, so its draft is described with the canonical code. The
        // type is reported only when the operation flags its preference as meaningful.
        if (op.kind == desktop::TerrainOperationKind::Generation) {
            info = describe(op.draft.settings, std::nullopt,
                            op.preference_flag ? type_of(static_cast<GenerationPreference>(op.preference_value))
                                               : TerrainType::None);
        } else if (op.kind == desktop::TerrainOperationKind::Adoption && op.document) {
            info = describe(op.document->settings, text_code(*op.document), type_of(op.document->preference));
        }
        // Other operations, such as the start library import, reach this line with an otherwise
        // empty description: the page knows that something is being prepared, but not its theme or
        // code.
        info.preparing = true;
        return info;
    }
    // A drawing the setup adopted is described too, so that the page names
    // it as drawn; only its regeneration is refused.
    if (const TerrainDocument* adopted = setup_terrain(shell))
        return describe(adopted->settings, text_code(*adopted), type_of(adopted->preference));
    return {};
}

bool preview_shows_setup_terrain(const MenuShell& shell) {
    const desktop::InstalledTerrainPreview& preview = shell.terrain.preview;
    if (!preview.installed || !preview.texture) return false;
    if (const TerrainDocument* adopted = setup_terrain(shell)) {
        const desktop::TerrainBytes& shown = preview.landscape;
        // The shared pointers are compared first, which avoids comparing the bytes in the common
        // case. Equal bytes in separate buffers still count as the same landscape.
        return shown && (shown == adopted->landscape || *shown == *adopted->landscape);
    }
    // For a landscape that was not adopted, the preview must have been imported from the selected
    // path. An adopted path whose document no longer applies gives false.
    return shell.scene_terrain != desktop::kAdoptedLandscapePath && !preview.imported_from.empty() &&
           base::equal_ignoring_ascii_case(preview.imported_from, shell.scene_terrain);
}

// Drawings are left out because their settings do not serve as a base for generation. Callers that
// only describe the terrain use setup_terrain, which includes them.
std::optional<TerrainSettings> adopted_terrain_settings(const MenuShell& shell) {
    const TerrainDocument* adopted = setup_terrain(shell);
    if (!adopted || adopted->settings.drawing_mode) return std::nullopt;
    return adopted->settings;
}

bool check_data_folder_terrain(const MenuShell& shell) {
    const bool ready = setup_terrain_idle(shell) && shell.data_directory;
    // The ready test has to come first, since it is what establishes that the data directory
    // exists before it is asked for the library.
    const auto start_library = [&] { return ready && shell.data_directory->info(std::string(kStartLibraryPath)); };
    const std::string& path = shell.scene_terrain;
    if (original_landscape(path)) return start_library();
    if (path != desktop::kAdoptedLandscapePath) return false;
    const auto& adopted = shell.terrain.setup_terrain;
    if (!same_folder(shell) || !adopted || adopted->settings.drawing_mode) return false;
    // A terrain that came from the start library is regenerated by reading that library again, so
    // the file must still be present. Its own provenance is not consulted.
    if (shell.terrain.adopted_from_start_library) return start_library();
    return ready && adopted->provenance.has_value();  // a generated terrain keeps its code
}

std::expected<void, std::string> regenerate_menu_terrain(MenuShell& shell, std::uint32_t clock_word) {
    if (!check_data_folder_terrain(shell)) return std::unexpected(std::string(kCannotRegenerate));
    desktop::TerrainPanel& t = shell.terrain;
    // The flag alone is not enough: regenerate_from_start_library reads the document when this is
    // true, so the document has to be there as well.
    const bool from_library = t.setup_terrain && t.adopted_from_start_library;
    if (original_landscape(shell.scene_terrain) || from_library)
        return regenerate_from_start_library(shell, clock_word, from_library);
    if (!t.setup_terrain) return std::unexpected(std::string(kNoGeneratedTerrain));
    if (!t.setup_terrain->preference) return std::unexpected(std::string(kNoTypePreference));
    if (!shell.data_directory) return std::unexpected(std::string(kNoDataForRegeneration));
    TerrainDraft draft;
    draft.settings = t.setup_terrain->settings;
    // The stream is advanced on a copy here too, and handed over with the job.
    std::uint32_t random_state = t.random_state;
    draft = regenerated(draft, clock_word, static_cast<std::uint8_t>(*t.setup_terrain->preference), random_state);
    if (auto started =
            desktop::generate_terrain_from_code(shell.terrain_jobs(), std::move(draft), random_state, kRegenerating);
        !started)
        return started;
    shell.data_notice = t.notice;
    return {};
}

// Nothing is returned, so every refusal is reported through the panel's notice.
void start_terrain_preparation(MenuShell& shell, const TerrainDraft& chosen, TerrainPreparationLabel label) {
    desktop::TerrainPanel& t = shell.terrain;
    if (!shell.source_worker.idle()) {
        t.notice = std::string(desktop::kTerrainBusyText);
        return;
    }
    // Mission numbers count from zero and are shown from one, so 4 reads as mission 5, while an
    // original terrain's number is shown as given. Widening to 64 bits before adding keeps the
    // largest 32-bit number from wrapping to 0.
    const std::string status =
        label.kind == TerrainPreparationLabel::Kind::Original
            ? fmt::format("Preparing original terrain {}… Previous Setup retained until Apply.", label.number)
            : fmt::format("Preparing mission {}'s terrain… Previous Setup retained until Apply.",
                          std::uint64_t{label.number} + 1);
    // The chosen draft is used as it stands, with no new shape drawn, so the random state is
    // passed on unadvanced.
    if (auto started = desktop::generate_terrain_from_code(shell.terrain_jobs(), chosen, t.random_state, status);
        !started) {
        t.editor.clear_request();
        t.notice = std::move(started.error());
        return;
    }
    // Set only after a successful start, and also cleared for a mission, so a flag left from an
    // earlier library job does not carry over.
    t.preparing_start_library = label.kind == TerrainPreparationLabel::Kind::Original;
}

TerrainPreviewRecord terrain_preview_record(std::optional<SizedTexture> texture, const TerrainDraft& terrain,
                                            std::string_view original_text) {
    TerrainPreviewRecord record;
    // Without a texture the record keeps its default texture and size, and the remaining fields
    // are still filled in.
    if (texture) {
        record.texture = texture->texture;
        record.size = texture->size;
    }
    record.canonical_code = terrain.settings.canonical_code();
    // The original text is kept only if every character is printable ASCII. A byte such as 0xE9
    // reads as 233 after the cast, above 0x7e, so the whole text is dropped and the record has
    // just its canonical code.
    if (!original_text.empty() && std::ranges::all_of(original_text, [](char c) {
            return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7e;
        }))
        record.text_code = std::string(original_text);
    record.type = type_of(static_cast<GenerationPreference>(terrain.preference));
    record.cavern = terrain.settings.cavern;
    record.drawn = terrain.settings.drawing_mode;
    return record;
}

// Returns a copy, so changes made to the result leave the chooser's entry as it was.
TerrainDraft clone_named_entry(const desktop::ChooserCard& entry) { return entry.draft; }

}  // namespace kx::client::menu
