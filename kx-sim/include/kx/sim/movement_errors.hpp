// Errors of one kelbo's movement step and of a movement session over all actor
// slots. MovementSessionError is the outermost error of kelbo movement: the
// engine turns it into the text a user or a log finally sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "kx/sim/motion_errors.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::sim {

template <class E>
struct WalkError {
    using rule_error_tag = void;
    struct Commit { E error; };
    struct Ground { E error; };
    std::variant<Commit, Ground> value;
};

template <class E>
std::string to_string(const WalkError<E>& error) {
    using T = WalkError<E>;
    return std::visit(Overloaded{
                          [](const typename T::Commit& e) {
                              return "Walking position acceptance failed: " + to_string(e.error);
                          },
                          [](const typename T::Ground& e) { return "Walking ground query failed: " + to_string(e.error); },
                      },
                      error.value);
}

template <class E>
std::string to_debug_string(const WalkError<E>& error, bool pretty = false) {
    using T = WalkError<E>;
    return std::visit(
        Overloaded{
            [&](const typename T::Commit& e) { return debug::tuple("Commit", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::Ground& e) { return debug::tuple("Ground", to_debug_string(e.error, pretty), pretty); },
        },
        error.value);
}

struct MovementError {
    using rule_error_tag = void;
    struct Walk { WalkError<MovementPreparedError> error; };
    struct UnsupportedEvent { std::uint32_t event; };
    struct UnsupportedDirection { std::uint32_t word; };
    struct FallingContinuation {};
    struct Provider { ProviderPhaseError error; };
    struct UnsupportedMode { std::uint32_t mode; };
    struct FastFallContinuation {};
    struct Service { MovementPreparedError error; };
    struct UnsupportedWord { std::uint16_t offset; std::uint32_t word; };
    std::variant<Walk, UnsupportedEvent, UnsupportedDirection, FallingContinuation, Provider, UnsupportedMode,
                 FastFallContinuation, Service, UnsupportedWord>
        value;
};
std::string to_string(const MovementError& error);
std::string to_debug_string(const MovementError& error, bool pretty = false);

struct CommonControlError {
    using rule_error_tag = void;
    struct UnsupportedMode { std::uint32_t mode; };
    struct Movement { MovementError error; };
    struct VerticalControlUnavailable { std::uint32_t mode; };
    struct Service { MovementPreparedError error; };
    std::variant<UnsupportedMode, Movement, VerticalControlUnavailable, Service> value;
};
std::string to_string(const CommonControlError& error);
std::string to_debug_string(const CommonControlError& error, bool pretty = false);

struct ReconcileError {
    using rule_error_tag = void;
    struct Service { MovementPreparedError error; };
    struct UnsupportedMode { std::uint32_t mode; };
    std::variant<Service, UnsupportedMode> value;
};
std::string to_string(const ReconcileError& error);
std::string to_debug_string(const ReconcileError& error, bool pretty = false);

struct PreparedControlError {
    using rule_error_tag = void;
    struct EventsFull {};
    struct UnsupportedEvent { std::uint32_t event; };
    struct Movement { MovementError error; };
    struct Provider { ProviderPhaseError error; };
    struct Common { CommonControlError error; };
    struct Reconcile { ReconcileError error; };
    struct Physics { DryMotionError<MovementPreparedError> error; };
    struct UnavailableContact { std::uint32_t edge; };
    std::variant<EventsFull, UnsupportedEvent, Movement, Provider, Common, Reconcile, Physics, UnavailableContact>
        value;
};
std::string to_string(const PreparedControlError& error);
std::string to_debug_string(const PreparedControlError& error, bool pretty = false);

struct MovementSessionError {
    using rule_error_tag = void;
    // `name` is a static text naming what is out of range; it is never formatted.
    struct Bounds { std::string_view name; };
    struct TickExhausted {};
    struct UnsupportedEvent { std::uint32_t event; };
    struct Actor { std::size_t slot; PreparedControlError error; };
    std::variant<Bounds, TickExhausted, UnsupportedEvent, Actor> value;

    static MovementSessionError bounds(std::string_view name) { return {Bounds{name}}; }
};
std::string to_string(const MovementSessionError& error);
std::string to_debug_string(const MovementSessionError& error, bool pretty = false);

}  // namespace kx::sim
