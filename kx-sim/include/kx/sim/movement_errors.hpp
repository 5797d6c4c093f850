// Errors of one kelbo's movement step and of a movement session over all actor
// slots. MovementSessionError is the outermost error of kelbo movement: the
// engine turns it into the text a user or a log finally sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "kx/base/display.hpp"
#include "kx/sim/motion_errors.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::sim {

// Failures travel upwards by value: each alternative either names a refusal or wraps the error of
// a step below, so the chain of alternatives tells where the movement stopped. A failed ground
// query during a walk can surface as Ground inside Walk inside Movement inside Actor, which adds
// the slot. Each error type has a to_string for a sentence and a debug_form with a pretty flag.
// Since wrapped errors are stored by value, the types have to stay declared from the innermost to
// the outermost.
template <class E>
struct WalkError {
    struct Commit {
        E error;
    };
    struct Ground {
        E error;
    };
    std::variant<Commit, Ground> value;
};

// The prefix tells which part of the walk failed and the wrapped error supplies the rest. The
// inner to_string is looked up when the template is instantiated, so one has to be reachable
// through E's own namespace.
template <class E>
std::string to_string(const WalkError<E>& error) {
    using T = WalkError<E>;
    // The visitor needs a handler for each alternative; a new one in the variant without a lambda
    // here stops the build.
    return std::visit(
        base::Overloaded{
            [](const typename T::Commit& e) { return "Walking position acceptance failed: " + to_string(e.error); },
            [](const typename T::Ground& e) { return "Walking ground query failed: " + to_string(e.error); },
        },
        error.value);
}

template <class E>
std::string debug_form(const WalkError<E>& error, bool pretty = false) {
    using T = WalkError<E>;
    return std::visit(base::Overloaded{
                          [&](const typename T::Commit& e) {
                              // The pretty flag is handed down so that the wrapped error is laid
                              // out in the same style as its wrapper.
                              return base::debug_tuple("Commit", debug_form(e.error, pretty), pretty);
                          },
                          [&](const typename T::Ground& e) {
                              return base::debug_tuple("Ground", debug_form(e.error, pretty), pretty);
                          },
                      },
                      error.value);
}

struct MovementError {
    struct Walk {
        WalkError<MovementPreparedError> error;
    };
    struct UnsupportedEvent {
        std::uint32_t event;
    };
    struct UnsupportedDirection {
        std::uint32_t word;
    };
    struct FallingContinuation {};
    struct Provider {
        ProviderPhaseError error;
    };
    struct UnsupportedMode {
        std::uint32_t mode;
    };
    struct FastFallContinuation {};
    // Carries the same payload type that Walk wraps, but directly, with no Commit or Ground around
    // it. The separate alternative keeps the two origins apart.
    struct Service {
        MovementPreparedError error;
    };
    struct UnsupportedWord {
        std::uint16_t offset;
        std::uint32_t word;
    };
    std::variant<Walk, UnsupportedEvent, UnsupportedDirection, FallingContinuation, Provider, UnsupportedMode,
                 FastFallContinuation, Service, UnsupportedWord>
        value;
};
std::string to_string(const MovementError& error);
std::string debug_form(const MovementError& error, bool pretty = false);

struct CommonControlError {
    struct UnsupportedMode {
        std::uint32_t mode;
    };
    struct Movement {
        MovementError error;
    };
    struct VerticalControlUnavailable {
        std::uint32_t mode;
    };
    struct Service {
        MovementPreparedError error;
    };
    std::variant<UnsupportedMode, Movement, VerticalControlUnavailable, Service> value;
};
std::string to_string(const CommonControlError& error);
std::string debug_form(const CommonControlError& error, bool pretty = false);

struct ReconcileError {
    struct Service {
        MovementPreparedError error;
    };
    struct UnsupportedMode {
        std::uint32_t mode;
    };
    std::variant<Service, UnsupportedMode> value;
};
std::string to_string(const ReconcileError& error);
std::string debug_form(const ReconcileError& error, bool pretty = false);

// A MovementError can arrive here directly as Movement or one level deeper, as
// CommonControlError::Movement inside Common. Code that looks for a particular movement failure
// has to test both paths.
struct PreparedControlError {
    struct EventsFull {};
    struct UnsupportedEvent {
        std::uint32_t event;
    };
    struct Movement {
        MovementError error;
    };
    struct Provider {
        ProviderPhaseError error;
    };
    struct Common {
        CommonControlError error;
    };
    struct Reconcile {
        ReconcileError error;
    };
    struct Physics {
        DryMotionError<MovementPreparedError> error;
    };
    struct UnavailableContact {
        std::uint32_t edge;
    };
    // EventsFull stands first, so a default-constructed value reads as that error and not as "no
    // error". Success has to be expressed outside this type, as std::expected does.
    std::variant<EventsFull, UnsupportedEvent, Movement, Provider, Common, Reconcile, Physics, UnavailableContact>
        value;
};
std::string to_string(const PreparedControlError& error);
std::string debug_form(const PreparedControlError& error, bool pretty = false);

struct MovementSessionError {
    // `name` names what is out of range. It is owned: some labels are built
    // while the failing step runs and would not outlive it.
    struct Bounds {
        std::string name;
    };
    struct TickExhausted {};
    struct UnsupportedEvent {
        std::uint32_t event;
    };
    // PreparedControlError has no slot field of its own, so the failing record's slot is attached
    // at this level.
    struct Actor {
        std::size_t slot;
        PreparedControlError error;
    };
    std::variant<Bounds, TickExhausted, UnsupportedEvent, Actor> value;

    // The label is copied into the error, so the view has to stay valid only during the call.
    static MovementSessionError bounds(std::string_view name) { return {Bounds{std::string(name)}}; }
};
std::string to_string(const MovementSessionError& error);
std::string debug_form(const MovementSessionError& error, bool pretty = false);

}  // namespace kx::sim

// These specializations stand outside kx::sim because a variable template can be specialized only
// from a namespace that encloses its own. This partial one covers WalkError for every E.
template <class E>
inline constexpr bool kx::base::enable_display<kx::sim::WalkError<E>> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::MovementError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::CommonControlError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::ReconcileError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::PreparedControlError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::MovementSessionError> = true;
