// A channel for exactly one message: one sender, one receiver. The receiver
// tells "nothing yet" from "the sender is gone without sending", and a send
// never waits; a message whose receiver is gone is dropped.
#pragma once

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
    OneShotSender& operator=(OneShotSender&&) noexcept = default;
    OneShotSender(const OneShotSender&) = delete;
    ~OneShotSender() { close(); }

    // False when the receiver is gone (the value is then dropped) or a value was sent already.
    bool send(T value) {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        if (state_->receiver_gone || state_->value || state_->sender_gone) return false;
        state_->value.emplace(std::move(value));
        state_->sender_gone = true;
        return true;
    }

private:
    void close() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->sender_gone = true;
    }
    std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
public:
    explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> s) : state_(std::move(s)) {}
    OneShotReceiver(OneShotReceiver&&) noexcept = default;
    OneShotReceiver& operator=(OneShotReceiver&&) noexcept = default;
    OneShotReceiver(const OneShotReceiver&) = delete;
    ~OneShotReceiver() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_gone = true;
        state_->value.reset();
    }

    // Never waits. Received moves the value into `out`.
    ReceiveState try_receive(std::optional<T>& out) {
        std::lock_guard lock(state_->mutex);
        if (state_->value) {
            out = std::move(state_->value);
            state_->value.reset();
            return ReceiveState::Received;
        }
        return state_->sender_gone ? ReceiveState::Disconnected : ReceiveState::Empty;
    }

private:
    std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> one_shot() {
    auto s = std::make_shared<detail::OneShotState<T>>();
    return {OneShotSender<T>(s), OneShotReceiver<T>(s)};
}

}  // namespace kx::base
