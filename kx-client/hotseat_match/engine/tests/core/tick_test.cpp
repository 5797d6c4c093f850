/*
 * Drives tick_match on small matches and checks what one tick commits, in which order its phases
 * run and what a refused or failed tick leaves behind. RecordingPhases replaces the phases with
 * scripted ones that log their calls, and Snapshot captures the state to compare after a failure.
 * Commands are admitted first, then the computer player's packets are converted and put ahead of
 * them, and the actor step receives the merged queue. Later tests cover cheats, error texts and
 * the slot copies that carry the actor table from one tick to the next.
 */
#include "kx/client/hotseat_match/engine/core/tick.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/cheat_words.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/sim/cheat_codes.hpp"

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::make_start;
using testing::make_teams;

// Records the order of the phases and what they were handed; can draw from
// the random source, post requests or fail at a chosen phase.
class RecordingPhases : public IdleTickPhases {
public:
    // Each phase adds its name before it can fail, so the last entry names the phase where a
    // failed tick stopped.
    std::vector<std::string> calls;
    // A copy of the queue the actor step received, since the span it arrives in is not kept past
    // the call.
    std::vector<MatchCommand> merged;
    std::vector<CpuPacket> packets;
    // Compared with a fixed name in each phase: "cpu", "actors", "actors-bounds", "controller" or
    // "stage". "actors" works only together with `parked`; any other text lets the tick succeed.
    std::string fail_at;
    std::string failure_text = "phase failed";
    bool draw_in_controller = false;
    std::vector<JournalRequest> post;
    std::optional<std::string> parked;  // a host failure the actor step wraps
    std::string_view wrap_label = context_label::kAutomaticCratePickup;
    std::optional<TerrainPlanes> staged_planes;
    // Makes the actor step mark terrain edits as queued. Without that mark the tick does not call
    // stage_terrain_edits, and staged_planes goes unused.
    bool queue_terrain = false;

    [[nodiscard]] std::expected<std::vector<CpuPacket>, std::string> computer_player(TickWork&) override {
        calls.push_back("cpu");
        if (fail_at == "cpu") return std::unexpected(failure_text);
        return packets;
    }
    [[nodiscard]] std::expected<void, std::string> footprint_contacts(TickWork&) override {
        calls.push_back("contacts");
        return {};
    }
    [[nodiscard]] std::expected<ActorStepResult, sim::MovementSessionError> step_actors(
        TickWork& work, std::span<const MatchCommand> queue) override {
        calls.push_back("actors");
        merged.assign(queue.begin(), queue.end());
        for (const auto& r : post) work.journal.requests.push_back(r);
        if (queue_terrain) work.context.terrain_edits_queued = true;
        if (parked) {
            // Stores the parked text in the tick's error slot and gives back an error that carries
            // only the label. If fail_at is not "actors", the wrapped error is dropped here and
            // the step goes on.
            auto wrapped = wrap_host<void>(work.context.error_slot, std::unexpected(*parked), wrap_label);
            if (fail_at == "actors") return std::unexpected(wrapped.error());
        }
        // Fails with a bounds label and nothing in the error slot, the opposite case to a parked
        // text.
        if (fail_at == "actors-bounds")
            return std::unexpected(sim::MovementSessionError::bounds("match fall sprite request pair"));
        return step_idle_actors(work.actors);
    }
    [[nodiscard]] std::expected<void, std::string> visit_projectiles(TickWork&) override {
        calls.push_back("projectiles");
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> run_turn_controller(TickWork& work) override {
        calls.push_back("controller");
        // Draws before the failure check, so a tick failing here has already advanced the random
        // word in its working table. A rollback that missed it would show in the snapshot.
        if (draw_in_controller) draw_match_random(work.actors);
        if (fail_at == "controller") return std::unexpected(failure_text);
        return {};
    }
    [[nodiscard]] std::expected<std::optional<TerrainPlanes>, std::string> stage_terrain_edits(TickWork&) override {
        calls.push_back("stage");
        if (fail_at == "stage") return std::unexpected(failure_text);
        return staged_planes;
    }
};

// Default commands that differ from a fresh MatchCommand only in their slot; tests set `kind` on
// single entries where it matters.
std::vector<MatchCommand> commands_for(std::size_t count, std::uint64_t slot) {
    std::vector<MatchCommand> commands(count);
    for (auto& c : commands) c.slot = slot;
    return commands;
}

// Everything a failed tick must leave as it was.
struct Snapshot {
    // Raw bytes of the whole actor table, so a single changed word in any slot or shared field
    // fails the comparison.
    std::vector<std::uint8_t> actors;
    std::vector<std::uint32_t> registry;
    MatchLead lead;
    CheatState cheats;
    std::uint32_t hud_write;
    std::uint64_t revision;

    // Copies everything by value, so a tick that runs afterwards can't alter the snapshot. The
    // turn, the player controls and the terrain planes are not captured; tests that change those
    // compare them separately.
    explicit Snapshot(const MatchCore& core)
        : actors(sizeof(sim::ActorTable)),
          registry(core.common_registry.canonical_words()),
          lead(core.state.lead),
          cheats(core.state.cheats),
          hud_write(core.state.root_hud.write_index),
          revision(core.landscape_revision) {
        std::memcpy(actors.data(), core.actors.get(), actors.size());
    }
    void expect_unchanged(const MatchCore& core) const {
        EXPECT_EQ(std::memcmp(actors.data(), core.actors.get(), actors.size()), 0);
        EXPECT_EQ(registry, core.common_registry.canonical_words());
        EXPECT_EQ(lead.pending_cheats, core.state.lead.pending_cheats);
        EXPECT_EQ(lead.pending_reset, core.state.lead.pending_reset);
        EXPECT_EQ(lead.applied_cheats, core.state.lead.applied_cheats);
        EXPECT_EQ(cheats.words, core.state.cheats.words);
        EXPECT_EQ(cheats.flag, core.state.cheats.flag);
        EXPECT_EQ(hud_write, core.state.root_hud.write_index);
        EXPECT_EQ(revision, core.landscape_revision);
    }
};

// Also pins what a successful tick counts: the tick number goes from 0 to 1, and the actor and dry
// motion passes rise by one each. "stage" is missing from the calls because no terrain edit was
// queued.
TEST(Tick, PhasesRunInOrderAndTheCounterAdvances) {
    auto core = MatchCore::create(make_teams({1, 1}));
    RecordingPhases phases;
    const auto outcome = tick_match(*core, {}, 0, phases);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(phases.calls, (std::vector<std::string>{"cpu", "contacts", "actors", "projectiles", "controller"}));
    EXPECT_EQ(outcome->tick_before, 0u);
    EXPECT_EQ(outcome->tick, 1u);
    EXPECT_EQ(core->actors->tick_counter(), 1u);
    EXPECT_EQ(core->actors->shared[sim::shared_word::kActorPasses], 1u);
    EXPECT_EQ(core->actors->shared[sim::shared_word::kDryMotionPasses], 1u);
    // Two teams of one kelbo each, so two slots in use.
    EXPECT_EQ(outcome->dry_motion_slots, 2u);
    ASSERT_TRUE(tick_match(*core, {}, 0).has_value());
    EXPECT_EQ(core->actors->tick_counter(), 2u);
}

// The idle step counts the slots in use however it learns them: from the
// tick when nothing before it can change the table, anew when phases built
// on the idle ones may have emptied a slot.
TEST(Tick, IdleStepCountsTheSlotsInUseAtTheStep) {
    auto core = MatchCore::create(make_teams({3, 1, 2}));
    IdleTickPhases idle;
    const auto outcome = tick_match(*core, {}, 0, idle);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->dry_motion_slots, 6u);

    struct EmptyingFirstSlot : IdleTickPhases {
        [[nodiscard]] std::expected<std::vector<CpuPacket>, std::string> computer_player(TickWork& work) override {
            // A blank record alone is not an empty slot, because a first presence word of 0 means
            // a kelbo with no message. The marker in messages[0].present is what makes the slot
            // count as empty.
            work.actors.slots[0] = sim::PreparedControl{};
            work.actors.slots[0].messages[0].present = sim::kEmptySlotWord;
            return {};
        }
    } emptying;
    const auto emptied = tick_match(*core, {}, 0, emptying);
    ASSERT_TRUE(emptied.has_value()) << emptied.error();
    // The slot is emptied in the computer player's phase, before the actor step, so a count taken
    // at the start of the tick would still say 6.
    EXPECT_EQ(emptied->dry_motion_slots, 5u);
}

// 32 human commands pass and 33 are refused before any phase runs, so the refused tick leaves the
// match as it was.
TEST(Tick, HumanQueueBound) {
    auto core = MatchCore::create(make_teams({2, 2}));
    EXPECT_TRUE(tick_match(*core, commands_for(32, 0), 0).has_value());
    const Snapshot before(*core);
    RecordingPhases phases;
    EXPECT_EQ(tick_match(*core, commands_for(33, 0), 0, phases).error(), "The match command queue is full.");
    EXPECT_TRUE(phases.calls.empty());
    before.expect_unchanged(*core);
    // Over the bound the commands are not looked at: even invalid ones give the queue text.
    EXPECT_EQ(tick_match(*core, commands_for(33, 48), 0).error(), "The match command queue is full.");
}

TEST(Tick, AdmissionChecksEachCommandInOrder) {
    // Slots run eight to a team, so the sixth team, with index 5, has slots 40 to 47 and fills
    // them all. Each of the other teams uses only the first of its eight.
    auto start = make_teams({1, 1, 1, 1, 1, 8});
    std::array<TeamRules, 6> rules{};
    rules[5].computer_controlled = true;
    start.configuration.teams = rules;
    auto core = MatchCore::create(std::move(start));

    std::vector<MatchCommand> target = commands_for(1, 0);
    // A human may not send the computer's target command, whatever slot it names; slot 0 here
    // holds a valid human kelbo.
    target[0].kind = kCpuTargetCommandKind;
    EXPECT_EQ(tick_match(*core, target, 0).error(), "CPU target input origin");
    // 47 = 5 * 8 + 7, the last kelbo of the computer-controlled team.
    EXPECT_EQ(tick_match(*core, commands_for(1, 47), 0).error(),
              "A computer-controlled team does not accept human gameplay commands.");
    EXPECT_EQ(tick_match(*core, commands_for(1, 48), 0).error(), "The match command targets an unavailable kelbo.");
    // Slot 1 belongs to a human team but is empty, as that team has one kelbo. It gives the same
    // text as slot 48, which lies past the table.
    EXPECT_EQ(tick_match(*core, commands_for(1, 1), 0).error(), "The match command targets an unavailable kelbo.");
    // The first failing command decides.
    auto mixed = commands_for(2, 48);
    mixed[1].kind = kCpuTargetCommandKind;
    EXPECT_EQ(tick_match(*core, mixed, 0).error(), "The match command targets an unavailable kelbo.");
    // Slot 2^61 wraps its team byte to 1, which is human: it fails as unavailable.
    EXPECT_EQ(tick_match(*core, commands_for(1, 1ULL << 61), 0).error(),
              "The match command targets an unavailable kelbo.");
}

// The combined bound is 32 as well. Three packets with 30 human commands make 33 and fail right
// after the computer player's phase; with 29 they fit exactly.
TEST(Tick, ComputerCommandsGoFirstWithinTheCombinedBound) {
    auto start = make_teams({2, 2});
    auto core = MatchCore::create(std::move(start));
    core->state.turn.phase = 1;
    // TurnOwner counts from one: team 2, kelbo 1 is (2 - 1) * 8 + (1 - 1) = 8. The converted
    // packets are addressed to this slot.
    core->state.turn.set_active(sim::TurnOwner{2, 1});  // slot 8 acts
    RecordingPhases phases;
    phases.packets = {CpuPacket{1023}, CpuPacket{1054}, CpuPacket{1031}};

    const Snapshot before(*core);
    EXPECT_EQ(tick_match(*core, commands_for(30, 0), 0, phases).error(),
              "The combined human/CPU command queue is full.");
    EXPECT_EQ(phases.calls, std::vector<std::string>{"cpu"});
    before.expect_unchanged(*core);

    // Aimed at another slot and given a kind of its own, so the first human command can be
    // recognised behind the three converted packets.
    auto humans = commands_for(29, 1);
    humans[0].kind = 9;
    ASSERT_TRUE(tick_match(*core, humans, 0, phases).has_value());
    ASSERT_EQ(phases.merged.size(), 32u);
    EXPECT_EQ(phases.merged[0].kind, 0);
    EXPECT_EQ(phases.merged[0].payload[0], 1023u);
    EXPECT_EQ(phases.merged[1].kind, 7);
    EXPECT_EQ(phases.merged[2].kind, 14);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(phases.merged[i].slot, 8u);
    EXPECT_EQ(phases.merged[3].kind, 9);
    EXPECT_EQ(phases.merged[3].slot, 1u);

    // One action yields at most three packets, even with room in the queue.
    phases.packets.push_back(CpuPacket{1023});
    // Four packets and no human commands are far below 32, so the refusal comes from the packet
    // limit and not from the queue bound.
    const Snapshot four(*core);
    EXPECT_EQ(tick_match(*core, {}, 0, phases).error(), kCpuPacketLimitText);
    four.expect_unchanged(*core);
}

TEST(Commands, PacketConversion) {
    const std::vector<PreparedWeaponRecord> weapons{{4, 1}, {7, 1}, {7, 1}};
    // Converts a single packet for slot 5, so each check sees just its own packet's command or
    // error.
    const auto one = [&](CpuPacket p) { return convert_cpu_packets(std::span(&p, 1), 5, weapons); };

    auto fuse = one(CpuPacket{1038, 255});
    ASSERT_TRUE(fuse.has_value());
    EXPECT_EQ((*fuse)[0].kind, 11);
    EXPECT_EQ((*fuse)[0].payload[0], 255u);
    EXPECT_EQ((*fuse)[0].slot, 5u);
    // The accepted range is one byte: 255 is passed on unchanged and 256 is refused.
    EXPECT_EQ(one(CpuPacket{1038, 256}).error(), "CPU fuse word is outside its original0..4 producer.");

    EXPECT_EQ((*one(CpuPacket{1042, 7}))[0].index, 1u);  // the first of two equal records
    // No weapon record begins with 9. A weapon packet is turned into the index of its record, so a
    // value without a record can't become a command.
    EXPECT_EQ(one(CpuPacket{1042, 9}).error(), "The CPU selected an unprepared physical capability.");

    // The packed payload checked below comes from slot 5 and the point (100, -20): team 5 / 8 + 1
    // = 1, kelbo 5 % 8 + 1 = 6, and -20 as a 16-bit value is 0xFFEC in the high half.
    CpuPacket target{1041, 0, 100, -20, {3, 4}, 5, 0};
    const auto aimed = one(target);
    ASSERT_TRUE(aimed.has_value());
    EXPECT_EQ((*aimed)[0].kind, 3);
    // The acting slot's team and kelbo, the whole-pixel point packed (x low,
    // y high), then the two words.
    EXPECT_EQ((*aimed)[0].payload, (std::array<std::uint32_t, 5>{1, 6, 100u | 0xFFEC0000u, 3, 4}));
    // The same packet with any trailing words announced is refused as a whole, not converted
    // without them.
    target.trailing_count = 1;
    EXPECT_EQ(one(target).error(), "The CPU target packet has unrecovered trailing words.");

    const auto jump = one(CpuPacket{1026});
    EXPECT_EQ((*jump)[0].kind, 8);
    EXPECT_EQ((*jump)[0].payload[0], 0u);
    EXPECT_EQ((*jump)[0].payload[1], 1u);
    EXPECT_EQ((*one(CpuPacket{1033}))[0].kind, 17);
    // An unlisted packet number is an error and not silently skipped, so it would fail the tick
    // that received it.
    EXPECT_EQ(one(CpuPacket{1099}).error(), "The CPU output has no recovered command receiver.");
}

// Cheats are applied only in local matches, so the tests that expect an effect build their start
// through this.
PreparedHotseatStart local_start(PreparedHotseatStart start) {
    start.local = true;
    return start;
}

// A failed tick must keep the pending cheats and the reset request, so that the next successful
// tick applies them exactly once.
TEST(Tick, FailingTickLeavesStateWithCheatsPending) {
    auto core = MatchCore::create(local_start(make_teams({2, 2})));
    core->state.lead.pending_cheats = (1u << 4) | (1u << 2) | (1u << 5);
    core->state.lead.pending_reset = 1;
    const Snapshot before(*core);

    RecordingPhases failing;
    // Fails at the last phase, after the cheats were applied to the working state and a random
    // number was drawn, so there is something to undo.
    failing.fail_at = "controller";
    failing.draw_in_controller = true;
    EXPECT_EQ(tick_match(*core, {}, 0, failing).error(), "phase failed");
    before.expect_unchanged(*core);

    // Nothing is set up again: this tick succeeds with the requests the failed one left pending.
    const auto outcome = tick_match(*core, {}, 0);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(core->state.lead.pending_cheats, 0);
    EXPECT_EQ(core->state.lead.pending_reset, 0);
    // Cheat 2 sets no applied bit.
    EXPECT_EQ(core->state.lead.applied_cheats, (1u << 4) | (1u << 5));
    EXPECT_EQ(outcome->applied_cheats, (1u << 4) | (1u << 5));
    EXPECT_EQ(core->state.cheats.words, (std::array<std::uint32_t, 2>{8, 0}));
    const auto& hud = core->state.root_hud;
    EXPECT_EQ(hud.write_index, 3u);  // one announcement per cheat
    // The ring was empty, so the three announcements take entries 0 to 2.
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(hud.captions[i].text.data())), "*** OK ***");
        EXPECT_EQ(hud.captions[i].style, 23u);
        EXPECT_EQ(hud.captions[i].words[0], 2u);
    }
    // Two kelbos in each of two teams give slots 0, 1, 8 and 9. Both marks must reach every kelbo,
    // not just the active team's.
    for (std::size_t s : {0, 1, 8, 9}) {
        EXPECT_EQ(core->actors->slots[s].binding.puff_variant, 1u);
        EXPECT_EQ(core->actors->slots[s].jump_flag, 1u);
    }
    EXPECT_EQ(core->actors->slots[2].jump_flag, 0u);  // empty slots are skipped
    // The random source was never touched by a committed tick.
    EXPECT_EQ(core->actors->shared[sim::shared_word::kMatchRandom], 0u);
}

// Every cheat takes effect although the announcement ring fills up on the way: a caption that
// finds no room is dropped, the cheat is not.
TEST(Tick, CheatEffectsAndFullRing) {
    auto core = MatchCore::create(local_start(make_teams({1, 1})));
    // Neither 0 nor 1, which sets slot 8 apart from slot 0 for the cheats that test this word.
    core->actors->slots[8].binding_present = 3;
    // 0xFE has bits 1 to 7 set. The applied set comes out as 0xFA, because bit 2, worth 4, is
    // never reported as applied.
    core->state.lead.pending_cheats = 0xFE;  // all seven
    // The write index starts at 0 and must stay one behind the read index, so that a full ring
    // differs from an empty one. It therefore stops at 3.
    core->state.root_hud.read_index = 4;     // the ring has room for three only
    ASSERT_TRUE(tick_match(*core, {}, 0).has_value());
    EXPECT_EQ(core->state.root_hud.write_index, 3u);
    EXPECT_EQ(core->state.lead.applied_cheats, 0xFA);
    EXPECT_EQ(core->state.cheats.flag, 1);
    // By the end the binding word has become 1 and the fall damage mark is set, yet the puff
    // variant stays 0: the cheat that needed the 1 had already passed this slot by.
    EXPECT_EQ(core->actors->slots[8].binding_present, 1u);
    EXPECT_EQ(core->actors->slots[8].binding.no_fall_damage, 1u);
    // Cheat 4 runs before cheat 7 and needs a binding word of exactly 1.
    EXPECT_EQ(core->actors->slots[8].binding.puff_variant, 0u);
    EXPECT_EQ(core->actors->slots[0].binding.puff_variant, 1u);
}

TEST(Tick, NetworkAndMissionMatchesNeverApplyCheats) {
    // The first round is a network match, the second a local mission. Each breaks one of the two
    // conditions for cheats.
    for (const bool local : {false, true}) {
        auto start = make_teams({1, 1});
        start.local = local;
        start.mission = local;  // a local mission, or a network match
        auto core = MatchCore::create(std::move(start));
        // The first barrier: the word is refused and no pending bit is set.
        EXPECT_EQ(apply_cheat_word(*core, 5).error(), "Cheat words work only in local matches outside missions.");
        EXPECT_EQ(core->state.lead.pending_cheats, 0);
        // Whatever reaches the tick is dropped unapplied.
        core->state.lead.pending_cheats = 0xFE;
        const auto outcome = tick_match(*core, {}, 0);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->applied_cheats, 0);
        EXPECT_EQ(core->state.lead.pending_cheats, 0);
        EXPECT_EQ(core->state.lead.applied_cheats, 0);
        EXPECT_EQ(core->state.root_hud.write_index, 0u);
        EXPECT_EQ(core->actors->slots[0].jump_flag, 0u);
    }
    // The positive case. Accepted words collect as bits, 5 and 7 giving 0xA0, and take effect
    // together in the next tick. Valid numbers run from 1 to 7, so 0 and 8 are refused.
    auto core = MatchCore::create(local_start(make_teams({1, 1})));
    ASSERT_TRUE(apply_cheat_word(*core, 5).has_value());
    ASSERT_TRUE(apply_cheat_word(*core, 7).has_value());
    EXPECT_EQ(core->state.lead.pending_cheats, (1u << 5) | (1u << 7));
    EXPECT_FALSE(apply_cheat_word(*core, 0).has_value());
    EXPECT_FALSE(apply_cheat_word(*core, 8).has_value());
    ASSERT_TRUE(tick_match(*core, {}, 0).has_value());
    EXPECT_EQ(core->actors->slots[0].jump_flag, 1u);
}

TEST(Tick, ATypedCheatWordReachesTheKelboThroughTheTick) {
    auto core = MatchCore::create(local_start(make_teams({1, 1})));
    sim::CheatTyping typing;
    std::uint8_t cheat = 0;
    // Typing the letters only opens the word. The cheat's number comes from the submit key, whose
    // result replaces whatever the last letter returned.
    for (char c : std::string_view("**springheel")) cheat = typing.push(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(typing.word_open());
    cheat = typing.push(sim::kCheatSubmit);
    ASSERT_EQ(cheat, 5);
    ASSERT_TRUE(apply_cheat_word(*core, cheat).has_value());
    EXPECT_EQ(core->actors->slots[0].jump_flag, 0u);  // applied by the next tick
    ASSERT_TRUE(tick_match(*core, {}, 0).has_value());
    EXPECT_EQ(core->actors->slots[0].jump_flag, 1u);
    EXPECT_EQ(core->actors->slots[8].jump_flag, 1u);
}

// With a reset pending, the phases see control words 0, 1 and the old third word, while the match
// keeps 5, 6, 7. The third tick argument reaches them as the control byte.
TEST(Tick, ResetRequestChangesOnlyTheContext) {
    auto core = MatchCore::create(make_teams({1, 1}));
    core->state.lead.control_words = {5, 6, 7};
    core->state.lead.pending_reset = 1;
    struct Capture : IdleTickPhases {
        std::array<std::uint32_t, 3> seen{};
        std::uint8_t control = 0;
        [[nodiscard]] std::expected<void, std::string> run_turn_controller(TickWork& work) override {
            // Copied during the controller phase because the context belongs to the tick; the
            // match state alone would not show the replaced words.
            seen = work.context.control_words;
            control = work.context.control_byte;
            return {};
        }
    } capture;
    ASSERT_TRUE(tick_match(*core, {}, 9, capture).has_value());
    EXPECT_EQ(capture.seen, (std::array<std::uint32_t, 3>{0, 1, 7}));
    EXPECT_EQ(capture.control, 9);
    EXPECT_EQ(core->state.lead.control_words, (std::array<std::uint32_t, 3>{5, 6, 7}));
}

// Covers two things the tick prepares for kelbos: a rope reach computed once and then cached, and
// a lock word set on the active kelbo while its turn runs.
TEST(Tick, RopeReachCacheAndContinuationLock) {
    auto core = MatchCore::create(make_teams({2, 2}));
    core->state.turn.phase = 1;
    core->state.turn.set_active(sim::TurnOwner{1, 2});  // slot 1 active
    // Already flagged as computed, with a value the calculation would not give, so keeping 77
    // proves that the cache is trusted as it stands.
    core->actors->slots[8].rope_reach_cache() = {1, 77};
    ASSERT_TRUE(tick_match(*core, {}, 0).has_value());
    EXPECT_EQ(core->actors->slots[0].rope_reach_cache().value, 21u);
    EXPECT_EQ(core->actors->slots[0].rope_reach_cache().flag, 1u);
    EXPECT_EQ(core->actors->slots[8].rope_reach_cache().value, 77u);  // never recomputed
    // Team 1, kelbo 2 is slot 1. Only that slot gets the lock word; its teammate in slot 0 keeps
    // 0.
    EXPECT_EQ(core->actors->slots[1].movement.words[1], 1u);
    EXPECT_EQ(core->actors->slots[0].movement.words[1], 0u);

    core->state.turn.phase = 3;  // the turn ended: the lock goes
    ASSERT_TRUE(tick_match(*core, {}, 0).has_value());
    EXPECT_EQ(core->actors->slots[1].movement.words[1], 0u);

    // Under this strong force the reach comes out as 0 with the flag still 1. Readers must go by
    // the flag, since a value of 0 can be a finished result.
    auto heavy = MatchCore::create(make_teams({1, 1}));
    heavy->actors->shared[sim::shared_word::kRegistryForce] = 0x80000;
    ASSERT_TRUE(tick_match(*heavy, {}, 0).has_value());
    EXPECT_EQ(heavy->actors->slots[0].rope_reach_cache().flag, 1u);
    EXPECT_EQ(heavy->actors->slots[0].rope_reach_cache().value, 0u);
}

// The reach is found by stepping until a threshold is passed. A force of zero or below would not
// get there in the normal way, so the tick fails with a text instead of looping.
TEST(Tick, RopeReachRefusesBadForces) {
    auto core = MatchCore::create(make_teams({1, 1}));
    core->actors->shared[sim::shared_word::kRegistryForce] = 0;
    EXPECT_EQ(tick_match(*core, {}, 0).error(), "constructor198 cannot terminate with zero registry force");
    core->actors->shared[sim::shared_word::kRegistryForce] = static_cast<std::uint32_t>(-3);
    EXPECT_EQ(tick_match(*core, {}, 0).error(),
              "constructor198 force-3 requires signed velocity/lookahead overflow before its threshold; that wrapped "
              "control domain is unavailable");
    // Only rope weapons: the reach is not computed.
    core->weapons = {PreparedWeaponRecord{1, 29}};
    // The force is still -3, so success shows that it is not even read when no weapon needs the
    // reach.
    EXPECT_TRUE(tick_match(*core, {}, 0).has_value());
    EXPECT_EQ(core->actors->slots[0].rope_reach_cache().flag, 0u);
}

TEST(Tick, NoKelboCountsLeaveActorsAlone) {
    auto core = MatchCore::create(make_teams({1, 1}));
    // With every count at zero no kelbo is visited: the lock word keeps its odd value 5 instead of
    // being cleared, and no reach is computed.
    core->team_kelbo_counts = {};
    core->actors->slots[0].movement.words[1] = 5;
    core->actors->shared[sim::shared_word::kRegistryForce] = 0;  // would fail if read
    ASSERT_TRUE(tick_match(*core, {}, 0).has_value());
    EXPECT_EQ(core->actors->slots[0].movement.words[1], 5u);
    EXPECT_EQ(core->actors->slots[0].rope_reach_cache().flag, 0u);
}

TEST(Tick, TickCounterExhausted) {
    auto core = MatchCore::create(make_teams({1, 1}));
    // The counter can't advance without wrapping to 0, so the tick is refused and the counter
    // stays at its maximum.
    core->actors->set_tick_counter(UINT64_MAX);
    const Snapshot before(*core);
    EXPECT_EQ(tick_match(*core, {}, 0).error(), "movement session tick exhausted");
    before.expect_unchanged(*core);
}

// Phases built on the idle ones may change anything: what they changed is
// put back when the tick fails, as is what the cheats of a tick of the idle
// phases themselves changed.
TEST(Tick, FailedTickPutsBackWhatItChanged) {
    struct ChangingPhases : RecordingPhases {
        [[nodiscard]] std::expected<void, std::string> run_turn_controller(TickWork& work) override {
            // Changes the turn, the captions, the controls and the registry journal, one after
            // another, before the base class fails. Each of them has to be undone.
            work.state.turn.phase = 2;
            work.state.root_hud.write_index += 1;
            work.controls.slots[0].mark = 7;
            // Has a text of its own, so a refused registry entry can't be mistaken for the failure
            // the test asks for.
            if (!work.journal.registry.append(RegistryEntity::grave(3, 7))) return std::unexpected("registry");
            return RecordingPhases::run_turn_controller(work);
        }
    };
    auto core = MatchCore::create(make_teams({2, 2}));
    const Snapshot before(*core);
    // Not part of Snapshot, so it is saved here and compared by hand, as is the control mark.
    const auto phase = core->state.turn.phase;
    ChangingPhases failing;
    failing.fail_at = "controller";
    EXPECT_EQ(tick_match(*core, {}, 0, failing).error(), "phase failed");
    before.expect_unchanged(*core);
    EXPECT_EQ(core->state.turn.phase, phase);
    EXPECT_EQ(core->controls.slots[0].mark, 0u);

    // The idle phases change nothing, but the cheats applied before their
    // step failed do.
    auto idle = MatchCore::create(local_start(make_teams({2, 2})));
    idle->state.lead.pending_cheats = (1u << 4) | (1u << 2);
    // Makes the actor step fail, which comes after the cheats have been applied.
    idle->actors->set_tick_counter(UINT64_MAX);
    const Snapshot idle_before(*idle);
    EXPECT_EQ(tick_match(*idle, {}, 0).error(), "movement session tick exhausted");
    idle_before.expect_unchanged(*idle);
    EXPECT_EQ(idle->state.crates.special_owed, 0u);
}

// A failed tick can leave its working table using a slot the match does not
// use; the tick after it copies that slot back as the match holds it.
TEST(Tick, ATickAfterAFailedOneCopiesBackASlotOnlyTheWorkingTableUses) {
    struct FillingPhases : RecordingPhases {
        [[nodiscard]] std::expected<void, std::string> run_turn_controller(TickWork& work) override {
            // Only the working table gets a kelbo in slot 40; the match's own slot stays empty
            // throughout.
            work.actors.slots[40] = work.actors.slots[0];
            return RecordingPhases::run_turn_controller(work);
        }
    };
    auto core = MatchCore::create(make_teams({2, 2}));
    ASSERT_TRUE(core->actors->slots[40].empty());
    // Taken before any tick, as the exact words that slot 40 must still hold at the end.
    const sim::PreparedControl unused = core->actors->slots[40];
    RecordingPhases plain;
    ASSERT_TRUE(tick_match(*core, {}, 0, plain));
    FillingPhases failing;
    failing.fail_at = "controller";
    ASSERT_FALSE(tick_match(*core, {}, 0, failing));
    // If this tick copied only the slots the match uses, the kelbo left over in slot 40 of the
    // working table would be committed with it.
    ASSERT_TRUE(tick_match(*core, {}, 0, plain));
    EXPECT_EQ(std::memcmp(static_cast<const void*>(&core->actors->slots[40]), static_cast<const void*>(&unused),
                          sizeof(sim::PreparedControl)),
              0);
}

// A failure's own text is reported when the error slot holds one. Without it, the label is turned
// into a "movement session: invalid ..." text.
TEST(ErrorContexts, ParkedTextWinsOverBoundsLabel) {
    auto core = MatchCore::create(make_teams({1, 1}));
    RecordingPhases phases;
    phases.parked = "The crate host failed.";
    phases.fail_at = "actors";
    EXPECT_EQ(tick_match(*core, {}, 0, phases).error(), "The crate host failed.");

    RecordingPhases bounds;
    bounds.fail_at = "actors-bounds";
    EXPECT_EQ(tick_match(*core, {}, 0, bounds).error(), "movement session: invalid match fall sprite request pair");
}

// The slot holds a single text, so wrapping a second failure replaces the first. Each wrapped
// error still carries its own label.
TEST(ErrorContexts, LatestWrappedFailureIsKept) {
    ErrorSlot slot;
    auto first = wrap_host<int>(slot, std::unexpected(std::string("first")), context_label::kAutomaticCratePickup);
    auto second = wrap_host<int>(slot, std::unexpected(std::string("second")), context_label::kNormalSkipReply);
    EXPECT_EQ(to_string(first.error()), "movement session: invalid automatic crate pickup");
    EXPECT_EQ(to_string(second.error()), "movement session: invalid normal Skip reply");
    // A success passes its value through and leaves the slot alone: "second" is still there for
    // the next line.
    EXPECT_EQ(wrap_host<int>(slot, 4, context_label::kNormalSkipReply).value(), 4);
    EXPECT_EQ(convert_step_error(slot, second.error()), "second");
    EXPECT_FALSE(slot.holds_text());  // reported once
    // The same error converted again finds the slot empty and falls back to its label.
    EXPECT_EQ(convert_step_error(slot, second.error()), "movement session: invalid normal Skip reply");
    EXPECT_EQ(kill_caption_index_error(), "The wrapped kill-caption count reaches an undefined native table index.");
}

TEST(Tick, ToolSumsAndLandscapeReplacement) {
    auto core = MatchCore::create(make_teams({1, 1}));
    // Made to match the 4 × 2 planes that the recording phase hands back as staged terrain.
    core->terrain.width = 4;
    core->terrain.height = 2;
    RecordingPhases phases;
    // Terrain-tool events carry (identity_1, identity_2, value) after the kind;
    // the identity words must not enter the sums.
    constexpr std::uint32_t kId1 = 0x00030001, kId2 = 0x00000004;
    // Sums are kept by slot, the first number, and only for kinds 27 and 28. Slot 3 gets 500 + 40
    // = 540 and slot 5 gets 5 - 2 = 3. The entry for slot 48 lies past the last slot and kind 26
    // is not counted, so neither adds anything.
    phases.post = {
        JournalRequest{3, {27, kId1, kId2, 500}}, JournalRequest{3, {27, kId1, kId2, 40}},
        JournalRequest{5, {27, kId1, kId2, 5}},   JournalRequest{5, {27, kId1, kId2, static_cast<std::uint32_t>(-2)}},
        JournalRequest{3, {28, kId1, kId2, 9}},   JournalRequest{48, {27, kId1, kId2, 100}},
        JournalRequest{3, {26, kId1, kId2, 100}}};
    // Both are needed for a replacement: the mark makes the tick ask for staged planes, and the
    // planes are what it then commits, raising the landscape revision by one.
    phases.queue_terrain = true;
    phases.staged_planes = TerrainPlanes::blank(4, 2);
    phases.staged_planes->set_solid(0, 0, true);
    const auto outcome = tick_match(*core, {}, 0, phases);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->tool_sums_27[3], 540);
    EXPECT_EQ(outcome->tool_sums_27[5], 3);  // a negative value wraps into the sum
    EXPECT_EQ(outcome->tool_sums_28[3], 9);
    EXPECT_EQ(outcome->tool_sums_27[2], 0);
    EXPECT_TRUE(outcome->landscape_replaced);
    EXPECT_EQ(core->landscape_revision, 1u);
    EXPECT_TRUE(core->terrain.solid(0, 0));

    RecordingPhases failing;
    failing.queue_terrain = true;
    // Staging is the last thing that can go wrong here: the actors have been stepped and the
    // controller has run, and all of it must still be undone.
    failing.fail_at = "stage";
    const Snapshot before(*core);
    EXPECT_EQ(tick_match(*core, {}, 0, failing).error(), "phase failed");
    before.expect_unchanged(*core);
    EXPECT_TRUE(core->terrain.solid(0, 0));
}

// Two equal matches fed the same commands must stay equal to the byte, random word included.
TEST(Tick, SameCommandsReproduceEveryDraw) {
    auto a = MatchCore::create(make_teams({2, 3}));
    auto b = MatchCore::create(make_teams({2, 3}));
    a->actors->shared[sim::shared_word::kMatchRandom] = 77;
    b->actors->shared[sim::shared_word::kMatchRandom] = 77;
    // Shared by both matches. It decides nothing from what it recorded, so the calls for one can't
    // influence the other.
    RecordingPhases phases;
    phases.draw_in_controller = true;
    for (int tick = 0; tick < 50; ++tick) {
        // The queue length cycles through 0 to 3 and the target switches between slots 0 and 9, a
        // kelbo of each team, so the runs cover empty and filled queues.
        const auto commands = commands_for(static_cast<std::size_t>(tick % 4), tick % 2 == 0 ? 0 : 9);
        ASSERT_TRUE(tick_match(*a, commands, 0, phases).has_value());
        ASSERT_TRUE(tick_match(*b, commands, 0, phases).has_value());
    }
    EXPECT_EQ(std::memcmp(a->actors.get(), b->actors.get(), sizeof(sim::ActorTable)), 0);
    std::uint32_t expected = 77;
    // One draw in each tick and no other: 50 steps of the generator from 77 must end on the same
    // word.
    for (int i = 0; i < 50; ++i) expected = sim::lcg_advance(expected);
    EXPECT_EQ(a->actors->shared[sim::shared_word::kMatchRandom], expected);
}

TEST(Tick, CopyIsOneBlockOfTheWholeTable) {
    sim::ActorTable from{};
    sim::ActorTable::clear(from);
    from.shared[15] = 0xABCD;
    // Slot 47 is the last one and not in use. Its stray word must be copied too, since this copy
    // looks at no slot's contents.
    from.slots[47].further[6] = 3;
    sim::ActorTable to{};
    copy_actor_table(from, to);
    EXPECT_EQ(std::memcmp(&from, &to, sizeof from), 0);
}

// Both copies of the slots in use give the whole table, word for word: the
// slots in use in either table (the first and the last among them) are
// copied, and a slot emptied since the last copy takes the empty record.
TEST(Tick, CopiesOfTheSlotsInUseAreWholeCopies) {
    using Copy = void (*)(const sim::ActorTable&, sim::ActorTable&);
    // Both variants promise the same result, so they run through the same tables.
    for (const Copy copy : {Copy{copy_actor_slots_in_use}, Copy{copy_actor_slots_into_far_table}}) {
        auto from = std::make_unique<sim::ActorTable>();
        auto to = std::make_unique<sim::ActorTable>();
        sim::ActorTable::clear(*from);
        sim::ActorTable::clear(*to);
        // The first, a middle and the last slot, each with its own value, so a copy that mixes up
        // slots shows.
        for (const std::size_t s : {0u, 20u, 47u}) {
            from->slots[s].messages[0].present = 1;
            from->slots[s].further[6] = static_cast<std::uint32_t>(s + 1);
        }
        from->shared[15] = 0xABCD;
        // The source leaves this word as cleared, so the copy must overwrite it and not merely add
        // the source's values.
        to->slots[20].further[5] = 9;  // in use in both
        to->slots[20].messages[0].present = 1;
        // In use only in the target. A copy that looked at the source's slots alone would leave
        // this kelbo behind.
        to->slots[7].messages[0].present = 1;  // emptied since the last copy
        to->slots[7].further[6] = 4;
        copy(*from, *to);
        EXPECT_EQ(std::memcmp(from.get(), to.get(), sizeof(sim::ActorTable)), 0);
    }
}

// The copy that clears the queues gives what a whole copy followed by the
// actor step's clear of every slot in use gives, word for word: a slot in
// use keeps every word but its queue's presence words, its count and its
// receipt tags; a slot emptied since takes the empty record.
TEST(Tick, CopyClearingQueuesIsAWholeCopyWithTheQueuesOfSlotsInUseCleared) {
    auto from = std::make_unique<sim::ActorTable>();
    auto to = std::make_unique<sim::ActorTable>();
    auto expected = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*from);
    sim::ActorTable::clear(*to);
    const auto fill = [](sim::PreparedControl& c, std::uint32_t seed) {
        std::array<std::uint32_t, sim::kControlWords> words{};
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = (seed + static_cast<std::uint32_t>(i)) * 2654435761u | 1u;
        std::memcpy(static_cast<void*>(&c), words.data(), sizeof c);
    };
    fill(from->slots[3], 1);  // every presence word odd: in use, each entry a message
    fill(from->slots[20], 2);
    // All bits set in every field, so clearing one bit too many beside a presence word would show
    // in the kind or the values.
    from->slots[20].messages.fill(sim::MessageEntry{0xFFFFFFFFu, 0xFFFFFFFFu, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}});
    from->slots[47] = from->slots[3];
    from->shared[15] = 0xABCD;
    fill(to->slots[3], 9);  // in use in both
    fill(to->slots[7], 8);  // emptied since the last copy
    for (std::size_t s : {3u, 20u, 47u}) ASSERT_FALSE(from->slots[s].empty());

    // Builds the expected table the long way: copy everything, then clear the queues slot by slot.
    copy_actor_table(*from, *expected);
    for (auto& c : expected->slots) {
        // An empty slot is marked by its first presence word, so zeroing it there would turn the
        // slot into one in use.
        if (c.empty()) continue;
        for (auto& message : c.messages) message.present = 0;
        c.set_message_count(0);
        c.receipt_a[sim::receipt_word::kTag] = 0;
        c.receipt_b[sim::receipt_word::kTag] = 0;
    }
    // The result has one bit for each source slot in use. Slot 7, used only in the target, must
    // not appear in it.
    const std::uint64_t in_use = copy_actor_slots_clearing_queues(*from, *to);
    EXPECT_EQ(in_use, std::uint64_t{1} << 3 | std::uint64_t{1} << 20 | std::uint64_t{1} << 47);
    EXPECT_EQ(std::memcmp(to.get(), expected.get(), sizeof(sim::ActorTable)), 0);
    EXPECT_EQ(to->slots[20].messages[63].kind, 0xFFFFFFFFu);
    EXPECT_EQ(to->slots[20].messages[63].values[2], 0xFFFFFFFFu);
}

// A slot whose queue is already clear is copied as it stands; one presence
// word, the count or a receipt tag left anywhere still gets cleared.
TEST(Tick, CopyClearingQueuesClearsWhatALeftOverWordLeaves) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*leave)(sim::PreparedControl&);
    };
    const Case cases[] = {
        {"a clear queue", [](sim::PreparedControl&) {}},
        {"the first presence word", [](sim::PreparedControl& c) { c.messages[0].present = 1; }},
        {"the last presence word", [](sim::PreparedControl& c) { c.messages[63].present = 0x80000000u; }},
        {"a presence word in the middle", [](sim::PreparedControl& c) { c.messages[37].present = 4; }},
        {"the count's high word", [](sim::PreparedControl& c) { c.message_count_high = 1; }},
        {"the count's low word", [](sim::PreparedControl& c) { c.message_count_low = 7; }},
        {"receipt a's tag", [](sim::PreparedControl& c) { c.receipt_a[sim::receipt_word::kTag] = 1; }},
        {"receipt b's tag", [](sim::PreparedControl& c) { c.receipt_b[sim::receipt_word::kTag] = 3; }},
    };
    // Generic, because the loop at the end passes a lambda that captures k and so can't become a
    // function pointer.
    const auto check = [](const auto& leave) {
        auto from = std::make_unique<sim::ActorTable>();
        auto to = std::make_unique<sim::ActorTable>();
        sim::ActorTable::clear(*from);
        sim::ActorTable::clear(*to);
        auto& slot = from->slots[5];
        std::array<std::uint32_t, sim::kControlWords> words{};
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint32_t>(i) * 2654435761u | 1u;
        std::memcpy(static_cast<void*>(&slot), words.data(), sizeof slot);
        // Clears the queue by hand, leaving every other word filled. This is the state in which a
        // copy has nothing to clear.
        for (auto& message : slot.messages) message.present = 0;
        slot.set_message_count(0);
        slot.receipt_a[sim::receipt_word::kTag] = 0;
        slot.receipt_b[sim::receipt_word::kTag] = 0;
        // Taken before `leave` runs, so it is the expected result in every case: the leftover word
        // has to vanish and nothing else may change.
        const sim::PreparedControl cleared = slot;
        leave(slot);

        EXPECT_EQ(copy_actor_slots_clearing_queues(*from, *to), std::uint64_t{1} << 5);
        EXPECT_EQ(std::memcmp(&to->slots[5], &cleared, sizeof cleared), 0);
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        check(test.leave);
    }
    // Each presence word alone, wherever it falls in the vectors the copy
    // looks at the queue through.
    for (std::size_t k = 0; k < 64; ++k) {
        SCOPED_TRACE(k);
        check([k](sim::PreparedControl& c) { c.messages[k].present = 1u << (k % 32); });
    }
}

// A tick starts every kelbo's queue empty, whatever the last tick left in it.
TEST(Tick, ATickClearsTheQueuesTheLastTickLeft) {
    auto core = MatchCore::create(make_teams({1, 1}));
    auto& kelbo = core->actors->slots[0];
    ASSERT_FALSE(kelbo.empty());
    // Two messages, a count of 2 and both receipt tags: everything a finished tick can leave in a
    // queue.
    kelbo.messages[0] = sim::MessageEntry{1, 9, {1, 2, 3}};
    kelbo.messages[1] = sim::MessageEntry{1, 25, {4, 5, 6}};
    kelbo.set_message_count(2);
    kelbo.receipt_a[sim::receipt_word::kTag] = 1;
    kelbo.receipt_b[sim::receipt_word::kTag] = 1;
    ASSERT_TRUE(tick_match(*core, {}, 0).has_value());
    // Looked up again through the match, so the check does not depend on the tick having kept the
    // same table object.
    const auto& after = core->actors->slots[0];
    for (const auto& message : after.messages) EXPECT_EQ(message.present, 0u);
    EXPECT_EQ(after.message_count(), 0u);
    EXPECT_EQ(after.receipt_a[sim::receipt_word::kTag], 0u);
    EXPECT_EQ(after.receipt_b[sim::receipt_word::kTag], 0u);
    // Kinds and values of old messages stay in the record, so a reader must check the presence
    // word before using an entry.
    EXPECT_EQ(after.messages[1].kind, 25u);  // only the presence words go
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
