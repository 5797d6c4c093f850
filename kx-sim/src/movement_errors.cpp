// Texts of the movement-step and movement-session errors.
#include "kx/sim/movement_errors.hpp"

#include <fmt/format.h>

namespace kx::sim {

using debug::Field;
using debug::value;

std::string to_string(const MovementError& error) {
    using E = MovementError;
    return std::visit(
        Overloaded{
            [](const E::Walk& e) { return to_string(e.error); },
            [](const E::UnsupportedEvent& e) { return fmt::format("unsupported movement event {:#x}", e.event); },
            [](const E::UnsupportedDirection& e) { return fmt::format("unsupported facing word {:#x}", e.word); },
            [](const E::FallingContinuation&) {
                return std::string("walking fall requires the complete 422160 continuation");
            },
            [](const E::Provider& e) { return to_string(e.error); },
            [](const E::UnsupportedMode& e) { return fmt::format("unsupported movement mode {:#x}", e.mode); },
            [](const E::FastFallContinuation&) { return std::string("fast fall requires the recovered 7d continuation"); },
            [](const E::Service& e) { return to_string(e.error); },
            [](const E::UnsupportedWord& e) {
                return fmt::format("unsupported movement word +{:#x}: {:#x}", e.offset, e.word);
            },
        },
        error.value);
}

std::string to_debug_string(const MovementError& error, bool pretty) {
    using E = MovementError;
    return std::visit(
        Overloaded{
            [&](const E::Walk& e) { return debug::tuple("Walk", to_debug_string(e.error, pretty), pretty); },
            [&](const E::UnsupportedEvent& e) {
                return debug::fields("UnsupportedEvent", {Field{"event", value(e.event)}}, pretty);
            },
            [&](const E::UnsupportedDirection& e) {
                return debug::fields("UnsupportedDirection", {Field{"word", value(e.word)}}, pretty);
            },
            [](const E::FallingContinuation&) { return debug::unit("FallingContinuation"); },
            [&](const E::Provider& e) { return debug::tuple("Provider", to_debug_string(e.error, pretty), pretty); },
            [&](const E::UnsupportedMode& e) {
                return debug::fields("UnsupportedMode", {Field{"mode", value(e.mode)}}, pretty);
            },
            [](const E::FastFallContinuation&) { return debug::unit("FastFallContinuation"); },
            [&](const E::Service& e) { return debug::tuple("Service", to_debug_string(e.error, pretty), pretty); },
            [&](const E::UnsupportedWord& e) {
                return debug::fields("UnsupportedWord", {Field{"offset", value(e.offset)}, Field{"word", value(e.word)}},
                                     pretty);
            },
        },
        error.value);
}

std::string to_string(const CommonControlError& error) {
    using E = CommonControlError;
    return std::visit(Overloaded{
                          [](const E::UnsupportedMode& e) {
                              return fmt::format("unsupported common-control mode {:#x}", e.mode);
                          },
                          [](const E::Movement& e) { return to_string(e.error); },
                          [](const E::VerticalControlUnavailable& e) {
                              return fmt::format("common-control vertical mode {:#x} requires original424460", e.mode);
                          },
                          [](const E::Service& e) { return "common-control entry service: " + to_string(e.error); },
                      },
                      error.value);
}

std::string to_debug_string(const CommonControlError& error, bool pretty) {
    using E = CommonControlError;
    return std::visit(
        Overloaded{
            [&](const E::UnsupportedMode& e) {
                return debug::fields("UnsupportedMode", {Field{"mode", value(e.mode)}}, pretty);
            },
            [&](const E::Movement& e) { return debug::tuple("Movement", to_debug_string(e.error, pretty), pretty); },
            [&](const E::VerticalControlUnavailable& e) {
                return debug::fields("VerticalControlUnavailable", {Field{"mode", value(e.mode)}}, pretty);
            },
            [&](const E::Service& e) { return debug::tuple("Service", to_debug_string(e.error, pretty), pretty); },
        },
        error.value);
}

std::string to_string(const ReconcileError& error) {
    using E = ReconcileError;
    return std::visit(Overloaded{
                          [](const E::Service& e) { return "control reconciliation service: " + to_string(e.error); },
                          [](const E::UnsupportedMode& e) {
                              return fmt::format("unsupported control reconciliation mode {:#x}", e.mode);
                          },
                      },
                      error.value);
}

std::string to_debug_string(const ReconcileError& error, bool pretty) {
    using E = ReconcileError;
    return std::visit(
        Overloaded{
            [&](const E::Service& e) { return debug::tuple("Service", to_debug_string(e.error, pretty), pretty); },
            [&](const E::UnsupportedMode& e) {
                return debug::fields("UnsupportedMode", {Field{"mode", value(e.mode)}}, pretty);
            },
        },
        error.value);
}

std::string to_string(const PreparedControlError& error) {
    using E = PreparedControlError;
    return std::visit(
        Overloaded{
            [](const E::EventsFull&) { return std::string("prepared control input capacity exceeded"); },
            [](const E::UnsupportedEvent& e) { return fmt::format("unavailable prepared control input {:#x}", e.event); },
            [](const E::Movement& e) { return to_string(e.error); },
            [](const E::Provider& e) { return to_string(e.error); },
            [](const E::Common& e) { return to_string(e.error); },
            [](const E::Reconcile& e) { return to_string(e.error); },
            [](const E::Physics& e) { return to_string(e.error); },
            [](const E::UnavailableContact& e) { return fmt::format("unavailable prepared contact edge {:#x}", e.edge); },
        },
        error.value);
}

std::string to_debug_string(const PreparedControlError& error, bool pretty) {
    using E = PreparedControlError;
    return std::visit(
        Overloaded{
            [](const E::EventsFull&) { return debug::unit("EventsFull"); },
            [&](const E::UnsupportedEvent& e) {
                return debug::fields("UnsupportedEvent", {Field{"event", value(e.event)}}, pretty);
            },
            [&](const E::Movement& e) { return debug::tuple("Movement", to_debug_string(e.error, pretty), pretty); },
            [&](const E::Provider& e) { return debug::tuple("Provider", to_debug_string(e.error, pretty), pretty); },
            [&](const E::Common& e) { return debug::tuple("Common", to_debug_string(e.error, pretty), pretty); },
            [&](const E::Reconcile& e) { return debug::tuple("Reconcile", to_debug_string(e.error, pretty), pretty); },
            [&](const E::Physics& e) { return debug::tuple("Physics", to_debug_string(e.error, pretty), pretty); },
            [&](const E::UnavailableContact& e) {
                return debug::fields("UnavailableContact", {Field{"edge", value(e.edge)}}, pretty);
            },
        },
        error.value);
}

std::string to_string(const MovementSessionError& error) {
    using E = MovementSessionError;
    return std::visit(
        Overloaded{
            [](const E::Bounds& e) { return fmt::format("movement session: invalid {}", e.name); },
            [](const E::TickExhausted&) { return std::string("movement session tick exhausted"); },
            [](const E::UnsupportedEvent& e) { return fmt::format("unavailable movement input {:#x}", e.event); },
            [](const E::Actor& e) { return fmt::format("movement actor slot {}: {}", e.slot, to_string(e.error)); },
        },
        error.value);
}

std::string to_debug_string(const MovementSessionError& error, bool pretty) {
    using E = MovementSessionError;
    return std::visit(
        Overloaded{
            [&](const E::Bounds& e) { return debug::fields("Bounds", {Field{"name", debug::quoted(e.name)}}, pretty); },
            [](const E::TickExhausted&) { return debug::unit("TickExhausted"); },
            [&](const E::UnsupportedEvent& e) {
                return debug::fields("UnsupportedEvent", {Field{"event", value(e.event)}}, pretty);
            },
            [&](const E::Actor& e) {
                return debug::fields("Actor",
                                     {Field{"slot", value(e.slot)}, Field{"error", to_debug_string(e.error, pretty)}},
                                     pretty);
            },
        },
        error.value);
}

}  // namespace kx::sim
