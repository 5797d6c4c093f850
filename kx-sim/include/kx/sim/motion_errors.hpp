// Errors of dry motion and contacts. They are generic over the error type E
// of the host service the rule calls: kelbo movement uses
// MovementPreparedError, scene previews their own service error; the words
// stay the same apart from the nested text. E must offer to_string(E) and
// to_debug_string(E, bool) through argument-dependent lookup.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "kx/sim/debug_form.hpp"
#include "kx/sim/fixed_point.hpp"

namespace kx::sim {

template <class E>
struct MotionSweepError {
    using rule_error_tag = void;
    struct CoordinateOverflow {};
    struct RemainingOutOfRange { std::uint32_t remaining; };
    struct SignedMagnitudeOverflow {};
    struct Contact { E error; };
    struct DisplacementExceeded { std::int32_t x; std::int32_t y; std::uint32_t maximum_pixels; };
    std::variant<CoordinateOverflow, RemainingOutOfRange, SignedMagnitudeOverflow, Contact, DisplacementExceeded> value;
};

struct BaseResponseError {
    using rule_error_tag = void;
    // The one variant, UnsupportedResponseWord.
    std::uint32_t word;
};
std::string to_string(const BaseResponseError& error);
std::string to_debug_string(const BaseResponseError& error, bool pretty = false);

template <class E>
struct BodyContactError {
    using rule_error_tag = void;
    struct Position { E error; };
    struct Base { BaseResponseError error; };
    std::variant<Position, Base> value;
};

template <class E>
struct KelboEntryError {
    using rule_error_tag = void;
    struct UnsupportedTailWord { std::uint16_t offset; std::uint32_t word; };
    struct UnsupportedEdge { std::uint32_t old_mode; std::uint32_t new_mode; };
    struct Service { E error; };
    std::variant<UnsupportedTailWord, UnsupportedEdge, Service> value;
};

template <class E>
struct LandingError {
    using rule_error_tag = void;
    struct Position { E error; };
    struct UnsupportedMode { std::uint32_t mode; };
    struct UnsupportedWord2a0 { std::uint32_t word; };
    struct Entry { KelboEntryError<E> error; };
    struct UnsupportedEdge { std::uint32_t edge; };
    std::variant<Position, UnsupportedMode, UnsupportedWord2a0, Entry, UnsupportedEdge> value;
};

template <class E>
struct KelboContactError {
    using rule_error_tag = void;
    struct Landing { LandingError<E> error; };
    struct Base { BaseResponseError error; };
    std::variant<Landing, Base> value;
};

template <class E>
struct MovementContactError {
    using rule_error_tag = void;
    struct Entry { E error; };
    struct UnsupportedEdge { std::uint32_t edge; };
    struct Contacted { E error; };
    struct UnsupportedMode { std::uint32_t mode; };
    struct Position { E error; };
    struct Voice { E error; };
    struct Base { BodyContactError<E> error; };
    std::variant<Entry, UnsupportedEdge, Contacted, UnsupportedMode, Position, Voice, Base> value;
};

template <class E>
struct DryMotionError {
    using rule_error_tag = void;
    struct UnsupportedWord { std::uint16_t offset; std::uint32_t word; };
    struct UnsupportedWaterProfile { std::uint32_t mask; std::int32_t position_y; std::int32_t waterline; };
    struct MissingContactEdge {};
    struct Service { E error; };
    struct Sweep { MotionSweepError<E> error; };
    struct Contact { KelboContactError<E> error; };
    struct MovementContact { MovementContactError<E> error; };
    struct Angular { FixedDivisionError error; };
    std::variant<UnsupportedWord, UnsupportedWaterProfile, MissingContactEdge, Service, Sweep, Contact,
                 MovementContact, Angular>
        value;
};

// ---- message forms ----

template <class E>
std::string to_string(const MotionSweepError<E>& error) {
    using T = MotionSweepError<E>;
    return std::visit(
        Overloaded{
            [](const typename T::CoordinateOverflow&) { return std::string("Motion position overflows its signed word"); },
            [](const typename T::RemainingOutOfRange& e) {
                return fmt::format("Motion remaining fraction {} exceeds 65536", e.remaining);
            },
            [](const typename T::SignedMagnitudeOverflow&) {
                return std::string("Motion displacement has no positive signed magnitude");
            },
            [](const typename T::Contact& e) { return "Motion contact query failed: " + to_string(e.error); },
            [](const typename T::DisplacementExceeded& e) {
                return fmt::format("Motion displacement ({}, {}) exceeds {} pixels", e.x, e.y, e.maximum_pixels);
            },
        },
        error.value);
}

template <class E>
std::string to_string(const BodyContactError<E>& error) {
    using T = BodyContactError<E>;
    return std::visit(Overloaded{
                          [](const typename T::Position& e) { return "body position service: " + to_string(e.error); },
                          [](const typename T::Base& e) { return to_string(e.error); },
                      },
                      error.value);
}

template <class E>
std::string to_string(const KelboEntryError<E>& error) {
    using T = KelboEntryError<E>;
    return std::visit(Overloaded{
                          [](const typename T::UnsupportedTailWord& e) {
                              return fmt::format("unsupported kelbo entry tail +{:#x}: {:#x}", e.offset, e.word);
                          },
                          [](const typename T::UnsupportedEdge& e) {
                              return fmt::format("unsupported kelbo entry {:#x} -> {:#x}", e.old_mode, e.new_mode);
                          },
                          [](const typename T::Service& e) { return "kelbo entry service: " + to_string(e.error); },
                      },
                      error.value);
}

template <class E>
std::string to_string(const LandingError<E>& error) {
    using T = LandingError<E>;
    return std::visit(
        Overloaded{
            [](const typename T::Position& e) { return "landing position service: " + to_string(e.error); },
            [](const typename T::UnsupportedMode& e) { return fmt::format("unsupported landing mode {:#x}", e.mode); },
            [](const typename T::UnsupportedWord2a0& e) {
                return fmt::format("unsupported landing word +0x2a0: {:#x}", e.word);
            },
            [](const typename T::Entry& e) { return "landing state entry: " + to_string(e.error); },
            [](const typename T::UnsupportedEdge& e) { return fmt::format("unsupported landing edge {:#x}", e.edge); },
        },
        error.value);
}

template <class E>
std::string to_string(const KelboContactError<E>& error) {
    using T = KelboContactError<E>;
    return std::visit(Overloaded{
                          [](const typename T::Landing& e) { return "kelbo contact landing: " + to_string(e.error); },
                          [](const typename T::Base& e) { return "kelbo contact base response: " + to_string(e.error); },
                      },
                      error.value);
}

template <class E>
std::string to_string(const MovementContactError<E>& error) {
    using T = MovementContactError<E>;
    return std::visit(
        Overloaded{
            [](const typename T::Entry& e) { return "movement-contact full entry: " + to_string(e.error); },
            [](const typename T::UnsupportedEdge& e) {
                return fmt::format("unsupported movement-contact edge {:#x}", e.edge);
            },
            [](const typename T::Contacted& e) { return "movement-contact contacted handler: " + to_string(e.error); },
            [](const typename T::UnsupportedMode& e) {
                return fmt::format("unsupported movement-contact mode {:#x}", e.mode);
            },
            [](const typename T::Position& e) { return "movement-contact position: " + to_string(e.error); },
            [](const typename T::Voice& e) { return "movement-contact ceiling voice: " + to_string(e.error); },
            [](const typename T::Base& e) { return to_string(e.error); },
        },
        error.value);
}

template <class E>
std::string to_string(const DryMotionError<E>& error) {
    using T = DryMotionError<E>;
    return std::visit(
        Overloaded{
            [](const typename T::UnsupportedWord& e) {
                return fmt::format("unsupported dry motion word +{:#x}: {:#x}", e.offset, e.word);
            },
            [](const typename T::UnsupportedWaterProfile& e) {
                return fmt::format("unsupported wet motion profile: mask {:#x}, Y {}, line {}", e.mask, e.position_y,
                                   e.waterline);
            },
            [](const typename T::MissingContactEdge&) { return std::string("motion contact has no edge word"); },
            [](const typename T::Service& e) { return "dry motion service: " + to_string(e.error); },
            [](const typename T::Sweep& e) { return "dry motion sweep: " + to_string(e.error); },
            [](const typename T::Contact& e) { return "dry motion contact: " + to_string(e.error); },
            [](const typename T::MovementContact& e) { return "movement contact: " + to_string(e.error); },
            [](const typename T::Angular& e) { return "dry motion angular words: " + to_string(e.error); },
        },
        error.value);
}

// ---- diagnostic forms ----

template <class E>
std::string to_debug_string(const MotionSweepError<E>& error, bool pretty = false) {
    using T = MotionSweepError<E>;
    using debug::Field;
    using debug::value;
    return std::visit(
        Overloaded{
            [](const typename T::CoordinateOverflow&) { return debug::unit("CoordinateOverflow"); },
            [&](const typename T::RemainingOutOfRange& e) {
                return debug::fields("RemainingOutOfRange", {Field{"remaining", value(e.remaining)}}, pretty);
            },
            [](const typename T::SignedMagnitudeOverflow&) { return debug::unit("SignedMagnitudeOverflow"); },
            [&](const typename T::Contact& e) { return debug::tuple("Contact", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::DisplacementExceeded& e) {
                return debug::fields("DisplacementExceeded",
                                     {Field{"x", value(e.x)}, Field{"y", value(e.y)},
                                      Field{"maximum_pixels", value(e.maximum_pixels)}},
                                     pretty);
            },
        },
        error.value);
}

template <class E>
std::string to_debug_string(const BodyContactError<E>& error, bool pretty = false) {
    using T = BodyContactError<E>;
    return std::visit(
        Overloaded{
            [&](const typename T::Position& e) { return debug::tuple("Position", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::Base& e) { return debug::tuple("Base", to_debug_string(e.error, pretty), pretty); },
        },
        error.value);
}

template <class E>
std::string to_debug_string(const KelboEntryError<E>& error, bool pretty = false) {
    using T = KelboEntryError<E>;
    using debug::Field;
    using debug::value;
    return std::visit(
        Overloaded{
            [&](const typename T::UnsupportedTailWord& e) {
                return debug::fields("UnsupportedTailWord", {Field{"offset", value(e.offset)}, Field{"word", value(e.word)}},
                                     pretty);
            },
            [&](const typename T::UnsupportedEdge& e) {
                return debug::fields("UnsupportedEdge",
                                     {Field{"old_mode", value(e.old_mode)}, Field{"new_mode", value(e.new_mode)}}, pretty);
            },
            [&](const typename T::Service& e) { return debug::tuple("Service", to_debug_string(e.error, pretty), pretty); },
        },
        error.value);
}

template <class E>
std::string to_debug_string(const LandingError<E>& error, bool pretty = false) {
    using T = LandingError<E>;
    using debug::Field;
    using debug::value;
    return std::visit(
        Overloaded{
            [&](const typename T::Position& e) { return debug::tuple("Position", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::UnsupportedMode& e) {
                return debug::fields("UnsupportedMode", {Field{"mode", value(e.mode)}}, pretty);
            },
            [&](const typename T::UnsupportedWord2a0& e) {
                return debug::fields("UnsupportedWord2a0", {Field{"word", value(e.word)}}, pretty);
            },
            [&](const typename T::Entry& e) { return debug::tuple("Entry", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::UnsupportedEdge& e) {
                return debug::fields("UnsupportedEdge", {Field{"edge", value(e.edge)}}, pretty);
            },
        },
        error.value);
}

template <class E>
std::string to_debug_string(const KelboContactError<E>& error, bool pretty = false) {
    using T = KelboContactError<E>;
    return std::visit(
        Overloaded{
            [&](const typename T::Landing& e) { return debug::tuple("Landing", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::Base& e) { return debug::tuple("Base", to_debug_string(e.error, pretty), pretty); },
        },
        error.value);
}

template <class E>
std::string to_debug_string(const MovementContactError<E>& error, bool pretty = false) {
    using T = MovementContactError<E>;
    using debug::Field;
    using debug::value;
    return std::visit(
        Overloaded{
            [&](const typename T::Entry& e) { return debug::tuple("Entry", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::UnsupportedEdge& e) {
                return debug::fields("UnsupportedEdge", {Field{"edge", value(e.edge)}}, pretty);
            },
            [&](const typename T::Contacted& e) {
                return debug::tuple("Contacted", to_debug_string(e.error, pretty), pretty);
            },
            [&](const typename T::UnsupportedMode& e) {
                return debug::fields("UnsupportedMode", {Field{"mode", value(e.mode)}}, pretty);
            },
            [&](const typename T::Position& e) { return debug::tuple("Position", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::Voice& e) { return debug::tuple("Voice", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::Base& e) { return debug::tuple("Base", to_debug_string(e.error, pretty), pretty); },
        },
        error.value);
}

template <class E>
std::string to_debug_string(const DryMotionError<E>& error, bool pretty = false) {
    using T = DryMotionError<E>;
    using debug::Field;
    using debug::value;
    return std::visit(
        Overloaded{
            [&](const typename T::UnsupportedWord& e) {
                return debug::fields("UnsupportedWord", {Field{"offset", value(e.offset)}, Field{"word", value(e.word)}},
                                     pretty);
            },
            [&](const typename T::UnsupportedWaterProfile& e) {
                return debug::fields("UnsupportedWaterProfile",
                                     {Field{"mask", value(e.mask)}, Field{"position_y", value(e.position_y)},
                                      Field{"waterline", value(e.waterline)}},
                                     pretty);
            },
            [](const typename T::MissingContactEdge&) { return debug::unit("MissingContactEdge"); },
            [&](const typename T::Service& e) { return debug::tuple("Service", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::Sweep& e) { return debug::tuple("Sweep", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::Contact& e) { return debug::tuple("Contact", to_debug_string(e.error, pretty), pretty); },
            [&](const typename T::MovementContact& e) {
                return debug::tuple("MovementContact", to_debug_string(e.error, pretty), pretty);
            },
            [&](const typename T::Angular& e) { return debug::tuple("Angular", to_debug_string(e.error, pretty), pretty); },
        },
        error.value);
}

}  // namespace kx::sim
