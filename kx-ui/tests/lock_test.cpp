#include "kx/ui/context/lock.hpp"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kx::ui {
namespace {

#ifndef NDEBUG
TEST(LockCheck, GuardsReleaseTheirRankAndOtherThreadsAreIndependent) {
    Guarded<int> memory(LockRank::Memory, 1);
    Guarded<int> input(LockRank::Input, 2);
    {
        auto m = memory.lock();
        auto i = input.lock();
        EXPECT_TRUE(lock_check::held(LockRank::Memory));
        // Another thread holds nothing and may take the lower rank freely.
        bool other_ok = false;
        std::thread([&] { other_ok = !lock_check::held(LockRank::Input); }).join();
        EXPECT_TRUE(other_ok);
        i.unlock();
        EXPECT_FALSE(lock_check::held(LockRank::Input));
        EXPECT_EQ(*m, 1);
    }
    EXPECT_FALSE(lock_check::held(LockRank::Memory));
}

TEST(LockCheck, SharedLockRefusesReentryForReadAndWrite) {
    SharedLock<int> textures(LockRank::Textures, 0);
    {
        auto w = textures.write();
        *w = 5;
        EXPECT_THROW((void)textures.read(), LockOrderError);
    }
    {
        auto r = textures.read();
        EXPECT_EQ(*r, 5);
        EXPECT_THROW((void)textures.write(), LockOrderError);
    }
    EXPECT_NO_THROW((void)textures.write());
}

TEST(LockCheck, MovedGuardStillReleasesOnce) {
    Guarded<int> frame(LockRank::FrameState, 0);
    auto g = frame.lock();
    auto moved = std::move(g);
    g.unlock();  // the moved-from guard owns nothing
    EXPECT_TRUE(lock_check::held(LockRank::FrameState));
    moved.unlock();
    EXPECT_FALSE(lock_check::held(LockRank::FrameState));
    EXPECT_STREQ(lock_rank_name(LockRank::FrameState), "frame state");
}
#endif

// Threads that take all three mutexes of a word at once race threads that take
// one each: every counter must see each increment, and no waiter may sleep
// through the unlock that frees its mutex (the test would hang).
TEST(LockWord, KeepsEachBitExclusiveWhetherTakenAloneOrTogether) {
    LockWord word;
    constexpr std::uint32_t kAll = 0b111;
    constexpr int kRounds = 20000;
    std::uint64_t counters[3] = {0, 0, 0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                word.lock(kAll);
                for (std::uint64_t& c : counters) ++c;
                word.unlock(kAll);
            }
        });
    }
    for (unsigned bit = 0; bit < 3; ++bit) {
        threads.emplace_back([&, bit] {
            WordMutex mutex(word, bit);
            for (int i = 0; i < kRounds; ++i) {
                mutex.lock();
                ++counters[bit];
                mutex.unlock();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (const std::uint64_t c : counters) EXPECT_EQ(c, 3u * kRounds);
}

}  // namespace
}  // namespace kx::ui
