// Lock helpers for the context's state. Every lock has a rank, and a thread
// takes locks only in ascending rank: memory, typed values, frame state, input,
// then the small settings locks, textures, fonts and the renderer. While checks are on (debug
// builds) taking a lock this thread already holds, or one of lower rank than a
// lock it holds, throws LockOrderError before blocking, so an accidental
// re-entry fails a test instead of deadlocking. Code that runs with a lock
// already held takes the guard as a parameter, which makes "already held" part
// of its signature. A lock held for longer than one call (a widget's hold on
// the frame, see WidgetLock) lends borrowed guards that unlock nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kx::ui {

enum class LockRank : std::uint8_t {
    Memory = 0,
    TypedValues,
    FrameState,
    Input,
    MaxPasses,
    Style,
    NativeScale,
    UiScale,
    Accessibility,
    Textures,
    Fonts,
    Renderer,  // the GPU renderer inside the render state, taken by the host for a frame's GPU work
};

const char* lock_rank_name(LockRank rank);

class LockOrderError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace lock_check {
#ifdef NDEBUG
inline constexpr bool kEnabled = false;
#else
inline constexpr bool kEnabled = true;
#endif
// Checks that this thread may take `rank` and records it as held.
void acquire(LockRank rank);
void release(LockRank rank);
bool held(LockRank rank);
}  // namespace lock_check

// Up to eight mutexes in one atomic word, one bit each, so that a thread can
// take several of them that are free with one atomic operation and let go of
// them with another (a widget's hold takes three). Each bit is an ordinary
// mutex otherwise: a thread that finds it taken marks itself waiting on it and
// sleeps until a holder lets go.
class LockWord {
public:
    // Takes the mutexes of `bits`: all at once when they are all free, else
    // one after the other from the lowest bit, as separate locks would be.
    void lock(std::uint32_t bits) {
        std::uint32_t s = state_.load(std::memory_order_relaxed);
        while ((s & bits) == 0) {
            if (state_.compare_exchange_weak(s, s | bits, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        lock_one_by_one(bits);
    }
    void unlock(std::uint32_t bits) {
        const std::uint32_t waiters = bits << kWaiterShift;
        if ((state_.fetch_and(~(bits | waiters), std::memory_order_release) & waiters) != 0) [[unlikely]]
            state_.notify_all();
    }

private:
    static constexpr unsigned kWaiterShift = 8;
    [[gnu::noinline]] void lock_one_by_one(std::uint32_t bits) {
        for (std::uint32_t rest = bits; rest != 0; rest &= rest - 1) lock_bit(rest & (~rest + 1));
    }
    void lock_bit(std::uint32_t bit) {
        std::uint32_t s = state_.load(std::memory_order_relaxed);
        for (;;) {
            if ((s & bit) == 0) {
                if (state_.compare_exchange_weak(s, s | bit, std::memory_order_acquire, std::memory_order_relaxed))
                    return;
                continue;
            }
            // Marked waiting before sleeping: the holder's unlock clears the
            // mark and wakes every waiter, each of which tries again.
            const std::uint32_t waiting = s | (bit << kWaiterShift);
            if (s != waiting &&
                !state_.compare_exchange_weak(s, waiting, std::memory_order_relaxed, std::memory_order_relaxed))
                continue;
            state_.wait(waiting, std::memory_order_relaxed);
            s = state_.load(std::memory_order_relaxed);
        }
    }

    std::atomic<std::uint32_t> state_{0};
};

// One mutex of a LockWord, for a Guarded value.
class WordMutex {
public:
    WordMutex(LockWord& word, unsigned index) : word_(&word), bit_(std::uint32_t{1} << index) {}
    void lock() { word_->lock(bit_); }
    void unlock() { word_->unlock(bit_); }

private:
    LockWord* word_;
    std::uint32_t bit_;
};

// A value behind a mutex of a given rank.
template <class T, class Mutex = std::mutex>
class Guarded {
public:
    class Guard {
    public:
        Guard(Guard&& o) noexcept : owner_(std::exchange(o.owner_, nullptr)), owns_(o.owns_) {}
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        ~Guard() { unlock(); }

        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }
        // Leaves the lock held past the guard, for a hold that ends with
        // Guarded::unlock_kept.
        void keep() { owner_ = nullptr; }
        // A borrowed guard only lets go of the value.
        void unlock() {
            if (owner_ == nullptr) return;
            if (owns_) {
                owner_->mutex_.unlock();
                if constexpr (lock_check::kEnabled) lock_check::release(owner_->rank_);
            }
            owner_ = nullptr;
        }

    private:
        friend class Guarded;
        Guard(Guarded* owner, bool owns) : owner_(owner), owns_(owns) {}
        Guarded* owner_;
        bool owns_;
    };

    template <class... Args>
        requires std::is_default_constructible_v<Mutex>
    explicit Guarded(LockRank rank, Args&&... args) : rank_(rank), value_(std::forward<Args>(args)...) {}
    // Behind a mutex that is built from what names it (a WordMutex).
    template <class... Args>
        requires(!std::is_default_constructible_v<Mutex>)
    Guarded(LockRank rank, Mutex mutex, Args&&... args)
        : rank_(rank), mutex_(std::move(mutex)), value_(std::forward<Args>(args)...) {}

    Guard lock() {
        if constexpr (lock_check::kEnabled) lock_check::acquire(rank_);
        mutex_.lock();
        return Guard(this, true);
    }
    // Access under the lock this thread holds already through an owning guard
    // kept elsewhere; the caller knows it does.
    Guard borrow() {
        if constexpr (lock_check::kEnabled) {
            if (!lock_check::held(rank_)) throw LockOrderError("a lock is borrowed that this thread does not hold");
        }
        return Guard(this, false);
    }
    // Lets go of a lock whose guard kept it (Guard::keep).
    void unlock_kept() {
        mutex_.unlock();
        if constexpr (lock_check::kEnabled) lock_check::release(rank_);
    }
    LockRank rank() const { return rank_; }

private:
    LockRank rank_;
    Mutex mutex_;
    T value_;
};

// A value behind a read-write lock of a given rank (the texture manager's).
template <class T>
class SharedLock {
public:
    template <bool Write>
    class Guard {
    public:
        Guard(Guard&& o) noexcept : owner_(std::exchange(o.owner_, nullptr)) {}
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        ~Guard() { unlock(); }

        std::conditional_t<Write, T&, const T&> operator*() const { return owner_->value_; }
        std::conditional_t<Write, T*, const T*> operator->() const { return &owner_->value_; }
        void unlock() {
            if (owner_ == nullptr) return;
            if constexpr (Write) {
                owner_->mutex_.unlock();
            } else {
                owner_->mutex_.unlock_shared();
            }
            if constexpr (lock_check::kEnabled) lock_check::release(owner_->rank_);
            owner_ = nullptr;
        }

    private:
        friend class SharedLock;
        explicit Guard(SharedLock* owner) : owner_(owner) {}
        SharedLock* owner_;
    };

    template <class... Args>
    explicit SharedLock(LockRank rank, Args&&... args) : rank_(rank), value_(std::forward<Args>(args)...) {}

    Guard<false> read() {
        if constexpr (lock_check::kEnabled) lock_check::acquire(rank_);
        mutex_.lock_shared();
        return Guard<false>(this);
    }
    Guard<true> write() {
        if constexpr (lock_check::kEnabled) lock_check::acquire(rank_);
        mutex_.lock();
        return Guard<true>(this);
    }

private:
    LockRank rank_;
    std::shared_mutex mutex_;
    T value_;
};

}  // namespace kx::ui
