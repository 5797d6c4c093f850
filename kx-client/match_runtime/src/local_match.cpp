// The running local match the shell installs, whose frame clock runs the
// engine's ticks at 50 a second.
#include "kx/client/match_runtime/local_match.hpp"

#include <algorithm>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/client/hotseat_match/presentation/match_status.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"
#include "kx/client/match_runtime/match_input.hpp"
#include "kx/client/match_runtime/terminal_records.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/sim/roster.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::desktop {

namespace preparation = hotseat_match::preparation;
namespace runtime = hotseat_match::runtime;
namespace engine = hotseat_match::engine;

// Takes ownership of the prepared runtime and keeps a second, typed pointer to the same object.
// The cast yields null when the object is not a NormalHotseatRuntime, and the methods below test
// local_ for that and give a neutral answer. The cast has to read runtime_ and not the parameter,
// which is empty after the move, so runtime_ must be initialised before local_.
LocalHotseatRuntime::LocalHotseatRuntime(std::unique_ptr<preparation::PreparedRuntime> prepared)
    : runtime_(std::move(prepared)), local_(dynamic_cast<runtime::NormalHotseatRuntime*>(runtime_.get())) {}

LocalHotseatRuntime::~LocalHotseatRuntime() = default;

void LocalHotseatRuntime::activated(std::uint64_t value) {
    if (local_ != nullptr) local_->activated(value);
}

void LocalHotseatRuntime::presentation_focus(bool focused) {
    // Only a change of focus reaches the runtime; a repeated value stops here. Without a local
    // match focused_ is left as it was.
    if (local_ == nullptr || focused_ == focused) return;
    focused_ = focused;
    local_->presentation_focus(focused);
}

void LocalHotseatRuntime::logic(const ui::Context& ctx) {
    if (local_ == nullptr) return;
    local_->logic(ctx);
}

void LocalHotseatRuntime::set_frontend_demo_limit(std::uint32_t seconds) {
    // The limit is capped before it is narrowed to 16 bits: 70000 seconds becomes 65535, where a
    // bare cast would leave 4464.
    if (local_ != nullptr) local_->set_demo_limit(static_cast<std::uint16_t>(std::min<std::uint32_t>(seconds, 65535)));
}

// Until the match page paints the HUD, the match view shows its banner,
// clock line and status line as labels above the world.
void LocalHotseatRuntime::draw(ui::Ui& ui) {
    if (local_ == nullptr) return;
    // One snapshot of the HUD feeds all three labels, so banner, clock and status belong to the
    // same state.
    const runtime::MatchHud hud = local_->hud();
    ui::UiOptions wrapping;
    wrapping.layout = ui::UiLayout{false, true};
    ui::Ui lines = ui.new_child(wrapping);
    for (const std::string* text : {&hud.banner, &hud.clock_line, &hud.status_line})
        ui::Label(ui::WidgetText(*text)).ui(lines);
    // The height and width of the labels are known only once they are laid out, so the space is
    // reserved after the loop and before the match draws into the same ui.
    ui.reserve(lines.min_rect().size());
    local_->draw(ui);
}

// The HUD leaves as a pointer to const void, so a reader must cast it back to const
// runtime::MatchHud. The shared pointer still destroys it as its real type. Null means there is no
// local match.
std::shared_ptr<const void> LocalHotseatRuntime::hud() const {
    if (local_ == nullptr) return nullptr;
    // The identity fields arrive holding team numbers and are replaced once, in this copy. Mapping
    // a field a second time would cut a real identity to a byte and look that up as a team number.
    runtime::MatchHud hud = local_->hud();
    // The pages and the driver know teams by their setup identity.
    for (runtime::HudTeamBar& bar : hud.team_bars)
        bar.identity = team_identity(static_cast<std::uint8_t>(bar.identity));
    if (hud.active_kelbo)
        hud.active_kelbo->identity = team_identity(static_cast<std::uint8_t>(hud.active_kelbo->identity));
    return std::make_shared<const runtime::MatchHud>(std::move(hud));
}

// Tells whether a banner key differs from the last one noted, and notes it. Only one key is
// remembered: after another key, the calls 5, 5, 6, 5 answer true, false, true, true.
bool LocalHotseatRuntime::note_banner(std::uint64_t key) {
    if (noted_banner_ == key) return false;
    noted_banner_ = key;
    return true;
}

// Fills `out` and returns true, or returns false with `out` untouched when there is no local
// match. As in hud(), team numbers are replaced by setup identities in the caller's copy.
bool LocalHotseatRuntime::hud_check(runtime::HudCheck& out) const {
    if (local_ == nullptr) return false;
    out = local_->hud_check();
    // The count is cut to the size of the row storage, so the loop cannot index past its end even
    // if team_count is larger.
    const std::size_t kept = std::min(out.team_count, out.teams.size());
    for (std::size_t i = 0; i < kept; ++i)
        out.teams[i].identity = team_identity(static_cast<std::uint8_t>(out.teams[i].identity));
    if (out.active_kelbo) out.active_kelbo = team_identity(static_cast<std::uint8_t>(*out.active_kelbo));
    return true;
}

// The one context offered is 0. No value means that there is no local match or that the runtime
// has recorded a failure.
std::optional<std::uint8_t> LocalHotseatRuntime::input_context() const {
    if (local_ == nullptr || local_->failure()) return std::nullopt;
    return std::uint8_t{0};
}

// Translates a command of the controls pass into the runtime's input and returns the runtime's
// verdict. Without a local match the command is dropped and reported as a success.
std::expected<void, std::string> LocalHotseatRuntime::submit_input(const InputCommand& command) {
    if (local_ == nullptr) return {};
    std::uint8_t kind = 0;
    // The switch has no default and kind starts at 0, so a new InputCommand kind needs its own
    // case here or it would be sent as kind 0.
    switch (command.kind) {
        case InputCommand::Kind::Press: kind = runtime::input_kind::kKeyDown; break;
        case InputCommand::Kind::Release: kind = runtime::input_kind::kKeyUp; break;
        case InputCommand::Kind::Shortcut: kind = runtime::input_kind::kShortcut; break;
        case InputCommand::Kind::ClassicCharge: kind = runtime::input_kind::kFireButton; break;
        case InputCommand::Kind::Cancel: kind = runtime::input_kind::kReleaseAll; break;
        case InputCommand::Kind::MouseAim: kind = runtime::input_kind::kPointerAim; break;
    }
    // The input is stamped with the core's current tick counter, the runtime's input owner and the
    // next ordinal. The ordinal rises before each submission, so a refused input uses one up too.
    // The command's own identity is not passed on.
    const runtime::MatchInput input{local_->core().actors->tick_counter(), local_->input_owner(), ++ordinal_, kind,
                                    command.code};
    return local_->submit_input(input);
}

bool LocalHotseatRuntime::cheat_words_accepted() const {
    return local_ != nullptr && !local_->network_controlled() && local_->core().cheats_allowed;
}

// A cheat word marked for the next tick gives no text; a refusal is the text shown.
std::optional<std::string> LocalHotseatRuntime::action(const MatchAction& action) {
    if (local_ != nullptr && action.kind == MatchAction::Kind::Weapon) {
        // A palette slot is the weapon's identifier; anything past 48 names none.
        const auto weapon = static_cast<std::uint8_t>(action.value <= 48 ? action.value : 0);
        // The range test above comes before the narrowing to a byte matters: slot 48 stays 48 and
        // 49 becomes 0, while 304 cut straight to a byte would have selected weapon 48.
        auto chosen = local_->action(runtime::action::SelectWeapon{weapon});
        if (!chosen) return std::move(chosen.error());
        return std::nullopt;
    }
    // A Capability action also ends here and gives no text, so an empty answer does not prove that
    // something was done.
    if (local_ == nullptr || action.kind != MatchAction::Kind::CheatWord) return std::nullopt;
    // Capped instead of cut, so that 257 becomes 255 and not cheat word 1.
    const auto cheat = static_cast<std::uint8_t>(std::min<std::uint32_t>(action.value, 255));
    auto applied = local_->submit_classic_command(runtime::action::CheatWord{cheat}, std::nullopt);
    if (!applied) return std::move(applied.error());
    return std::nullopt;
}

bool LocalHotseatRuntime::frontend_demo_expired() const { return local_ != nullptr && local_->frontend_demo_expired(); }

std::optional<std::string> LocalHotseatRuntime::classic_view(std::uint8_t shortcut) {
    if (local_ == nullptr) return std::nullopt;
    auto viewed = local_->classic_view(shortcut);
    if (!viewed) return std::move(viewed.error());
    return std::nullopt;
}

// The pointer position is ignored; only the switches are stored. They are assigned by position, in
// the order camera, pointer, edge pan.
void LocalHotseatRuntime::world_pointer(std::optional<ui::Pos2>, const WorldPointerOptions& options) {
    if (local_ == nullptr) return;
    local_->presentation().pointer_switches = {options.mouse_camera, options.show_pointer, options.edge_pan};
}

std::optional<std::uint64_t> LocalHotseatRuntime::committed_tick() const {
    if (local_ == nullptr) return std::nullopt;
    return local_->committed_tick();
}

void LocalHotseatRuntime::classic_overlay_changed(bool open) {
    if (local_ != nullptr) local_->set_classic_overlay(open);
}

// Moves the runtime's committed audio into pending_audio_, a queue that keeps the latest
// kPendingAudioMax commits. drained_audio_ counts each commit, including those later pushed out of
// the queue.
void LocalHotseatRuntime::drain_audio() {
    if (local_ == nullptr) return;
    local_->drain_audio([&](runtime::MovementAudioCommit commit) {
        ++drained_audio_;
        // The oldest entry goes before the new one is added. Testing for equality is enough
        // because each pass adds a single entry.
        if (pending_audio_.size() == kPendingAudioMax) pending_audio_.pop_front();
        pending_audio_.push_back(std::move(commit));
    });
}

// Drains like the overload above, but also shows each commit to the caller as it passes.
void LocalHotseatRuntime::drain_audio(const std::function<void(const runtime::MovementAudioCommit&)>& sink) {
    if (local_ == nullptr) return;
    local_->drain_audio([&](runtime::MovementAudioCommit commit) {
        ++drained_audio_;
        // The sink runs before the commit is moved into the queue; afterwards `commit` would be an
        // emptied object.
        sink(commit);
        if (pending_audio_.size() == kPendingAudioMax) pending_audio_.pop_front();
        pending_audio_.push_back(std::move(commit));
    });
}

// Answers 2 without a local match, 1 when the match is paused or out of focus, and 0 when its
// sound may run.
std::uint8_t LocalHotseatRuntime::audio_paused() const {
    if (local_ == nullptr) return 2;
    return local_->paused() || !local_->focused() ? 1 : 0;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> LocalHotseatRuntime::crowd_observation() const {
    if (local_ == nullptr || !local_->cue_binding()) return std::nullopt;
    // The level is held within 0 to 65536 before it becomes unsigned; a level of -1 would
    // otherwise turn into a huge number.
    const std::int32_t level = std::clamp(local_->crowd().crowd_level, 0, 65536);
    // The pair holds the cue binding's data source first and the crowd level second.
    return std::pair{local_->cue_binding()->data_source(), static_cast<std::uint64_t>(level)};
}

// A playlist that was configured earlier and not yet taken is replaced.
void LocalHotseatRuntime::configure_music(cue_audio::SourceMusicPlaylist playlist) { music_ = std::move(playlist); }

// Hands the playlist over once; a second call gets none. The exchange matters, since a plain move
// would leave the optional still set around a moved-from playlist.
std::optional<cue_audio::SourceMusicPlaylist> LocalHotseatRuntime::take_music() { return std::exchange(music_, {}); }

std::expected<void, std::string> LocalHotseatRuntime::hud_action(const runtime::HotseatAction& action) {
    if (local_ == nullptr) return HotseatRuntime::hud_action(action);
    return local_->action(action);
}

bool LocalHotseatRuntime::manual_kelbo_selection_available() const {
    return local_ != nullptr && local_->manual_kelbo_selection_available();
}

// Counts each description commit, copies its events into captions_ and then passes the commit to
// the sink.
void LocalHotseatRuntime::drain_descriptions(const std::function<void(const runtime::MatchDescriptionCommit&)>& sink) {
    if (local_ == nullptr) return;
    local_->drain_descriptions([&](runtime::MatchDescriptionCommit commit) {
        ++drained_descriptions_;
        for (const auto& event : commit.events) {
            // captions_ holds single events, not commits, so one commit with many events can push
            // out several older entries.
            if (captions_.size() == runtime::kCommitRing) captions_.pop_front();
            captions_.push_back(event);
        }
        // Called after the loop, so captions_ already includes this commit's events when the sink
        // runs.
        sink(commit);
    });
}

void LocalHotseatRuntime::draw_status(ui::Ui& region) {
    if (local_ != nullptr) (void)hotseat_match::presentation::draw_match_status(region, local_->core());
}

// Empties the runtime's descriptions without a reader: they are counted and discarded, and
// captions_ does not receive them.
void LocalHotseatRuntime::drain_descriptions() {
    if (local_ != nullptr)
        local_->drain_descriptions([&](runtime::MatchDescriptionCommit) { ++drained_descriptions_; });
}

// A match counts as in play until its turn state has an outcome or the runtime records a failure.
bool LocalHotseatRuntime::match_in_play() const {
    return local_ != nullptr && !local_->failure() && !local_->core().state.turn.outcome;
}

bool LocalHotseatRuntime::network_match() const { return local_ != nullptr && local_->network_controlled(); }

// Maps an engine team number to the identity the setup gave that team. The team's position in the
// core's list is used as the index into the setup's list, so both must have the same order: if
// number 3 stands at position 1, the answer is teams[1].app_id. Number 0, or a number that cannot
// be mapped, comes back unchanged.
std::uint64_t LocalHotseatRuntime::team_identity(std::uint8_t number) const {
    if (local_ == nullptr || number == 0) return number;
    const engine::MatchCore& core = local_->core();
    const auto at =
        std::ranges::find_if(core.teams, [&](const engine::TeamRecord& t) { return t.team_number == number; });
    const auto& teams = local_->match().start().setup.teams;
    const auto index = static_cast<std::size_t>(at - core.teams.begin());
    // Both tests must pass before the index is used: an unknown number gives an index one past the
    // end, and lists of unequal length would not pair up.
    if (at == core.teams.end() || teams.size() != core.teams.size()) return number;
    return teams[index].app_id;
}

std::shared_ptr<const ui::ColorImage> LocalHotseatRuntime::start_landscape() const {
    return local_ != nullptr ? local_->start_landscape() : nullptr;
}

// Gives the decided result, or nothing while the runtime has none, with the winner named by setup
// identity.
std::optional<MatchResult> LocalHotseatRuntime::result() const {
    if (local_ == nullptr) return std::nullopt;
    auto decided = local_->result();
    if (!decided) return std::nullopt;
    // Starts as the result without a winning team: 1 in the first field and identity 0. The line
    // below replaces it with 0 and the team's identity when a team won.
    MatchResult out{1, 0, std::move(decided->text), decided->tick};
    // The text was already moved into `out`, so it is taken from there and not from `decided`.
    if (decided->team) out = MatchResult{0, team_identity(*decided->team), std::move(out.text), out.ticks};
    return out;
}

namespace {

// What the engine keeps of a kelbo's 17 raw values: its health, the round
// statistics block's combat counters and its shot record; the others are
// not counted by this engine and stay unrecorded.
app::RawStatistics raw_statistics(const engine::MatchCore& core, std::size_t slot) {
    namespace statistic = app::statistic;
    // One slot number indexes the damage counters, the shot records and the actors alike; it must
    // come from sim::actor_slot.
    const engine::DamageCounters& d = core.state.statistics.damage[slot];
    const engine::ShotRecord& shots = core.state.statistics.shots[slot];
    const sim::PreparedControl& actor = core.actors->slots[slot];
    app::RawStatistics raw;
    // An empty actor slot reports health 0 and its binding is not read.
    raw[statistic::kHealth] = actor.empty() ? 0 : static_cast<std::int32_t>(actor.binding.health);
    raw[statistic::kDamageReceived] = d.received;
    raw[statistic::kKills] = d.kills;
    raw[statistic::kDamage] = d.dealt;
    raw[statistic::kOwnKills] = d.own_kills;
    raw[statistic::kOwnDamage] = d.own_team;
    raw[statistic::kShots] = shots.shots;
    raw[statistic::kMissedShots] = shots.missed;
    raw[statistic::kBestShotKills] = shots.best_kills;
    raw[statistic::kBestShotDamage] = shots.best_damage;
    return raw;
}

// Views the name's chars as unsigned bytes, since char may be signed, and has them turned into
// display text.
std::string kelbo_name(const std::string& bytes) {
    return team_library::display_narrow(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

// Builds one row per kelbo, for at most 6 teams of at most 8, in the core's team order. Kelbo
// numbers start at 1.
app::RoundReport terminal_round_report(const engine::MatchCore& core, std::uint64_t length,
                                       const TeamIdentityOf& identity) {
    app::RoundReport report;
    for (std::size_t t = 0; t < core.teams.size() && t < 6; ++t) {
        const engine::TeamRecord& team = core.teams[t];
        const app::TeamId id{identity(team.team_number)};
        // The counts are indexed by team number less one, not by the loop's position: a team
        // numbered 3 at position 0 reads entry 2. Names are indexed by kelbo number less one.
        for (std::uint8_t k = 1; k <= core.team_kelbo_counts[team.team_number - 1u] && k <= 8; ++k) {
            const std::size_t slot = sim::actor_slot(team.team_number, k);
            report.revivo.push_back(
                {kelbo_name(team.kelbo_names[k - 1u]), app::Statistics::from_raw(raw_statistics(core, slot)), id, k});
        }
    }
    // A length beyond 32 bits is capped at the largest value; a plain cast would turn
    // 0x1'0000'0000 ticks into 0.
    report.duration = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 0xffff'ffffu));
    return report;
}

std::vector<app::KelboRoundDamage> terminal_round_damage(const engine::MatchCore& core,
                                                         const TeamIdentityOf& identity) {
    std::vector<app::KelboRoundDamage> out;
    // Walks teams and kelbos with the same bounds and order as terminal_round_report, so for the
    // same core row i of both lists is the same kelbo. Change the two loops together.
    for (std::size_t t = 0; t < core.teams.size() && t < 6; ++t) {
        const engine::TeamRecord& team = core.teams[t];
        for (std::uint8_t k = 1; k <= core.team_kelbo_counts[team.team_number - 1u] && k <= 8; ++k) {
            const engine::DamageCounters& d = core.state.statistics.damage[sim::actor_slot(team.team_number, k)];
            // The counters are listed by position: received, dealt, own team, kills, own kills.
            out.push_back(
                {app::TeamId{identity(team.team_number)}, {d.received, d.dealt, d.own_team, d.kills, d.own_kills}, k});
        }
    }
    return out;
}

// The reports read a finished, sound match only: the runtime's match length
// is none while it runs, after a failure or with a team it cannot hold.
std::optional<app::RoundReport> LocalHotseatRuntime::terminal_report() const {
    if (local_ == nullptr) return std::nullopt;
    const auto length = local_->terminal_match_length();
    if (!length) return std::nullopt;
    // The lambda captures this, which holds because the report calls it only before returning and
    // does not keep it.
    return terminal_round_report(local_->core(), *length, [this](std::uint8_t n) { return team_identity(n); });
}

std::optional<std::vector<app::KelboRoundDamage>> LocalHotseatRuntime::terminal_statistics() const {
    if (local_ == nullptr || !local_->terminal_match_length()) return std::nullopt;
    return terminal_round_damage(local_->core(), [this](std::uint8_t n) { return team_identity(n); });
}

std::optional<std::vector<KelboHealthRow>> LocalHotseatRuntime::terminal_kelbo_health() const {
    if (local_ == nullptr) return std::nullopt;
    auto rows = local_->terminal_kelbo_health();
    if (!rows) return std::nullopt;
    std::vector<KelboHealthRow> out;
    // The runtime decides whether there are rows at all; here only the team number is replaced by
    // its identity.
    for (const runtime::KelboHealth& row : *rows)
        out.push_back({app::TeamId{team_identity(row.team)}, row.health, row.kelbo});
    return out;
}

// The stock each team ends with, for the next round: the setup's starting
// rows, each listed weapon's kind overwritten with the team's count cut to
// a byte. A weapon table whose kinds repeat or leave 1 to 48 gives none.
std::optional<std::vector<app::TeamInventory>> LocalHotseatRuntime::terminal_inventory() const {
    if (local_ == nullptr || !local_->terminal_match_length() || !local_->core().state.turn.outcome)
        return std::nullopt;
    const engine::MatchCore& core = local_->core();
    if (core.weapons.size() > app::kInventorySlots) return std::nullopt;
    // Indexed by the weapon number itself, so entry 0 stays unused and kInventorySlots has to be
    // above 48.
    std::array<bool, app::kInventorySlots> seen{};
    for (const engine::PreparedWeaponRecord& w : core.weapons) {
        // The range tests come first, so an out-of-range number never indexes `seen`. A repeated
        // number is refused because two table rows would write the same count.
        if (w.weapon_number < 1 || w.weapon_number > 48 || seen[w.weapon_number]) return std::nullopt;
        seen[w.weapon_number] = true;
    }
    const auto& start = local_->match().start().setup.initial_inventory;
    std::vector<app::TeamInventory> out;
    for (std::size_t t = 0; t < core.teams.size() && t < 6; ++t) {
        // The row begins as a copy of the starting inventory at the team's position, so weapons
        // missing from the table keep their starting counts.
        app::TeamInventory row{app::TeamId{team_identity(core.teams[t].team_number)}, start[t]};
        // Stock is indexed by the weapon's place in the table and counts by its number: if
        // weapons[0] has number 7, stock[0] goes to counts[7]. The cast keeps the low byte, so a
        // stock of 300 is stored as 44.
        for (std::size_t i = 0; i < core.weapons.size(); ++i)
            row.counts[core.weapons[i].weapon_number] = static_cast<std::uint8_t>(core.controls.teams[t].stock[i]);
        out.push_back(row);
    }
    return out;
}

std::optional<std::vector<app::TeamValue>> LocalHotseatRuntime::terminal_outcome_health() const {
    if (local_ == nullptr) return std::nullopt;
    auto totals = local_->terminal_outcome_health();
    if (!totals) return std::nullopt;
    std::vector<app::TeamValue> out;
    // Totals are capped at 0x7fff'ffff before they become signed, so a larger total cannot turn
    // negative.
    for (const runtime::TeamHealth& t : *totals)
        out.push_back({app::TeamId{team_identity(t.team)},
                       static_cast<std::int32_t>(std::min<std::uint64_t>(t.total, 0x7fff'ffffu))});
    return out;
}

// A decided mission (menu scope 2) answers its single-round rule 2; any
// other decided match answers 0, which the shell's stored rule may replace.
std::uint8_t LocalHotseatRuntime::terminal_series_rules() const {
    // 255 means that no rule can be given: there is no local match or it is still undecided.
    if (local_ == nullptr || !local_->core().state.turn.outcome) return 255;
    return local_->match().start().setup.match_menu_scope == 2 ? 2 : 0;
}

// A draw asked for in play ends the round with health left on the field.
std::uint8_t LocalHotseatRuntime::terminal_forced_draw() const {
    return local_ != nullptr && local_->forced_draw() ? 1 : 0;
}

void LocalHotseatRuntime::graphics_unavailable() {
    if (local_ != nullptr) local_->set_presentation_unavailable();
}

std::expected<void, std::string> LocalHotseatRuntime::match_menu_changed(bool open) {
    if (local_ == nullptr) return {};
    return local_->match_menu_changed(open);
}

// The command is ignored; the answer is the same for every direction.
bool LocalHotseatRuntime::classic_direction_available(const InputCommand&) const {
    return local_ != nullptr && local_->classic_direction_available();
}

void LocalHotseatRuntime::weapon_palette_changed(bool open) {
    if (local_ != nullptr) local_->weapon_palette_changed(open);
}

PaletteSlide LocalHotseatRuntime::weapon_palette_fraction() const {
    // Without a local match the panel reports as still, with fraction 0.
    if (local_ == nullptr) return {};
    const runtime::PaletteSlideState slide = local_->weapon_palette_fraction();
    return {slide.sliding, slide.fraction};
}

std::expected<bool, std::string> LocalHotseatRuntime::draw_weapon_palette_pointer(const ui::Painter& painter,
                                                                                  ui::Pos2 pointer) {
    if (local_ == nullptr) return false;
    return local_->draw_weapon_palette_pointer(painter, pointer);
}

std::expected<float, std::string> LocalHotseatRuntime::paint_weapon_palette_text(const ui::Painter& painter,
                                                                                 std::uint8_t role,
                                                                                 const std::vector<std::uint8_t>& bytes,
                                                                                 ui::Rect rect) {
    if (local_ == nullptr) return HotseatRuntime::paint_weapon_palette_text(painter, role, bytes, rect);
    return local_->paint_weapon_palette_text(painter, role, bytes, rect, 1.0f);
}

std::expected<bool, std::string> LocalHotseatRuntime::draw_match_menu_marker(const ui::Painter& painter,
                                                                             ui::Pos2 point) {
    if (local_ == nullptr) return false;
    return local_->draw_match_menu_marker(painter, point);
}

bool LocalHotseatRuntime::sudden_death_request_available() const {
    // The replay status is asked first: while a replay is shown the request is unavailable,
    // whatever the runtime would answer.
    return local_ != nullptr && !action_replay_status().shown && local_->sudden_death_request_available();
}

bool LocalHotseatRuntime::draw_request_available() const {
    return local_ != nullptr && !action_replay_status().shown && local_->draw_request_available();
}

void LocalHotseatRuntime::presentation_effect(const PresentationEffect& effect) {
    // Effects that arrive while a replay is shown are dropped, not kept for later.
    if (local_ == nullptr || action_replay_status().shown) return;
    local_->presentation_effect(effect.words);
}

std::vector<PresentationEffect> LocalHotseatRuntime::take_presentation_effects() {
    std::vector<PresentationEffect> out;
    if (local_ == nullptr) return out;
    for (const auto& words : local_->take_presentation_effects()) {
        PresentationEffect effect(words[0]);
        // The constructor receives only the first word, so the complete set is copied over it to
        // carry the others along.
        effect.words = words;
        out.push_back(effect);
    }
    return out;
}

std::vector<PaletteEntry> LocalHotseatRuntime::weapon_palette_entries() const {
    if (local_ == nullptr) return {};
    std::vector<PaletteEntry> out;
    // The HUD's weapon number becomes the palette slot, which is the value a Weapon action hands
    // back to action(). An unset ammunition stays unset as the stock.
    for (const runtime::HudMenuEntry& e : local_->hud().menu_entries)
        out.push_back({e.name, e.ammunition, e.usable, e.weapon});
    return out;
}

std::optional<std::int32_t> LocalHotseatRuntime::weapon_delay(std::uint8_t weapon) const {
    if (local_ == nullptr) return std::nullopt;
    return local_->active_weapon_delay(weapon);
}

std::optional<hotseat_match::hud::PaletteIcon> LocalHotseatRuntime::weapon_icon_variant(std::uint8_t weapon,
                                                                                        bool variant) const {
    const hotseat_match::resources::MatchUiArt* art = local_ != nullptr ? local_->match_ui_art() : nullptr;
    // Only numbers above 48 are refused here; 0 goes on to the art lookup, which may still find no
    // icon.
    if (art == nullptr || weapon > 48) return std::nullopt;
    const hotseat_match::resources::ArtImage* icon =
        hotseat_match::resources::weapon_icon_variant(*art, weapon, variant);
    if (icon == nullptr) return std::nullopt;
    std::uint64_t identity = 0;
    // Folds the first eight digest bytes into one number, first byte highest: 01 02 03 04 05 06 07
    // 08 gives 0x0102030405060708. Icons whose digests share those bytes share an identity.
    for (std::size_t i = 0; i < 8; ++i) identity = identity << 8 | icon->digest[i];
    return hotseat_match::hud::PaletteIcon{icon->width, icon->height, icon->rgba, identity};
}

std::optional<std::string> LocalHotseatRuntime::weapon_icon_diagnostic(std::uint8_t weapon) const {
    const hotseat_match::resources::MatchUiArt* art = local_ != nullptr ? local_->match_ui_art() : nullptr;
    // Uses the same limits as weapon_icon_variant, so no text can also mean that there is no art
    // or that the number is above 48.
    if (art == nullptr || weapon > 48) return std::nullopt;
    return hotseat_match::resources::weapon_icon_diagnostic(*art, weapon);
}

}  // namespace kx::client::desktop
