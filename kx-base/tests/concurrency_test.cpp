/*
 * Exercises threads, one-shot and bounded channels and the poisoning mutex, mostly through what
 * one side sees when the other finishes, leaves or throws. Thread bodies report through a channel
 * or through captured locals, which the test reads after a join. Short sleeps make one side likely
 * to be waiting first, while the expected results hold in either order. Long timeouts only bound a
 * failing run.
 */
#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sched.h>

#include "kx/base/bounded_channel.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/base/one_shot.hpp"
#include "kx/base/poison_mutex.hpp"

namespace kx::base {
namespace {

TEST(NamedThread, RunsDetachedWithItsFullNameAndTheKernelKeepsFifteenBytes) {
    auto [tx, rx] = one_shot<std::pair<std::string, std::string>>();
    // std::function needs a copyable callable, so the sender is held through a shared_ptr, which
    // makes the capture copyable.
    auto ok =
        spawn_detached("kx-data-inspection", kDefaultStackBytes,
                       [tx = std::make_shared<OneShotSender<std::pair<std::string, std::string>>>(std::move(tx))] {
                           char kernel[32] = {};
                           pthread_getname_np(pthread_self(), kernel, sizeof kernel);
                           tx->send({current_thread_name(), kernel});
                       });
    ASSERT_TRUE(ok) << ok.error();
    std::optional<std::pair<std::string, std::string>> got;
    // A detached thread can't be joined, so the test polls, with up to 2000 pauses of at least 1
    // ms, and stops as soon as the state is no longer Empty.
    for (int i = 0; i < 2000 && rx.try_receive(got) == ReceiveState::Empty; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->first, "kx-data-inspection");
    // The full name has 18 bytes; the kernel's copy loses the last three.
    EXPECT_EQ(got->second, "kx-data-inspect");
    EXPECT_EQ(kernel_thread_name("kx-ääääääää"), "kx-ääääää");   // exactly 15 bytes
    // Three bytes for the prefix, one for the a and two for each ä: five of them end at 14. A cut
    // at 15 would land on the second byte of the sixth, so the length steps back to 14.
    EXPECT_EQ(kernel_thread_name("kx-aääääääää"), "kx-aäääää");  // 15 bytes would split the sixth
    // The name is thread-local, so naming the worker leaves this thread's name empty.
    EXPECT_TRUE(current_thread_name().empty());
}

// A body that runs out of memory without catching it ends its thread, not
// the program, and its channel closes: the receiver reads a job that ended
// without a result.
TEST(NamedThread, MemoryRunningOutEndsOnlyTheThreadAndClosesItsChannel) {
    auto [tx, rx] = one_shot<int>();
    auto t =
        spawn_named("menu-diorama", kDefaultStackBytes, [tx = std::make_shared<OneShotSender<int>>(std::move(tx))] {
            (void)tx;
            throw std::bad_alloc();
        });
    ASSERT_TRUE(t) << t.error();
    // The body and its captured sender are destroyed before the thread ends, so after the join the
    // state must be Disconnected and can't still be Empty.
    t->join();
    std::optional<int> got;
    EXPECT_EQ(rx.try_receive(got), ReceiveState::Disconnected);
}

TEST(NamedThread, AStackTooSmallIsRefusedWithTheSystemText) {
    // One byte is below the system's minimum stack, so setting the attribute fails before a thread
    // is created and the body does not run.
    auto refused = spawn_detached("tiny", 1, [] {});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("(os error "), std::string::npos);
    auto owned = spawn_named("tiny", 1, [] {});
    ASSERT_FALSE(owned);
    EXPECT_NE(owned.error().find("(os error "), std::string::npos);
}

// An owned thread is over once its handle is dropped or replaced: what its
// body wrote is there to read, with no wait of the test's own.
TEST(NamedThread, AnOwnedThreadIsJoinedWhenItsHandleGoesOrIsReplaced) {
    std::atomic<int> ran{0};
    // A plain string is enough: the worker writes it, and this thread reads it only after the
    // handle's destructor has joined the worker.
    std::string name;
    {
        auto t = spawn_named("kx-replay-prepare", kDefaultStackBytes, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            name = current_thread_name();
            ++ran;
        });
        ASSERT_TRUE(t) << t.error();
        EXPECT_TRUE(t->joinable());
    }
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(name, "kx-replay-prepare");

    auto first = spawn_named("kx-first", kDefaultStackBytes, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++ran;
    });
    ASSERT_TRUE(first);
    NamedThread held = std::move(*first);
    // Moving hands over the duty to join, so the emptied handle's destructor does nothing.
    EXPECT_FALSE(first->joinable());
    held = *spawn_named("kx-second", kDefaultStackBytes, [&] { ++ran; });
    // The second thread is already running while the assignment joins the first, so the count here
    // is 2 or 3, depending on whether it has finished.
    EXPECT_GE(ran.load(), 2);  // the first was joined before the second took its place
    held.join();
    EXPECT_EQ(ran.load(), 3);
    EXPECT_FALSE(held.joinable());
    held.join();  // joining an ended thread again does nothing
}

// Background work is a mark on the one thread that asks for it: the thread
// that started it keeps its own scheduling.
TEST(NamedThread, BackgroundWorkMarksOnlyTheCallingThread) {
    // Zero asks for the calling thread's own policy, so the same call gives the worker's value
    // inside the body and this thread's value here.
    const int before = ::sched_getscheduler(0);
    int marked = -1;
    bool accepted = false;
    auto t = spawn_named("kx-background", kDefaultStackBytes, [&] {
        accepted = run_as_background_work();
        marked = ::sched_getscheduler(0);
    });
    ASSERT_TRUE(t) << t.error();
    t->join();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(marked, SCHED_BATCH);
    EXPECT_EQ(::sched_getscheduler(0), before);
}

TEST(OneShot, TellsEmptyFromSenderGoneAndDropsALateMessage) {
    auto [tx, rx] = one_shot<int>();
    std::optional<int> v;
    EXPECT_EQ(rx.try_receive(v), ReceiveState::Empty);
    EXPECT_TRUE(tx.send(7));
    // The channel carries one message in its life: the second send is refused even though the
    // first has not been taken yet.
    EXPECT_FALSE(tx.send(8));
    EXPECT_EQ(rx.try_receive(v), ReceiveState::Received);
    EXPECT_EQ(v, 7);
    // Once its message is taken the channel counts as ended, although tx is still in scope.
    EXPECT_EQ(rx.try_receive(v), ReceiveState::Disconnected);

    auto [tx2, rx2] = one_shot<int>();
    { auto gone = std::move(tx2); }
    EXPECT_EQ(rx2.try_receive(v), ReceiveState::Disconnected);

    auto [tx3, rx3] = one_shot<std::shared_ptr<int>>();
    auto payload = std::make_shared<int>(1);
    { auto gone = std::move(rx3); }
    EXPECT_FALSE(tx3.send(payload));
    // The refused message is not kept anywhere: the copy made for the call is gone and only the
    // test's own pointer remains.
    EXPECT_EQ(payload.use_count(), 1);
}

TEST(OneShot, AWaitEndsWithTheMessageTheSendersEndOrTheTimeout) {
    auto [tx, rx] = one_shot<int>();
    std::optional<int> v;
    // The sender is still alive here, so running out of time reads as Empty and not as
    // Disconnected.
    EXPECT_EQ(rx.wait_for(v, std::chrono::milliseconds(1)), ReceiveState::Empty);
    std::thread sender([tx = std::move(tx)]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        tx.send(3);
    });
    EXPECT_EQ(rx.wait_for(v, std::chrono::seconds(10)), ReceiveState::Received);
    EXPECT_EQ(v, 3);
    sender.join();

    auto [tx2, rx2] = one_shot<int>();
    std::thread leaver([tx2 = std::move(tx2)]() mutable { auto gone = std::move(tx2); });
    EXPECT_EQ(rx2.wait_for(v, std::chrono::seconds(10)), ReceiveState::Disconnected);
    leaver.join();

    // A sender replaced by another leaves as if dropped.
    auto [tx3, rx3] = one_shot<int>();
    auto [tx4, rx4] = one_shot<int>();
    // The assignment ends channel 3, and from here tx3 feeds channel 4.
    tx3 = std::move(tx4);
    EXPECT_EQ(rx3.try_receive(v), ReceiveState::Disconnected);
    EXPECT_TRUE(tx3.send(4));
    EXPECT_EQ(rx4.try_receive(v), ReceiveState::Received);
}

TEST(BoundedChannel, DropsTheOldestWhenFullAndDrainsBeforeTheEnd) {
    auto [tx, rx] = bounded_channel<int>(3);
    std::optional<int> got;
    EXPECT_EQ(rx.try_receive(got), ReceiveState::Empty);
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(tx.send(i));
    // Room for three: sending 4 pushes out 1 and sending 5 pushes out 2, while each send still
    // succeeds.
    EXPECT_EQ(rx.dropped(), 2U);
    {
        auto gone = std::move(tx);  // the sender leaves with three messages waiting
    }
    std::vector<int> taken;
    while (rx.try_receive(got) == ReceiveState::Received) taken.push_back(*got);
    EXPECT_EQ(taken, (std::vector<int>{3, 4, 5}));
    // The end shows only after the waiting messages have been taken.
    EXPECT_EQ(rx.try_receive(got), ReceiveState::Disconnected);
    EXPECT_EQ(rx.receive(), std::nullopt);

    auto [late_tx, late_rx] = bounded_channel<int>(1);
    { auto gone = std::move(late_rx); }
    EXPECT_FALSE(late_tx.send(1));
}

TEST(BoundedChannel, AWaitingReceiverWakesForAMessageAndForTheSendersEnd) {
    auto [tx, rx] = bounded_channel<std::string>(16);
    std::thread sender([tx = std::move(tx)]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        tx.send("open");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    EXPECT_EQ(rx.receive(), "open");
    // The sender lives in the thread's callable and goes with it, which wakes this second wait
    // without a message.
    EXPECT_EQ(rx.receive(), std::nullopt);
    sender.join();
}

TEST(PoisonMutex, AnExceptionThroughAHolderPoisonsTheValue) {
    PoisonMutex<int> m(1);
    {
        auto g = m.lock();
        ASSERT_TRUE(g);
        **g = 2;
    }
    // A holder that leaves its scope normally does not poison, even after changing the value.
    EXPECT_FALSE(m.poisoned());
    try {
        auto g = m.lock();
        **g = 3;
        throw std::runtime_error("half-changed");
    } catch (const std::runtime_error&) {}
    EXPECT_TRUE(m.poisoned());
    // A poisoned lock gives an empty result, so callers must test it before they reach for the
    // value.
    EXPECT_FALSE(m.lock());
}

}  // namespace
}  // namespace kx::base
