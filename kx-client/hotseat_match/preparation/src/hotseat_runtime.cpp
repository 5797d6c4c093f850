// The local match runtime preparation builds, and the factory's steps that
// build it.
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/cheat_words.hpp"
#include "kx/client/hotseat_match/engine/core/tool_commands.hpp"
#include "kx/client/hotseat_match/resources/root_captions.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

// Unsigned sums that report their overflow once.
struct CopySize {
    // Meaningful only while overflow is false, because the sum wraps.
    std::uint64_t total = 0;
    bool overflow = false;
    void add(std::uint64_t n) {
        // The builtin stores the wrapped sum even when it overflows. With total at 2^64 - 1,
        // adding 2 leaves 1 and sets overflow. The flag is never cleared, so one test after the
        // last add covers the whole run.
        if (__builtin_add_overflow(total, n, &total)) overflow = true;
    }
    void add(const resources::AnchoredFootprint& f) { add(f.footprint.bits.size()); }
};

}  // namespace

// Adds up the sizes of the resources counted towards the replay copy, without copying any. Absent
// optional resources add nothing. Fails when girders lack their palette or indexed plane, or when
// the sum overflows; the size limit is applied later, by initial_replay_preparation.
[[nodiscard]] std::expected<std::uint64_t, std::string> replay_terrain_resources(const PreparedHotseatStart& start) {
    const resources::PreparedMatchResources& r = start.resources;
    if (r.girders && (!r.terrain_palette || !r.indexed_plane))
        return fail("The Girder image palette is not bound to this match.");
    CopySize size;
    size.add(r.indexed_plane ? r.indexed_plane->size() : 0);
    size.add(kReplayFixedBytes);
    size.add(r.terrain.mask_bits.size());
    size.add(r.body_footprint);
    size.add(r.projectile_footprint);
    // Iterating over pointers visits both lists in place, without copying the sprites.
    for (const auto* group : {&r.sprites, &r.companions})
        for (const resources::PreparedSprite& sprite : *group) size.add(sprite.bytes.size());
    if (r.strike_footprint) size.add(*r.strike_footprint);
    if (r.world_object_footprints)
        for (const auto& f : *r.world_object_footprints) size.add(f);
    if (r.terrain_tools) {
        for (const auto& f : r.terrain_tools->footprints) size.add(f);
        for (const auto& f : r.terrain_tools->rings) size.add(f);
    }
    if (r.girders)
        for (const resources::GirderImage& g : *r.girders) size.add(g.pixels.size());
    if (size.overflow) return fail("Replay resource size overflow.");
    return size.total;
}

// Yields either a text saying why no replay can be prepared or the shared start itself. A size
// exactly at kReplayCopyMaxBytes is still accepted.
InitialReplayPreparation initial_replay_preparation(const std::expected<std::uint64_t, std::string>& size,
                                                    std::shared_ptr<const PreparedHotseatStart> start) {
    if (!size) return size.error();
    if (*size > kReplayCopyMaxBytes) return std::string(kReplayCopyTooLarge);
    return start;
}

// Bytes 10 and 11 form the low 16 bits, byte 12 fills bits 16 to 23, and any nonzero byte 9 sets
// bit 24. For example, byte 9 = 1, bytes 10 to 12 = 0x34, 0x12, 0x56 give 0x01561234.
std::uint32_t replay_options_word(const formats::OptionProjection& projection) {
    const auto& b = projection.bytes;
    return static_cast<std::uint32_t>(base::load_u16le(&b[10])) | static_cast<std::uint32_t>(b[12]) << 16 |
           (b[9] != 0 ? 1u << 24 : 0u);
}

std::expected<std::optional<std::string>, std::string> PreparedCaptions::root_caption_text(
    const engine::CaptionQuery& query) const {
    // A view of the name's characters as bytes, so query must stay alive through the call.
    const std::span<const std::uint8_t> name(reinterpret_cast<const std::uint8_t*>(query.kelbo_name.data()),
                                             query.kelbo_name.size());
    // The casts keep only the low 8 bits of the argument and the random value: 300 would be passed
    // as 44.
    return resources::root_caption_text(captions_, query.request.group,
                                        static_cast<std::uint8_t>(query.request.argument),
                                        static_cast<std::uint8_t>(query.random), name);
}

std::expected<sim::PoseRecord, std::string> PreparedPoses::pose(std::uint32_t number) const {
    auto prepared = resources_.pose(number, 0);
    if (!prepared) return fail(std::move(prepared.error()));
    return sim::PoseRecord{0, prepared->id, prepared->layout_word, prepared->loop, prepared->steps};
}

// start is copied, not moved, into the delegated call. The order in which arguments are evaluated
// is unspecified, so a move could empty the pointer before *start is read for the core.
EngineMatchRuntime::EngineMatchRuntime(std::shared_ptr<const PreparedHotseatStart> start)
    : EngineMatchRuntime(start, engine::MatchCore::create(engine_start(*start))) {}

// Members are initialized in the order the class declares them, not in the order listed here.
// start_ must therefore be declared before the members that read start_->resources, and
// footprints_ and captions_ before phases_, which is built from them.
EngineMatchRuntime::EngineMatchRuntime(std::shared_ptr<const PreparedHotseatStart> start,
                                       std::unique_ptr<engine::MatchCore> core)
    : start_(std::move(start)),
      footprints_(engine_footprints(start_->resources)),
      captions_(start_->resources.captions),
      poses_(start_->resources),
      core_(std::move(core)),
      phases_(std::make_unique<engine::EngineTickPhases>(footprints_.kelbo, captions_)) {
    phases_->set_projectile_footprint(footprints_.projectile);
    if (footprints_.object) phases_->set_object_footprint(*footprints_.object);
    // phases_ receives the address of poses_, so this object must stay at one address while
    // phases_ may use it.
    phases_->set_actor_poses(engine::ActorPoses{&poses_, start_->resources.fidgets_prepared()});
}

// Runs the engine step first, so the environment event is worked out from the core after that
// step. If either part fails, environment_outcome_ keeps its value from an earlier tick.
std::expected<engine::TickOutcome, std::string> EngineMatchRuntime::tick(std::span<const engine::MatchCommand> commands,
                                                                         std::uint8_t control_byte,
                                                                         const engine::EnvironmentInputs& environment) {
    auto ticked = tick_engine(commands, control_byte);
    if (!ticked) return ticked;
    auto event = engine::environment_base_event(*core_, environment);
    if (!event) return std::unexpected(std::move(event.error()));
    environment_outcome_ = std::move(*event);
    return ticked;
}

// A refused command does not stop the tick: its error goes to refused_ and the rest run in their
// given order. All prechecks come before tick_match, so a command is not checked against the
// effects of earlier ones in the same batch.
std::expected<engine::TickOutcome, std::string> EngineMatchRuntime::tick_engine(
    std::span<const engine::MatchCommand> commands, std::uint8_t control_byte) {
    // Both lists are emptied first, so they describe the latest tick only.
    admitted_.clear();
    refused_.clear();
    for (const engine::MatchCommand& command : commands) {
        if (auto checked = engine::precheck_tick_command(*core_, command); !checked)
            refused_.push_back(std::move(checked.error()));
        else
            admitted_.push_back(command);
    }
    return engine::tick_match(*core_, admitted_, control_byte, *phases_);
}

std::expected<void, std::string> EngineMatchRuntime::apply_cheat_word(std::uint8_t cheat) {
    return engine::apply_cheat_word(*core_, cheat);
}

bool EngineMatchRuntime::over() const { return core_->state.turn.phase == sim::turn_phase::kMatchOver; }

// Fills in the runtime after constructing it: replay data, options word, then audio roster. An
// early return destroys the partly filled runtime through its unique_ptr.
[[nodiscard]] std::expected<std::unique_ptr<EngineMatchRuntime>, std::string> build_hotseat_runtime(
    const WorkerInputs& in, const PreparedHotseatStart& start) {
    if (!in.directory) return fail("Choose the original game-data folder before starting.");
    // One copy of start is made here, then shared by the runtime and, if its size allows, the
    // replay preparation.
    auto shared = std::make_shared<const PreparedHotseatStart>(start);
    // A replay failure is stored as text in the runtime and does not fail the build, unlike the
    // checks that follow.
    InitialReplayPreparation replay = initial_replay_preparation(replay_terrain_resources(*shared), shared);
    auto runtime = std::make_unique<EngineMatchRuntime>(shared);
    runtime->replay_preparation = std::move(replay);
    if (!in.shell.option_projection) return fail("The selected replay option scheme is unavailable.");
    runtime->replay_options = replay_options_word(*in.shell.option_projection);
    if (!in.shell.team_pool) return fail("The selected team pool is unavailable.");
    auto resolved = in.shell.team_pool->selected();
    if (!resolved) return fail(std::move(resolved.error()));
    // The pool resolves in selection order, so the i-th team is the one in
    // the selection's i-th GAME slot. Every runtime team's revivo are bound
    // to its speech bank, in runtime order.
    std::vector<ActorBankBinding> bindings;
    // position is the runtime index, and it also picks the team's entry in roster.count.
    for (std::size_t position = 0; position < start.setup.teams.size(); ++position) {
        const configuration::MatchTeam& team = start.setup.teams[position];
        const configuration::ResolvedTeam* source = nullptr;
        // With selected slots 2 and 5, a runtime team whose selected_slot is 5 matches at i = 1
        // and takes the second resolved team. The double bound keeps i inside both lists if their
        // lengths differ.
        for (std::size_t i = 0; i < resolved->size() && i < in.selection.teams.size(); ++i)
            if (in.selection.teams[i].game_slot == team.selected_slot) source = &(*resolved)[i];
        if (source == nullptr) return fail("The shuffled runtime team has no retained selected-slot identity.");
        // Numbering starts at 1: a count of 3 binds 1, 2 and 3, and a count of 0 binds none.
        for (std::uint32_t kelbo = 1; kelbo <= start.setup.roster.count[position]; ++kelbo) {
            auto binding = ActorBankBinding::from_team(team.raw_team, kelbo, source->record);
            if (!binding) return fail(std::move(binding.error()));
            bindings.push_back(std::move(*binding));
        }
    }
    auto roster = project_audio_roster(*start.placed.actors, in.directory, std::move(bindings));
    if (!roster) return fail(std::move(roster.error()));
    runtime->audio_roster = std::move(*roster);
    return runtime;
}

}  // namespace kx::client::hotseat_match::preparation
