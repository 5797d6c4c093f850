// A channel for exactly one message: one sender, one receiver. The receiver
// tells "nothing yet" from "the sender is gone without sending", and a send
// never waits; a message whose receiver is gone is dropped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kx::base {

enum class ReceiveState { Empty, Received, Disconnected };

template <class T>
class OneShotSender;
template <class T>
class OneShotReceiver;

namespace detail {
template <class T>
struct OneShotState {
    std::mutex mutex;
    std::condition_variable changed;  // a value arrived or the sender left
    std::optional<T> value;
    bool sender_gone = false;
    bool receiver_gone = false;
};
}  // namespace detail

template <class T>
class OneShotSender {
public:
    explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> s) : state_(std::move(s)) {}
    OneShotSender(OneShotSender&&) noexcept = default;
    // The sender replaced leaves as if it had been dropped.
    OneShotSender& operator=(OneShotSender&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    OneShotSender(const OneShotSender&) = delete;
    ~OneShotSender() { close(); }

    // False when the receiver is gone (the value is then dropped) or a value was sent already.
    bool send(T value) {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        if (state_->receiver_gone || state_->value || state_->sender_gone) return false;
        state_->value.emplace(std::move(value));
        state_->sender_gone = true;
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
    std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
public:
    explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> s) : state_(std::move(s)) {}
    OneShotReceiver(OneShotReceiver&&) noexcept = default;
    // The receiver replaced leaves as if it had been dropped.
    OneShotReceiver& operator=(OneShotReceiver&& other) noexcept {
        if (this != &other) {
            leave();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    OneShotReceiver(const OneShotReceiver&) = delete;
    ~OneShotReceiver() { leave(); }

    // Never waits. Received moves the value into `out`.
    ReceiveState try_receive(std::optional<T>& out) {
        std::lock_guard lock(state_->mutex);
        return take(out);
    }

    // Waits at most `timeout` for the message or the sender's end; Empty when
    // neither came in time.
    template <class Rep, class Period>
    ReceiveState wait_for(std::optional<T>& out, std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait_for(lock, timeout, [&] { return state_->value.has_value() || state_->sender_gone; });
        return take(out);
    }

private:
    void leave() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_gone = true;
        state_->value.reset();
    }
    // With the state's lock held.
    ReceiveState take(std::optional<T>& out) {
        if (state_->value) {
            out = std::move(state_->value);
            state_->value.reset();
            return ReceiveState::Received;
        }
        return state_->sender_gone ? ReceiveState::Disconnected : ReceiveState::Empty;
    }

    std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> one_shot() {
    auto s = std::make_shared<detail::OneShotState<T>>();
    return {OneShotSender<T>(s), OneShotReceiver<T>(s)};
}

}  // namespace kx::base
