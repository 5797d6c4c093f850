// A channel of at most N waiting messages: one sender, one receiver. A send
// never waits: when N messages wait, the oldest is dropped for the new one,
// which suits messages that each carry a whole state. The receiver tells
// "nothing yet" from "the sender is gone" once every message is taken, and
// may wait for either; a send whose receiver is gone is dropped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "kx/base/check.hpp"
#include "kx/base/one_shot.hpp"

namespace kx::base {

namespace detail {
template <class T>
struct BoundedState {
    explicit BoundedState(std::size_t c) : capacity(c) {}
    std::size_t capacity;
    std::mutex mutex;
    std::condition_variable changed;  // a message arrived or the sender left
    std::deque<T> messages;
    std::size_t dropped = 0;
    bool sender_gone = false;
    bool receiver_gone = false;
};
}  // namespace detail

template <class T>
class BoundedSender {
public:
    explicit BoundedSender(std::shared_ptr<detail::BoundedState<T>> s) : state_(std::move(s)) {}
    BoundedSender(BoundedSender&&) noexcept = default;
    BoundedSender& operator=(BoundedSender&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    BoundedSender(const BoundedSender&) = delete;
    ~BoundedSender() { close(); }

    // False when the receiver is gone; the message is then dropped.
    bool send(T value) {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        if (state_->receiver_gone) return false;
        if (state_->messages.size() == state_->capacity) {
            state_->messages.pop_front();
            ++state_->dropped;
        }
        state_->messages.push_back(std::move(value));
        state_->changed.notify_all();
        return true;
    }

private:
    void close() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->sender_gone = true;
        state_->changed.notify_all();
    }
    std::shared_ptr<detail::BoundedState<T>> state_;
};

template <class T>
class BoundedReceiver {
public:
    explicit BoundedReceiver(std::shared_ptr<detail::BoundedState<T>> s) : state_(std::move(s)) {}
    BoundedReceiver(BoundedReceiver&&) noexcept = default;
    BoundedReceiver& operator=(BoundedReceiver&& other) noexcept {
        if (this != &other) {
            leave();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    BoundedReceiver(const BoundedReceiver&) = delete;
    ~BoundedReceiver() { leave(); }

    // Never waits. Received moves the oldest waiting message into `out`.
    ReceiveState try_receive(std::optional<T>& out) {
        std::lock_guard lock(state_->mutex);
        return take(out);
    }
    // Waits for a message or the sender's end: the message, or nothing once
    // the sender is gone and every message was taken.
    std::optional<T> receive() {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return !state_->messages.empty() || state_->sender_gone; });
        std::optional<T> out;
        take(out);
        return out;
    }
    // Messages dropped so far to make room for newer ones.
    std::size_t dropped() const {
        std::lock_guard lock(state_->mutex);
        return state_->dropped;
    }

private:
    void leave() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_gone = true;
        state_->messages.clear();
    }
    ReceiveState take(std::optional<T>& out) {
        if (!state_->messages.empty()) {
            out = std::move(state_->messages.front());
            state_->messages.pop_front();
            return ReceiveState::Received;
        }
        return state_->sender_gone ? ReceiveState::Disconnected : ReceiveState::Empty;
    }
    std::shared_ptr<detail::BoundedState<T>> state_;
};

// A channel holding at most `capacity` (at least 1) waiting messages.
template <class T>
std::pair<BoundedSender<T>, BoundedReceiver<T>> bounded_channel(std::size_t capacity) {
    KX_CHECK(capacity > 0, "a bounded channel holds at least one message");
    auto s = std::make_shared<detail::BoundedState<T>>(capacity);
    return {BoundedSender<T>(s), BoundedReceiver<T>(s)};
}

}  // namespace kx::base
