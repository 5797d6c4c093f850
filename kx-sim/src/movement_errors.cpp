// Texts of the movement-step and movement-session errors.
#include "kx/sim/movement_errors.hpp"

#include <fmt/format.h>

namespace kx::sim {

using base::DebugField;

// Turns the movement, common-control, reconciliation, prepared-control and session errors into
// text. An error type has two functions here: to_string gives a short message for a reader, while
// debug_form gives the variant name with its fields and passes pretty on to inner errors. Both
// dispatch on the variant held in value and recurse through an alternative's error member, so a
// failure wrapped in several layers is rendered from the outside in. Nothing is stored between
// calls.
std::string to_string(const MovementError& error) {
    using E = MovementError;
    // The overload set has no catch-all lambda, so std::visit fails to compile when an alternative
    // has no handler. Adding an alternative means adding a lambda here and in debug_form.
    return std::visit(
        base::Overloaded{
            [](const E::Walk& e) { return to_string(e.error); },
            [](const E::UnsupportedEvent& e) { return fmt::format("unsupported movement event {:#x}", e.event); },
            [](const E::UnsupportedDirection& e) { return fmt::format("unsupported facing word {:#x}", e.word); },
            [](const E::FallingContinuation&) {
                // std::visit needs the same return type from all handlers, so fixed texts are
                // wrapped in std::string; a bare literal would come back as a char pointer and
                // break the build.
                return std::string("walking fall requires the complete 422160 continuation");
            },
            [](const E::Provider& e) { return to_string(e.error); },
            [](const E::UnsupportedMode& e) { return fmt::format("unsupported movement mode {:#x}", e.mode); },
            [](const E::FastFallContinuation&) {
                return std::string("fast fall requires the recovered 7d continuation");
            },
            [](const E::Service& e) { return to_string(e.error); },
            [](const E::UnsupportedWord& e) {
                // The offset comes first, then the value, both in hex: offset 0x22c holding 5
                // reads as unsupported movement word +0x22c: 0x5.
                return fmt::format("unsupported movement word +{:#x}: {:#x}", e.offset, e.word);
            },
        },
        error.value);
}

// Follows to_string case by case but keeps the layers visible: where to_string passes a Walk,
// Provider or Service text through unchanged, this wraps it in a tuple named after the
// alternative.
std::string debug_form(const MovementError& error, bool pretty) {
    using E = MovementError;
    return std::visit(
        base::Overloaded{
            [&](const E::Walk& e) { return base::debug_tuple("Walk", debug_form(e.error, pretty), pretty); },
            [&](const E::UnsupportedEvent& e) {
                return base::debug_record("UnsupportedEvent", {DebugField{"event", base::debug_value(e.event)}},
                                          pretty);
            },
            [&](const E::UnsupportedDirection& e) {
                return base::debug_record("UnsupportedDirection", {DebugField{"word", base::debug_value(e.word)}},
                                          pretty);
            },
            [](const E::FallingContinuation&) { return base::debug_unit("FallingContinuation"); },
            [&](const E::Provider& e) { return base::debug_tuple("Provider", debug_form(e.error, pretty), pretty); },
            [&](const E::UnsupportedMode& e) {
                return base::debug_record("UnsupportedMode", {DebugField{"mode", base::debug_value(e.mode)}}, pretty);
            },
            [](const E::FastFallContinuation&) { return base::debug_unit("FastFallContinuation"); },
            [&](const E::Service& e) { return base::debug_tuple("Service", debug_form(e.error, pretty), pretty); },
            [&](const E::UnsupportedWord& e) {
                return base::debug_record(
                    "UnsupportedWord",
                    {DebugField{"offset", base::debug_value(e.offset)}, DebugField{"word", base::debug_value(e.word)}},
                    pretty);
            },
        },
        error.value);
}

// A Movement error keeps its own text, while a Service error gets a prefix that tells it apart
// from the Service case of MovementError, which adds none.
std::string to_string(const CommonControlError& error) {
    using E = CommonControlError;
    return std::visit(
        base::Overloaded{
            [](const E::UnsupportedMode& e) { return fmt::format("unsupported common-control mode {:#x}", e.mode); },
            [](const E::Movement& e) { return to_string(e.error); },
            [](const E::VerticalControlUnavailable& e) {
                return fmt::format("common-control vertical mode {:#x} requires original424460", e.mode);
            },
            [](const E::Service& e) { return "common-control entry service: " + to_string(e.error); },
        },
        error.value);
}

// The inner error is formatted by its own debug_form first and the finished text becomes the
// tuple's content, so pretty has to go to the inner and the outer call alike.
std::string debug_form(const CommonControlError& error, bool pretty) {
    using E = CommonControlError;
    return std::visit(
        base::Overloaded{
            [&](const E::UnsupportedMode& e) {
                return base::debug_record("UnsupportedMode", {DebugField{"mode", base::debug_value(e.mode)}}, pretty);
            },
            [&](const E::Movement& e) { return base::debug_tuple("Movement", debug_form(e.error, pretty), pretty); },
            [&](const E::VerticalControlUnavailable& e) {
                return base::debug_record("VerticalControlUnavailable", {DebugField{"mode", base::debug_value(e.mode)}},
                                          pretty);
            },
            [&](const E::Service& e) { return base::debug_tuple("Service", debug_form(e.error, pretty), pretty); },
        },
        error.value);
}

// PreparedControlError forwards this text as it is, so the words control reconciliation in both
// messages are what identifies the stage there.
std::string to_string(const ReconcileError& error) {
    using E = ReconcileError;
    return std::visit(base::Overloaded{
                          [](const E::Service& e) { return "control reconciliation service: " + to_string(e.error); },
                          [](const E::UnsupportedMode& e) {
                              return fmt::format("unsupported control reconciliation mode {:#x}", e.mode);
                          },
                      },
                      error.value);
}

std::string debug_form(const ReconcileError& error, bool pretty) {
    using E = ReconcileError;
    return std::visit(
        base::Overloaded{
            [&](const E::Service& e) { return base::debug_tuple("Service", debug_form(e.error, pretty), pretty); },
            [&](const E::UnsupportedMode& e) {
                // Movement and common-control errors use the same record name for their mode case;
                // only an enclosing tuple, such as Reconcile, shows which one it was.
                return base::debug_record("UnsupportedMode", {DebugField{"mode", base::debug_value(e.mode)}}, pretty);
            },
        },
        error.value);
}

// Five alternatives hold a whole lower-level error and forward its text without a prefix, so the
// message alone may not show which layer wrapped it; debug_form does.
std::string to_string(const PreparedControlError& error) {
    using E = PreparedControlError;
    return std::visit(base::Overloaded{
                          [](const E::EventsFull&) { return std::string("prepared control input capacity exceeded"); },
                          [](const E::UnsupportedEvent& e) {
                              return fmt::format("unavailable prepared control input {:#x}", e.event);
                          },
                          [](const E::Movement& e) { return to_string(e.error); },
                          [](const E::Provider& e) { return to_string(e.error); },
                          [](const E::Common& e) { return to_string(e.error); },
                          [](const E::Reconcile& e) { return to_string(e.error); },
                          [](const E::Physics& e) { return to_string(e.error); },
                          [](const E::UnavailableContact& e) {
                              return fmt::format("unavailable prepared contact edge {:#x}", e.edge);
                          },
                      },
                      error.value);
}

std::string debug_form(const PreparedControlError& error, bool pretty) {
    using E = PreparedControlError;
    return std::visit(
        base::Overloaded{
            [](const E::EventsFull&) { return base::debug_unit("EventsFull"); },
            [&](const E::UnsupportedEvent& e) {
                return base::debug_record("UnsupportedEvent", {DebugField{"event", base::debug_value(e.event)}},
                                          pretty);
            },
            [&](const E::Movement& e) { return base::debug_tuple("Movement", debug_form(e.error, pretty), pretty); },
            [&](const E::Provider& e) { return base::debug_tuple("Provider", debug_form(e.error, pretty), pretty); },
            [&](const E::Common& e) { return base::debug_tuple("Common", debug_form(e.error, pretty), pretty); },
            [&](const E::Reconcile& e) { return base::debug_tuple("Reconcile", debug_form(e.error, pretty), pretty); },
            [&](const E::Physics& e) { return base::debug_tuple("Physics", debug_form(e.error, pretty), pretty); },
            [&](const E::UnavailableContact& e) {
                return base::debug_record("UnavailableContact", {DebugField{"edge", base::debug_value(e.edge)}},
                                          pretty);
            },
        },
        error.value);
}

// An Actor error puts the slot in front of the inner text. A queue failure from
// enqueue_command_pose for slot 3 reads as movement actor slot 3: followed by the
// MovementPreparedError text, since the Movement and Service layers between them add nothing.
std::string to_string(const MovementSessionError& error) {
    using E = MovementSessionError;
    return std::visit(
        base::Overloaded{
            [](const E::Bounds& e) { return fmt::format("movement session: invalid {}", e.name); },
            [](const E::TickExhausted&) { return std::string("movement session tick exhausted"); },
            [](const E::UnsupportedEvent& e) { return fmt::format("unavailable movement input {:#x}", e.event); },
            [](const E::Actor& e) { return fmt::format("movement actor slot {}: {}", e.slot, to_string(e.error)); },
        },
        error.value);
}

std::string debug_form(const MovementSessionError& error, bool pretty) {
    using E = MovementSessionError;
    return std::visit(
        base::Overloaded{
            [&](const E::Bounds& e) {
                // The name is text, so it goes through debug_quoted; the numeric fields use
                // debug_value.
                return base::debug_record("Bounds", {DebugField{"name", base::debug_quoted(e.name)}}, pretty);
            },
            [](const E::TickExhausted&) { return base::debug_unit("TickExhausted"); },
            [&](const E::UnsupportedEvent& e) {
                return base::debug_record("UnsupportedEvent", {DebugField{"event", base::debug_value(e.event)}},
                                          pretty);
            },
            [&](const E::Actor& e) {
                // The error field takes the finished debug text of the inner error, not a quoted
                // string, so its structure stays nested inside the Actor record.
                return base::debug_record(
                    "Actor",
                    {DebugField{"slot", base::debug_value(e.slot)}, DebugField{"error", debug_form(e.error, pretty)}},
                    pretty);
            },
        },
        error.value);
}

}  // namespace kx::sim
