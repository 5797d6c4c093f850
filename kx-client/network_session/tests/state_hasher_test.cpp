#include "kx/client/network_session/state_hasher.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <sched.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/replay/replay_cache.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"

#include "session_fixture.hpp"

namespace kx::client::network_session {
namespace {

using namespace testing;
using hotseat_match::engine::MatchControls;
using hotseat_match::engine::MatchCore;
using hotseat_match::engine::TerrainPlanes;

// Each tick's copy digests as the runtime's own snapshot did at that tick,
// though the runtime ran on (and its landscape and controls changed) before
// the digest was taken, whether workers or the caller digest it, and copies
// reused; the bytes submitted beside it digest with it.
TEST(StateHasher, DigestsEachCopyAsTheRuntimeSnapshotOfItsTick) {
    for (const std::size_t workers : {std::size_t{0}, std::size_t{2}}) {
        auto match = join_sample_host();
        ASSERT_TRUE(match) << match.error().to_string();
        NormalHotseatRuntime& rt = match->runtime();
        auto cache = hotseat_match::replay::ReplayCache::create(hotseat_match::replay::replay_match(rt.match()));
        ASSERT_TRUE(cache);

        StateHasher hasher(workers);
        TerrainCopies terrain;
        ControlsCopies controls;
        ActorCopies actors;
        std::vector<base::Sha256Digest> expected;
        const std::uint64_t revision = rt.core().landscape_revision;
        constexpr std::uint64_t kTicks = 40;
        for (std::uint64_t t = 0; t < kTicks; ++t) {
            if (t == kTicks / 2) {
                // The landscape is replaced under the ticks still waiting,
                // as a commit replaces it.
                TerrainPlanes changed = rt.core().terrain;
                changed.mask_bits[100] ^= 0x5A;
                rt.core().terrain = std::move(changed);
                ++rt.core().landscape_revision;
            }
            if (t % 8 == 3) {
                // Controls the tick does not touch, changed under the ticks
                // still waiting, which share the ones they saw.
                rt.core().controls.slots[47].accounting += 7;
                rt.core().controls.teams[5].turn_count += 1;
            }
            if (t % 8 == 5 || t % 8 == 6) {
                // Members of the state a tick seldom changes, changed under
                // copies that wait to be reused and held them as they were.
                rt.core().state.selection_counters[47][1] += 5;
                if (t % 8 == 5) rt.core().state.blasts_applied += 1;
                if (t % 8 == 6) rt.core().state.statistics.kill_tally[47] += 1;
                if (t % 8 == 5) rt.core().state.world.appearance += 2;
                if (t % 8 == 6) rt.core().state.statistics_lines.attributed.kelbo += 8;
                // The environment and the common sprites, which the stream
                // reads in part.
                rt.core().state.environment.team_words_b[5] += 1;
                if (t % 8 == 5) {
                    kx::sim::CommonSpriteRecord sprite;
                    sprite.lifetime = 1 << 30;
                    sprite.age_rate = 1 << 16;
                    sprite.x = static_cast<std::int32_t>(t) << 16;
                    ASSERT_TRUE(rt.core().state.sprites.push(sprite));
                }
                // And an occupied projectile record, which a tick seldom
                // changes either.
                for (auto& record : rt.core().state.projectiles)
                    if (!record.empty()) {
                        record.words[200] += 3;
                        break;
                    }
            }
            auto own = rt.digest_snapshot(*cache);
            ASSERT_TRUE(own) << own.error();
            expected.push_back(*own);
            auto copy = copy_state(rt, *cache, terrain, hasher.spare(), &controls, &actors);
            ASSERT_TRUE(copy) << copy.error();
            hasher.submit(t, std::move(*copy), std::vector<std::uint8_t>(t % 5, static_cast<std::uint8_t>(t)));
            // A frame lets the workers at its ticks once it has run them;
            // beyond a report interval they take them unasked.
            if (t % 12 == 11 && t < kTicks / 2) hasher.release();
            ASSERT_TRUE(rt.step_tick(false));
        }
        ASSERT_NE(rt.core().landscape_revision, revision);
        // Taken last first: each waits for its own tick only.
        for (std::uint64_t t = kTicks; t-- > 0;) {
            base::Sha256Digest beside{};
            auto digest = hasher.take(t, &beside);
            ASSERT_TRUE(digest) << digest.error();
            EXPECT_EQ(*digest, expected[t]) << "tick " << t << ", " << workers << " workers";
            EXPECT_EQ(beside, base::Sha256::digest(std::vector<std::uint8_t>(t % 5, static_cast<std::uint8_t>(t))))
                << "tick " << t << ", " << workers << " workers";
        }
    }
}

// Released ticks are digested by the workers without anyone taking them,
// burst after burst: while a worker watches for work, and with no worker
// ever watching, where each release must wake a sleeping one.
TEST(StateHasher, WorkersDigestReleasedTicksUnasked) {
    for (const std::size_t quiet_watches : {std::size_t{25}, std::size_t{0}}) {
        auto match = join_sample_host();
        ASSERT_TRUE(match) << match.error().to_string();
        NormalHotseatRuntime& rt = match->runtime();
        auto cache = hotseat_match::replay::ReplayCache::create(hotseat_match::replay::replay_match(rt.match()));
        ASSERT_TRUE(cache);
        StateHasher hasher(2, StateHasher::Watch{std::chrono::milliseconds(4), quiet_watches});
        TerrainCopies terrain;
        std::vector<base::Sha256Digest> expected;
        std::uint64_t tick = 0;
        for (int burst = 0; burst < 3; ++burst) {
            for (int i = 0; i < 3; ++i, ++tick) {
                auto own = rt.digest_snapshot(*cache);
                ASSERT_TRUE(own) << own.error();
                expected.push_back(*own);
                auto copy = copy_state(rt, *cache, terrain, {});
                ASSERT_TRUE(copy) << copy.error();
                hasher.submit(tick, std::move(*copy));
                ASSERT_TRUE(rt.step_tick(false));
            }
            hasher.release();
            // A digested tick gives its copy back for reuse; nothing else
            // digests them, so the copies come back only from the workers.
            int back = 0;
            const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (back < 3 && std::chrono::steady_clock::now() < given_up) {
                if (hasher.spare().core)
                    ++back;
                else
                    std::this_thread::yield();
            }
            EXPECT_EQ(back, 3) << "burst " << burst << ", " << quiet_watches << " quiet watches";
        }
        for (std::uint64_t t = 0; t < tick; ++t) {
            auto digest = hasher.take(t);
            ASSERT_TRUE(digest) << digest.error();
            EXPECT_EQ(*digest, expected[t]) << "tick " << t;
        }
    }
}

// The workers follow the processors the thread may run on, not the
// machine's count: pinned to n of them, n - 1 workers (at most three).
TEST(StateHasher, TakesOneWorkerFewerThanTheProcessorsItMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE && processors.size() < 5; ++cpu)
        if (CPU_ISSET(cpu, &all)) processors.push_back(cpu);
    for (std::size_t n = 1; n <= processors.size(); ++n) {
        std::size_t workers = 99;
        std::thread pinned([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (std::size_t i = 0; i < n; ++i) CPU_SET(processors[i], &some);
            if (sched_setaffinity(0, sizeof some, &some) == 0) workers = StateHasher::default_workers();
        });
        pinned.join();
        EXPECT_EQ(workers, std::min<std::size_t>(n - 1, 3)) << n << " processors";
    }
}

// However long a spent table was away, in whatever order the spent tables
// come back, and whichever object stamped them, each copy holds the live
// table byte for byte: slots that changed, filled or emptied since the
// table was last written included.
TEST(ActorCopies, EachCopyHoldsTheWholeLiveTable) {
    auto live = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*live);
    ActorCopies copies;
    ActorCopies other;
    struct Spent {
        std::unique_ptr<sim::ActorTable> table;
        std::uint64_t stamp = 0;
    };
    std::vector<Spent> spent;
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int tick = 0; tick < 600; ++tick) {
        // A few slots change: a record word, a slot filled, a slot emptied.
        for (std::uint32_t n = next(3); n-- > 0;) {
            sim::PreparedControl& slot = live->slots[next(sim::kActorSlots)];
            if (next(4) == 0) {
                // Emptied as the engine empties a slot: the one empty record.
                slot = sim::PreparedControl{};
                slot.messages[0].present = sim::kEmptySlotWord;
                continue;
            }
            slot.messages[0].present = 1;
            slot.rope_segments[next(512)] = next(1000);
            slot.movement.words[next(sim::KelboMovementWords::kCount)] += 1;
        }
        live->shared[sim::shared_word::kMatchRandom] = next(1u << 20);

        // A fresh table, the newest or oldest spent one, or any of them.
        Spent taken;
        if (!spent.empty() && next(8) != 0) {
            const std::size_t at =
                next(3) == 0 ? spent.size() - 1 : (next(2) == 0 ? 0 : next(static_cast<std::uint32_t>(spent.size())));
            taken = std::move(spent[at]);
            spent.erase(spent.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ActorCopies& by = next(10) == 0 ? other : copies;
        taken.stamp = by.copy(*live, taken.table, taken.stamp);
        ASSERT_TRUE(taken.table);
        ASSERT_EQ(std::memcmp(static_cast<const void*>(taken.table.get()), static_cast<const void*>(live.get()),
                              sizeof(sim::ActorTable)),
                  0)
            << "tick " << tick;
        spent.push_back(std::move(taken));
        if (spent.size() > 90) spent.erase(spent.begin() + next(90));
    }
}

bool holds(std::span<const std::uint8_t> seen, const std::vector<std::uint8_t>& bytes) {
    return std::ranges::equal(seen, bytes);
}

TerrainPlanes retained_planes() {
    TerrainPlanes planes = TerrainPlanes::blank(64, 32);
    planes.indexed.assign(64 * 32, 7);
    planes.material.assign(planes.mask_bits.size(), 1);
    return planes;
}

// The ticks of a landscape read the live planes where they lie; replacing,
// assigning over or destroying them leaves each tick's view with the bytes
// it saw, and a copy of the planes is never the shared one.
TEST(TerrainCopies, SharesTheLivePlanesAndKeepsWhatEachTickSaw) {
    auto live = std::make_unique<TerrainPlanes>(retained_planes());
    TerrainCopies copies;
    const auto first = copies.share(*live);
    EXPECT_EQ(first->view.mask_bits.data(), live->mask_bits.data());
    EXPECT_EQ(first->view.indexed.data(), live->indexed.data());
    EXPECT_EQ(first->view.material.data(), live->material.data());
    EXPECT_EQ(first->view.row_samples(), 64u);
    EXPECT_EQ(copies.share(*live), first);

    const TerrainPlanes before = *live;
    TerrainPlanes copy = *live;
    EXPECT_NE(copy.share(), first);

    // Replaced as a commit replaces them (moved over), assigned over as a
    // restore does, destroyed with the match: each view keeps its bytes.
    copy.mask_bits[5] ^= 0xFF;
    *live = std::move(copy);
    const auto replaced = copies.share(*live);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(replaced->view.mask_bits.data(), live->mask_bits.data());
    EXPECT_TRUE(holds(first->view.mask_bits, before.mask_bits));
    EXPECT_TRUE(holds(first->view.indexed, before.indexed));

    TerrainPlanes restored = before;
    restored.indexed[9] = 1;
    const TerrainPlanes seen = *live;
    *live = restored;
    const auto assigned = copies.share(*live);
    EXPECT_NE(assigned, replaced);
    EXPECT_TRUE(holds(assigned->view.indexed, restored.indexed));
    EXPECT_TRUE(holds(replaced->view.mask_bits, seen.mask_bits));

    live.reset();
    EXPECT_TRUE(holds(assigned->view.indexed, restored.indexed));
    EXPECT_TRUE(holds(first->view.material, before.material));
}

// Planes no tick reads any more are rewritten in place by an assignment;
// the buffers of shared planes serve a later copy once they are replaced
// and the last tick that read them lets go, in either order.
TEST(TerrainCopies, ReusesThePlanesMemoryOnceNoTickReadsIt) {
    TerrainPlanes live = retained_planes();
    TerrainCopies copies;
    const std::uint8_t* unread = copies.share(live)->view.indexed.data();
    TerrainPlanes next = live;
    next.indexed[3] = 1;
    live = next;
    EXPECT_EQ(live.indexed.data(), unread);
    EXPECT_EQ(live.indexed, next.indexed);

    auto held = copies.share(live);
    const std::uint8_t* read = held->view.indexed.data();
    live = retained_planes();
    EXPECT_NE(live.indexed.data(), read);
    EXPECT_EQ(held->view.indexed[3], 1);
    held.reset();
    live.edge_colour = 3;
    live.samples = 64;
    live.roof = 1;
    live.theme = std::make_shared<const std::vector<std::uint8_t>>(4, std::uint8_t{2});
    const TerrainPlanes staged = live;
    EXPECT_EQ(staged.indexed.data(), read);
    EXPECT_EQ(staged.indexed, live.indexed);
    EXPECT_EQ(staged.mask_bits, live.mask_bits);
    EXPECT_EQ(staged.material, live.material);
    // Every other field comes with the planes.
    EXPECT_EQ(std::tie(staged.width, staged.height, staged.row_stride, staged.byte_length, staged.roof,
                       staged.edge_colour, staged.samples, staged.theme),
              std::tie(live.width, live.height, live.row_stride, live.byte_length, live.roof, live.edge_colour,
                       live.samples, live.theme));

    // Planes whose last tick let go before they were replaced give their
    // buffers to a later copy too.
    auto brief = copies.share(live);
    const std::uint8_t* left = brief->view.indexed.data();
    brief.reset();
    TerrainPlanes replacement = retained_planes();
    replacement.indexed[5] = 9;
    live = std::move(replacement);
    const TerrainPlanes later = live;
    EXPECT_EQ(later.indexed.data(), left);
    EXPECT_EQ(later.indexed, live.indexed);
    EXPECT_EQ(later.mask_bits, live.mask_bits);
}

// Over the sample match's ticks, with its landscape changes, copies held
// for a while and spent ones coming back in any order: each copy's view of
// the terrain holds the planes of its tick byte for byte when let go.
TEST(TerrainCopies, EachTickSeesItsOwnLandscapeOverAMatch) {
    auto match = join_sample_host();
    ASSERT_TRUE(match) << match.error().to_string();
    NormalHotseatRuntime& rt = match->runtime();
    auto cache = hotseat_match::replay::ReplayCache::create(hotseat_match::replay::replay_match(rt.match()));
    ASSERT_TRUE(cache);

    struct Held {
        StateCopy copy;
        std::shared_ptr<const TerrainPlanes> whole;
        std::uint64_t tick = 0;
    };
    TerrainCopies terrain;
    ControlsCopies controls;
    ActorCopies actors;
    std::vector<Held> held;
    std::vector<SpareCopy> spares;
    std::shared_ptr<const TerrainPlanes> whole;
    std::uint64_t revision = ~std::uint64_t{0};
    std::uint64_t changes = 0;
    std::uint32_t seed = 777;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    const auto let_go = [&](std::size_t at) {
        Held& h = held[at];
        const hotseat_match::engine::TerrainPlanesView& view = h.copy.terrain->view;
        EXPECT_TRUE(holds(view.mask_bits, h.whole->mask_bits) && holds(view.material, h.whole->material) &&
                    holds(view.indexed, h.whole->indexed))
            << "tick " << h.tick;
        spares.emplace_back(std::move(h.copy.core), h.copy.actors_stamp, h.copy.present);
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
    };
    for (std::uint64_t tick = 0; changes < 8 && tick < 15'000 && !rt.core().state.turn.outcome; ++tick) {
        if (rt.core().landscape_revision != revision) {
            revision = rt.core().landscape_revision;
            whole = std::make_shared<const TerrainPlanes>(rt.core().terrain);
            ++changes;
        }
        SpareCopy spare;
        if (!spares.empty() && next(4) != 0) {
            const std::size_t at = next(static_cast<std::uint32_t>(spares.size()));
            spare = std::move(spares[at]);
            spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(at));
        }
        auto copy = copy_state(rt, *cache, terrain, std::move(spare), &controls, &actors);
        ASSERT_TRUE(copy) << copy.error();
        held.push_back({std::move(*copy), whole, tick});
        // Some copies are let go at once, others after many ticks.
        while (held.size() > 40 || (!held.empty() && next(3) == 0))
            let_go(next(4) == 0 ? 0 : next(static_cast<std::uint32_t>(held.size())));
        ASSERT_TRUE(rt.step_tick(false));
    }
    while (!held.empty()) let_go(held.size() - 1);
    EXPECT_EQ(changes, 8u);
}

TEST(ControlsCopies, SharesTheControlsWhileTheyStayTheSameAndKeepsWhatEachTickSaw) {
    MatchControls live = MatchControls::create();
    ControlsCopies copies;
    const auto first = copies.share(live);
    EXPECT_EQ(*first, live);
    EXPECT_EQ(copies.share(live), first);

    // A change in a slot, a team or the list gives a fresh copy while a tick
    // still holds the old one, which keeps what it saw.
    const MatchControls before = live;
    live.slots[30].aim += 1;
    const auto slot = copies.share(live);
    EXPECT_NE(slot, first);
    EXPECT_EQ(*slot, live);
    EXPECT_EQ(*first, before);
    live.teams[2].stock[4] = 9;
    const auto team = copies.share(live);
    EXPECT_NE(team, slot);
    EXPECT_EQ(*team, live);
    live.newly_available.push_back({1, 0x6, 2});
    const auto listed = copies.share(live);
    EXPECT_NE(listed, team);
    EXPECT_EQ(*listed, live);
}

TEST(ControlsCopies, RewritesTheCopyInPlaceOnceNoTickHoldsIt) {
    MatchControls live = MatchControls::create();
    ControlsCopies copies;
    const MatchControls* held = copies.share(live).get();
    live.selection_stamp = 3;
    std::shared_ptr<const MatchControls> second = copies.share(live);
    EXPECT_EQ(second.get(), held);
    EXPECT_EQ(*second, live);

    // Held by a tick: the next change goes elsewhere.
    live.action_flag = true;
    const auto third = copies.share(live);
    EXPECT_NE(third.get(), held);
    EXPECT_EQ(*third, live);
    EXPECT_FALSE(second->action_flag);
}

}  // namespace
}  // namespace kx::client::network_session
