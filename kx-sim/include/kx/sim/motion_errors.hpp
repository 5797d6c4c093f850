// Errors of dry motion and contacts. They are generic over the error type E
// of the host service the rule calls: kelbo movement uses
// MovementPreparedError, scene previews their own service error; the words
// stay the same apart from the nested text. E must offer to_string(E) and
// debug_form(E, bool) through argument-dependent lookup.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "kx/base/debug_form.hpp"
#include "kx/base/display.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/sim/fixed_point.hpp"

namespace kx::sim {

// Carries the failures of dry motion, its sweep and its contacts as nested tagged values and turns
// them into text. Apart from the plain BaseResponseError, each type wraps a variant of small
// structs that hold refused values, a lower error or nothing. A failure moves outward by being
// wrapped once per level, with DryMotionError outermost. The to_string and debug_form overloads
// walk back down the same nesting until they reach plain values or the host's E. Nothing here
// detects a failure or keeps state between calls.
template <class E>
struct MotionSweepError {
    // As the first alternative, this is also what a default-constructed MotionSweepError holds, so
    // a default value reads as a real failure, not as "no error".
    struct CoordinateOverflow {};
    // The message puts the bound at 65536, which is one whole in 16.16. By that wording 65536
    // itself is still in range and 65537 is the first value to report.
    struct RemainingOutOfRange {
        std::uint32_t remaining;
    };
    // A signed 32-bit word has one value without a positive counterpart: -2147483648 would need
    // 2147483648, one more than the word can hold.
    struct SignedMagnitudeOverflow {};
    // The struct around E records which step failed; a bare E could not tell a failed contact
    // query from any other host failure.
    struct Contact {
        E error;
    };
    // Keeps the sign of both components beside the limit they broke. The texts show all three as
    // stored, with no shift out of 16.16, so a component stored as 65536 prints as 65536 and not
    // as 1.
    struct DisplacementExceeded {
        std::int32_t x;
        std::int32_t y;
        std::uint32_t maximum_pixels;
    };
    // Both visits of this variant list the alternatives one by one, with no catch-all. A new
    // alternative therefore needs a lambda in to_string and in debug_form, or neither compiles
    // once instantiated.
    std::variant<CoordinateOverflow, RemainingOutOfRange, SignedMagnitudeOverflow, Contact, DisplacementExceeded> value;
};

// Not a template, because no host service takes part in this failure. With a single case there is
// no variant around it either, so the word is read directly, without a visit.
struct BaseResponseError {
    // The one variant, UnsupportedResponseWord.
    std::uint32_t word;
};
// Only declared here, unlike the templates below, which need their bodies visible wherever a new E
// is used.
std::string to_string(const BaseResponseError& error);
// The default for `pretty` belongs to this declaration; a definition that follows it must not
// repeat the default.
std::string debug_form(const BaseResponseError& error, bool pretty = false);

// MovementContactError nests this type whole, while KelboContactError skips it and holds a
// BaseResponseError directly. A refused response word can thus reach DryMotionError by two routes,
// with different text around it.
template <class E>
struct BodyContactError {
    struct Position {
        E error;
    };
    struct Base {
        BaseResponseError error;
    };
    // Position comes first and holds an E, so this type is default-constructible only if E is.
    // MotionSweepError does not have that condition.
    std::variant<Position, Base> value;
};

// Reaches DryMotionError through LandingError::Entry and then KelboContactError::Landing, which is
// why it is declared before both.
template <class E>
struct KelboEntryError {
    // The offset is stored because it can differ from one failure to the next; it is 16 bits wide,
    // while the word found there is 32.
    struct UnsupportedTailWord {
        std::uint16_t offset;
        std::uint32_t word;
    };
    // An edge here is a pair of modes, refused as a combination. The UnsupportedEdge of
    // LandingError and of MovementContactError is a single word instead.
    struct UnsupportedEdge {
        std::uint32_t old_mode;
        std::uint32_t new_mode;
    };
    struct Service {
        E error;
    };
    std::variant<UnsupportedTailWord, UnsupportedEdge, Service> value;
};

// The same E can turn up at two depths: directly in Position, or one level down as the Service of
// the nested entry error. Code looking for the host's error has to check both.
template <class E>
struct LandingError {
    struct Position {
        E error;
    };
    struct UnsupportedMode {
        std::uint32_t mode;
    };
    // The offset is fixed by the type and spelled out in the message, so only the value is stored.
    struct UnsupportedWord2a0 {
        std::uint32_t word;
    };
    struct Entry {
        KelboEntryError<E> error;
    };
    struct UnsupportedEdge {
        std::uint32_t edge;
    };
    std::variant<Position, UnsupportedMode, UnsupportedWord2a0, Entry, UnsupportedEdge> value;
};

// Adds no values of its own: both alternatives hold a complete lower error, and this level only
// records whether the landing or the base response failed.
template <class E>
struct KelboContactError {
    struct Landing {
        LandingError<E> error;
    };
    struct Base {
        BaseResponseError error;
    };
    std::variant<Landing, Base> value;
};

// Entry, Contacted, Position and Voice all hold the same type E. Their wrapper structs keep them
// apart: with E listed four times, a visit could not tell by type which step failed, and assigning
// an E would be ambiguous.
template <class E>
struct MovementContactError {
    struct Entry {
        E error;
    };
    struct UnsupportedEdge {
        std::uint32_t edge;
    };
    struct Contacted {
        E error;
    };
    struct UnsupportedMode {
        std::uint32_t mode;
    };
    struct Position {
        E error;
    };
    struct Voice {
        E error;
    };
    // Holds the whole BodyContactError, whose own alternatives include another Base. A refused
    // response word is therefore two Base levels deep here.
    struct Base {
        BodyContactError<E> error;
    };
    std::variant<Entry, UnsupportedEdge, Contacted, UnsupportedMode, Position, Voice, Base> value;
};

// The outermost type: the sweep, kelbo contact and movement contact errors all end up in it, each
// instantiated with the same E. Service is for host failures that belong to none of those three.
template <class E>
struct DryMotionError {
    struct UnsupportedWord {
        std::uint16_t offset;
        std::uint32_t word;
    };
    // The mask is an unsigned word and is printed in hex; position_y and waterline are signed and
    // printed in decimal, so a negative height stays readable.
    struct UnsupportedWaterProfile {
        std::uint32_t mask;
        std::int32_t position_y;
        std::int32_t waterline;
    };
    // Carries nothing, because the failure is that there is no edge word to report.
    struct MissingContactEdge {};
    struct Service {
        E error;
    };
    // A contact query that fails during the sweep arrives here, as MotionSweepError::Contact. The
    // Contact alternative below is something else: a failed kelbo landing or base response.
    struct Sweep {
        MotionSweepError<E> error;
    };
    struct Contact {
        KelboContactError<E> error;
    };
    struct MovementContact {
        MovementContactError<E> error;
    };
    // Takes no E, since this is the error that fixed_div returns by itself: for a zero divisor, or
    // for a quotient outside the signed word. For example, fixed_div(65536, 1) would need
    // 4294967296 and is refused.
    struct Angular {
        FixedDivisionError error;
    };
    std::variant<UnsupportedWord, UnsupportedWaterProfile, MissingContactEdge, Service, Sweep, Contact, MovementContact,
                 Angular>
        value;
};

// ---- message forms ----

template <class E>
std::string to_string(const MotionSweepError<E>& error) {
    using T = MotionSweepError<E>;
    // std::visit needs the same return type from every lambda, here std::string. It picks the
    // lambda by the exact struct type, so the order of the lambdas does not matter.
    return std::visit(
        base::Overloaded{
            [](const typename T::CoordinateOverflow&) {
                // The explicit std::string is needed: a bare literal would make this lambda return
                // const char*, and the visit would no longer compile.
                return std::string("Motion position overflows its signed word");
            },
            [](const typename T::RemainingOutOfRange& e) {
                return fmt::format("Motion remaining fraction {} exceeds 65536", e.remaining);
            },
            [](const typename T::SignedMagnitudeOverflow&) {
                return std::string("Motion displacement has no positive signed magnitude");
            },
            [](const typename T::Contact& e) { return "Motion contact query failed: " + to_string(e.error); },
            [](const typename T::DisplacementExceeded& e) {
                // A displacement of (-300, 12) against a limit of 256 reads "Motion displacement
                // (-300, 12) exceeds 256 pixels".
                return fmt::format("Motion displacement ({}, {}) exceeds {} pixels", e.x, e.y, e.maximum_pixels);
            },
        },
        error.value);
}

// Base passes the inner text through without a prefix, while Position adds one. The message alone
// therefore does not show that a response word came through this level; debug_form does.
template <class E>
std::string to_string(const BodyContactError<E>& error) {
    using T = BodyContactError<E>;
    return std::visit(base::Overloaded{
                          [](const typename T::Position& e) { return "body position service: " + to_string(e.error); },
                          [](const typename T::Base& e) { return to_string(e.error); },
                      },
                      error.value);
}

template <class E>
std::string to_string(const KelboEntryError<E>& error) {
    using T = KelboEntryError<E>;
    return std::visit(base::Overloaded{
                          [](const typename T::UnsupportedTailWord& e) {
                              // `{:#x}` writes the 0x prefix itself, so the format string holds
                              // only the plus sign. Offset 16 with word 5 gives "unsupported kelbo
                              // entry tail +0x10: 0x5".
                              return fmt::format("unsupported kelbo entry tail +{:#x}: {:#x}", e.offset, e.word);
                          },
                          [](const typename T::UnsupportedEdge& e) {
                              return fmt::format("unsupported kelbo entry {:#x} -> {:#x}", e.old_mode, e.new_mode);
                          },
                          [](const typename T::Service& e) { return "kelbo entry service: " + to_string(e.error); },
                      },
                      error.value);
}

// The unqualified to_string calls choose their overload from the payload: E's own for Position,
// the KelboEntryError one for Entry.
template <class E>
std::string to_string(const LandingError<E>& error) {
    using T = LandingError<E>;
    return std::visit(
        base::Overloaded{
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

// Unlike BodyContactError, this level puts a prefix on the base response too, so the same refused
// word reads differently on the kelbo route.
template <class E>
std::string to_string(const KelboContactError<E>& error) {
    using T = KelboContactError<E>;
    return std::visit(
        base::Overloaded{
            [](const typename T::Landing& e) { return "kelbo contact landing: " + to_string(e.error); },
            [](const typename T::Base& e) { return "kelbo contact base response: " + to_string(e.error); },
        },
        error.value);
}

// Base again adds nothing. Since BodyContactError adds nothing to its own Base either, a refused
// response word comes out of here as the bare BaseResponseError text.
template <class E>
std::string to_string(const MovementContactError<E>& error) {
    using T = MovementContactError<E>;
    return std::visit(
        base::Overloaded{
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

// Prefixes pile up from the outside in. A refused entry from mode 1 to mode 2 during a landing
// reads "dry motion contact: kelbo contact landing: landing state entry: unsupported kelbo entry
// 0x1 -> 0x2".
template <class E>
std::string to_string(const DryMotionError<E>& error) {
    using T = DryMotionError<E>;
    return std::visit(
        base::Overloaded{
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
std::string debug_form(const MotionSweepError<E>& error, bool pretty = false) {
    using T = MotionSweepError<E>;
    using base::DebugField;
    // Lambdas that use `pretty` capture it by reference, which is fine because the visit ends
    // before this function returns. Cases without a payload have nothing to lay out and capture
    // nothing.
    return std::visit(
        base::Overloaded{
            [](const typename T::CoordinateOverflow&) { return base::debug_unit("CoordinateOverflow"); },
            [&](const typename T::RemainingOutOfRange& e) {
                return base::debug_record("RemainingOutOfRange",
                                          {DebugField{"remaining", base::debug_value(e.remaining)}}, pretty);
            },
            [](const typename T::SignedMagnitudeOverflow&) { return base::debug_unit("SignedMagnitudeOverflow"); },
            [&](const typename T::Contact& e) {
                // `pretty` goes both to the nested debug_form and to the wrapper. Left out of the
                // inner call, it would fall back to false and the nested part would lose the
                // requested layout.
                return base::debug_tuple("Contact", debug_form(e.error, pretty), pretty);
            },
            [&](const typename T::DisplacementExceeded& e) {
                // The names are string literals, not derived from the struct, so renaming a field
                // or an alternative means changing them here by hand.
                return base::debug_record(
                    "DisplacementExceeded",
                    {DebugField{"x", base::debug_value(e.x)}, DebugField{"y", base::debug_value(e.y)},
                     DebugField{"maximum_pixels", base::debug_value(e.maximum_pixels)}},
                    pretty);
            },
        },
        error.value);
}

// Names both levels, unlike to_string: a refused response word appears as Base around the form of
// BaseResponseError, so the route stays visible.
template <class E>
std::string debug_form(const BodyContactError<E>& error, bool pretty = false) {
    using T = BodyContactError<E>;
    return std::visit(
        base::Overloaded{
            [&](const typename T::Position& e) {
                return base::debug_tuple("Position", debug_form(e.error, pretty), pretty);
            },
            [&](const typename T::Base& e) { return base::debug_tuple("Base", debug_form(e.error, pretty), pretty); },
        },
        error.value);
}

// Fields are listed in the order they are declared in the structs; for the edge that puts the old
// mode before the new one.
template <class E>
std::string debug_form(const KelboEntryError<E>& error, bool pretty = false) {
    using T = KelboEntryError<E>;
    using base::DebugField;
    return std::visit(base::Overloaded{
                          [&](const typename T::UnsupportedTailWord& e) {
                              return base::debug_record("UnsupportedTailWord",
                                                        {DebugField{"offset", base::debug_value(e.offset)},
                                                         DebugField{"word", base::debug_value(e.word)}},
                                                        pretty);
                          },
                          [&](const typename T::UnsupportedEdge& e) {
                              return base::debug_record("UnsupportedEdge",
                                                        {DebugField{"old_mode", base::debug_value(e.old_mode)},
                                                         DebugField{"new_mode", base::debug_value(e.new_mode)}},
                                                        pretty);
                          },
                          [&](const typename T::Service& e) {
                              return base::debug_tuple("Service", debug_form(e.error, pretty), pretty);
                          },
                      },
                      error.value);
}

template <class E>
std::string debug_form(const LandingError<E>& error, bool pretty = false) {
    using T = LandingError<E>;
    using base::DebugField;
    return std::visit(
        base::Overloaded{
            [&](const typename T::Position& e) {
                return base::debug_tuple("Position", debug_form(e.error, pretty), pretty);
            },
            [&](const typename T::UnsupportedMode& e) {
                return base::debug_record("UnsupportedMode", {DebugField{"mode", base::debug_value(e.mode)}}, pretty);
            },
            [&](const typename T::UnsupportedWord2a0& e) {
                // The offset 0x2a0 appears only in the variant name here, as the record has just
                // the one field.
                return base::debug_record("UnsupportedWord2a0", {DebugField{"word", base::debug_value(e.word)}},
                                          pretty);
            },
            [&](const typename T::Entry& e) { return base::debug_tuple("Entry", debug_form(e.error, pretty), pretty); },
            [&](const typename T::UnsupportedEdge& e) {
                return base::debug_record("UnsupportedEdge", {DebugField{"edge", base::debug_value(e.edge)}}, pretty);
            },
        },
        error.value);
}

template <class E>
std::string debug_form(const KelboContactError<E>& error, bool pretty = false) {
    using T = KelboContactError<E>;
    return std::visit(
        base::Overloaded{
            [&](const typename T::Landing& e) {
                return base::debug_tuple("Landing", debug_form(e.error, pretty), pretty);
            },
            [&](const typename T::Base& e) { return base::debug_tuple("Base", debug_form(e.error, pretty), pretty); },
        },
        error.value);
}

// For a failed body contact this gives Base around the complete BodyContactError form, which may
// itself start with Base. The repetition is two separate levels, not a duplicate.
template <class E>
std::string debug_form(const MovementContactError<E>& error, bool pretty = false) {
    using T = MovementContactError<E>;
    using base::DebugField;
    return std::visit(
        base::Overloaded{
            [&](const typename T::Entry& e) { return base::debug_tuple("Entry", debug_form(e.error, pretty), pretty); },
            [&](const typename T::UnsupportedEdge& e) {
                return base::debug_record("UnsupportedEdge", {DebugField{"edge", base::debug_value(e.edge)}}, pretty);
            },
            [&](const typename T::Contacted& e) {
                return base::debug_tuple("Contacted", debug_form(e.error, pretty), pretty);
            },
            [&](const typename T::UnsupportedMode& e) {
                return base::debug_record("UnsupportedMode", {DebugField{"mode", base::debug_value(e.mode)}}, pretty);
            },
            [&](const typename T::Position& e) {
                return base::debug_tuple("Position", debug_form(e.error, pretty), pretty);
            },
            [&](const typename T::Voice& e) { return base::debug_tuple("Voice", debug_form(e.error, pretty), pretty); },
            [&](const typename T::Base& e) { return base::debug_tuple("Base", debug_form(e.error, pretty), pretty); },
        },
        error.value);
}

// Keeps apart what the message form blurs: a response word from a movement contact shows as
// MovementContact, Base, Base, and one from a kelbo contact as Contact, Base.
template <class E>
std::string debug_form(const DryMotionError<E>& error, bool pretty = false) {
    using T = DryMotionError<E>;
    using base::DebugField;
    return std::visit(
        base::Overloaded{
            [&](const typename T::UnsupportedWord& e) {
                return base::debug_record(
                    "UnsupportedWord",
                    {DebugField{"offset", base::debug_value(e.offset)}, DebugField{"word", base::debug_value(e.word)}},
                    pretty);
            },
            [&](const typename T::UnsupportedWaterProfile& e) {
                return base::debug_record("UnsupportedWaterProfile",
                                          {DebugField{"mask", base::debug_value(e.mask)},
                                           DebugField{"position_y", base::debug_value(e.position_y)},
                                           DebugField{"waterline", base::debug_value(e.waterline)}},
                                          pretty);
            },
            [](const typename T::MissingContactEdge&) { return base::debug_unit("MissingContactEdge"); },
            [&](const typename T::Service& e) {
                return base::debug_tuple("Service", debug_form(e.error, pretty), pretty);
            },
            [&](const typename T::Sweep& e) { return base::debug_tuple("Sweep", debug_form(e.error, pretty), pretty); },
            [&](const typename T::Contact& e) {
                return base::debug_tuple("Contact", debug_form(e.error, pretty), pretty);
            },
            [&](const typename T::MovementContact& e) {
                return base::debug_tuple("MovementContact", debug_form(e.error, pretty), pretty);
            },
            [&](const typename T::Angular& e) {
                // Uses the debug_form of FixedDivisionError, which yields the bare variant name,
                // so the division failure shows by kind and without its operands.
                return base::debug_tuple("Angular", debug_form(e.error, pretty), pretty);
            },
        },
        error.value);
}

}  // namespace kx::sim

// These specializations stand after the namespace closes because kx::sim does not enclose
// kx::base, and a specialization must be declared in a scope that does. This one is partial: it
// sets the flag for every E, but leaves E's own flag alone.
template <class E>
inline constexpr bool kx::base::enable_display<kx::sim::MotionSweepError<E>> = true;
// A full specialization, as BaseResponseError has no parameter to leave open.
template <>
inline constexpr bool kx::base::enable_display<kx::sim::BaseResponseError> = true;
template <class E>
inline constexpr bool kx::base::enable_display<kx::sim::BodyContactError<E>> = true;
template <class E>
inline constexpr bool kx::base::enable_display<kx::sim::KelboEntryError<E>> = true;
template <class E>
inline constexpr bool kx::base::enable_display<kx::sim::LandingError<E>> = true;
template <class E>
inline constexpr bool kx::base::enable_display<kx::sim::KelboContactError<E>> = true;
template <class E>
inline constexpr bool kx::base::enable_display<kx::sim::MovementContactError<E>> = true;
// Each type needs its own line, since the flag of an outer error does not carry over to the errors
// nested in it. A new error type has to be added here as well, before anything first uses its
// flag.
template <class E>
inline constexpr bool kx::base::enable_display<kx::sim::DryMotionError<E>> = true;
