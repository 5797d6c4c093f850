// The mission's setup handed to match preparation.
#include "kx/client/missions/mission_launch.hpp"

#include <fmt/format.h>

#include "kx/base/overloaded.hpp"
#include "kx/client/missions/mission_page.hpp"
#include "kx/client/missions/mission_state.hpp"
#include "kx/client/terrain_generation/generate.hpp"

namespace kx::client::desktop {
namespace {

namespace configuration = hotseat_match::configuration;
namespace preparation = hotseat_match::preparation;

// This is the starting value of the worker inputs' archive path; start_prepared_mission replaces
// it with the view's own path.
constexpr std::string_view kSpriteArchive = "Data/Gfx/Gfx.dir";

}  // namespace

// Two results are filled side by side: the state holds the records, schemes and settings
// themselves, and the selection holds the identities, slots, terrain and seed that name what was
// chosen. Only the team pool can make the whole call fail.
std::expected<ShellSetup, std::string> shell_setup(const shell::Shell& s) {
    ShellSetup out;
    configuration::ShellSetupState& state = out.state;
    if (s.team_pool) {
        auto pool = team_import::TeamImport::from_bytes(*s.team_pool);
        if (!pool) return std::unexpected(std::move(pool.error()));
        auto selected = pool->selected(s.team_selectors);
        if (!selected) return std::unexpected(std::move(selected.error()));
        // The loop below uses one index for both the selected teams and the draft's teams, so
        // their counts must agree before it starts.
        if (selected->size() != s.state.draft.teams.size())
            return std::unexpected(std::string("The retained team pool does not match the selected teams."));
        std::vector<configuration::ResolvedTeam> resolved;
        for (std::size_t i = 0; i < selected->size(); ++i) {
            const team_import::SelectedTeam& team = (*selected)[i];
            const std::uint64_t identity = s.state.draft.teams[i].team.value;
            // The record goes into the state and the slot into the selection, both under the
            // draft's identity for the same position. That shared identity ties the two together.
            resolved.push_back({std::vector<std::uint8_t>(team.record.begin(), team.record.end()), identity});
            out.selection.teams.push_back({identity, team.slot});
        }
        state.team_pool = std::make_shared<configuration::ResolvedTeamImport>(std::move(resolved));
    }
    state.option_scheme = s.option_bytes;
    // The scheme bytes are copied in either case, but the identity and projection are set only
    // when an option state exists. Without one, the selection's option identity keeps its default.
    if (s.option_state) {
        state.option_identity = s.option_state->id;
        state.option_projection = s.option_state->projection;
        out.selection.option_identity = s.option_state->id;
    }
    state.weapon_scheme = s.weapon_scheme;
    state.weapon_identity = s.weapons_id;
    // The state receives the weapon identity unconditionally, the selection only when weapon
    // settings are present.
    if (s.weapon_settings) {
        state.weapon_settings =
            std::expected<formats::GameWeaponSettings, formats::GameWeaponSettingsError>(*s.weapon_settings);
        out.selection.weapon_identity = s.weapons_id;
    }
    // A setup effects problem does not stop the setup. It is stored as the error side of the
    // field: an empty text when effects are not available, the given text when there is one.
    std::visit(base::Overloaded{
                   [&](const shell::NotAvailable&) { state.setup_effects = std::unexpected(std::string()); },
                   [&](const std::string& text) { state.setup_effects = std::unexpected(text); },
                   [&](const shell::SetupEffects& e) {
                       state.setup_effects = configuration::SetupEffects{e.effects, false};
                   },
               },
               s.setup_effects());
    out.selection.third = s.state.draft.terrain;
    out.selection.seed = shell::parse_seed(s.seed_text).requested();
    return out;
}

preparation::MissionRecord mission_record(const missions::MissionSetup& setup) {
    preparation::MissionRecord record;
    record.revivo = {setup.human_revivo, setup.cpu_revivo};
    // Override words 8 and 9 are narrowed to 16 bits, in that order.
    record.health = {static_cast<std::uint16_t>(setup.overrides.word(8)),
                     static_cast<std::uint16_t>(setup.overrides.word(9))};
    record.player_first = setup.player_first;
    // The product must fit one byte: a word of 5 gives 100 and a word of 12 gives 240, the largest
    // multiple of 20 that fits.
    record.world_object_byte = static_cast<std::uint8_t>(20 * setup.overrides.word(11));
    return record;
}

std::expected<preparation::WorkerInputs, std::string> mission_worker_inputs(
    const missions::MissionSetup& setup, const missions::MissionBundle& bundle,
    std::shared_ptr<const assets::NativeDirectory> directory) {
    auto prepared = shell_setup(setup.shell);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    preparation::WorkerInputs in;
    in.shell = std::move(prepared->state);
    in.selection = std::move(prepared->selection);
    // The human value comes first and the computer value second, the same order as in the mission
    // record; the other four entries are zero.
    in.options.revivo_per_team = {setup.human_revivo, setup.cpu_revivo, 0, 0, 0, 0};
    in.options.first_team = setup.player_first ? 1 : 0;
    // Mission 3, for example, gives MissionTerrain/3.lnd.
    in.terrain_path = fmt::format("MissionTerrain/{}.lnd", setup.mission);
    in.sprite_archive_path = std::string(kSpriteArchive);
    in.directory = std::move(directory);
    in.fallback_seed = missions::mission_seed(setup.mission);
    // The landscape read during preparation is passed along when the bundle has one.
    // start_prepared_mission refuses a bundle without a landscape before it gets here.
    if (bundle.landscape) in.preloaded = bundle.landscape->lnd;
    in.default_friction = shell::kDefaultGameRuleByte;
    return in;
}

// The page stores a position, which is checked against the library's size before use. The identity
// is returned instead because it still names the same team if positions shift.
std::optional<std::uint64_t> chosen_team_identity(const MissionPage& page) {
    if (!page.menu || !page.human_team || *page.human_team >= page.menu->library.teams.size()) return std::nullopt;
    return page.menu->library.teams[*page.human_team].identity;
}

// The live choices are compared with those recorded at the start. Bundles are compared by pointer,
// so preparing the same mission again counts as a change, and so does a progress update still
// waiting to be saved.
bool same_mission_choices(const MissionState& state, const MissionPage& page, const MissionStartRecord& start) {
    return state.prepared == start.bundle && state.selected == start.selected && !state.pending_update &&
           chosen_team_identity(page) == start.team_choice;
}

void record_mission_start(MissionState& state, std::string& status, MissionStartRecord& start,
                          app::SessionId session) {
    // The kept setup is filled only when no snapshot existed at the start. Moving it without this
    // test would wipe an earlier snapshot with an empty one.
    if (start.kept) state.setup_snapshot = std::move(start.kept);
    // The attempt takes its identity and mission number from the started bundle, not from the
    // current menu selection, so the later result is judged against the mission that was played.
    state.attempt = missions::MissionAttempt{false, 0, start.bundle->identity, start.human_team, session,
                                             start.bundle->mission.number()};
    // Everything left from the previous attempt's result is cleared, so the new match does not
    // show an old outcome or notice.
    state.last_outcome.reset();
    state.outcome_available = false;
    state.campaign_completed.reset();
    state.final_mission_won.reset();
    state.notice = MissionResultNotice{};
    status.clear();
}

}  // namespace kx::client::desktop
