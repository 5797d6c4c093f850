// A mutex around a value that marks itself poisoned when a guard is released
// while an exception unwinds through its holder, so that later holders can
// tell that the value may be half-changed.
#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace kx::base {

template <class T>
class PoisonMutex {
public:
    class Guard {
    public:
        Guard(Guard&& o) noexcept : owner_(std::exchange(o.owner_, nullptr)), exceptions_(o.exceptions_) {}
        Guard(const Guard&) = delete;
        ~Guard() {
            if (owner_ == nullptr) return;
            if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
            owner_->mutex_.unlock();
        }
        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        friend class PoisonMutex;
        explicit Guard(PoisonMutex* owner) : owner_(owner), exceptions_(std::uncaught_exceptions()) {}
        PoisonMutex* owner_;
        int exceptions_;
    };

    template <class... Args>
    explicit PoisonMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}

    // None when a previous holder left the value poisoned (the lock is then not held).
    std::optional<Guard> lock() {
        mutex_.lock();
        if (poisoned_) {
            mutex_.unlock();
            return std::nullopt;
        }
        return Guard(this);
    }
    // The value even when a previous holder left it poisoned, for holders
    // that go on with whatever content the value has.
    Guard lock_through_poison() {
        mutex_.lock();
        return Guard(this);
    }
    bool poisoned() const { return poisoned_; }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    T value_;
};

}  // namespace kx::base
