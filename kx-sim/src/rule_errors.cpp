// Message and diagnostic texts of the host-independent rule errors.
#include "kx/sim/rule_errors.hpp"

#include <fmt/format.h>

namespace kx::sim {

using debug::Field;
using debug::value;

std::string to_string(OverlapImage image) { return image == OverlapImage::Target ? "Target" : "ShiftedSource"; }
std::string to_debug_string(OverlapImage image, bool) { return to_string(image); }

std::string to_debug_string(const ClipRect& clip, bool pretty) {
    return debug::fields("ClipRect",
                         {Field{"x0", value(clip.x0)}, Field{"y0", value(clip.y0)}, Field{"x1", value(clip.x1)},
                          Field{"y1", value(clip.y1)}},
                         pretty);
}

std::string to_string(const WordOverlapError& error) {
    return std::visit(
        Overloaded{
            [](const WordOverlapError::UnalignedOffset& e) {
                return fmt::format("Holder offset {} is not aligned to 32 bits", e.offset);
            },
            [](const WordOverlapError::NonFullClip& e) {
                return fmt::format("{} holder overlap requires a full image clip", to_string(e.image));
            },
            [](const WordOverlapError::UnalignedStride& e) {
                return fmt::format("{} row stride {} does not contain complete dwords", to_string(e.image), e.stride);
            },
            [](const WordOverlapError::TooManyWords& e) {
                return fmt::format("Holder overlap needs {} word comparisons; maximum is {}", e.words, e.maximum);
            },
        },
        error.value);
}

std::string to_debug_string(const WordOverlapError& error, bool pretty) {
    return std::visit(
        Overloaded{
            [&](const WordOverlapError::UnalignedOffset& e) {
                return debug::fields("UnalignedOffset", {Field{"offset", value(e.offset)}}, pretty);
            },
            [&](const WordOverlapError::NonFullClip& e) {
                return debug::fields("NonFullClip",
                                     {Field{"image", to_debug_string(e.image)},
                                      Field{"clip", to_debug_string(e.clip, pretty)}},
                                     pretty);
            },
            [&](const WordOverlapError::UnalignedStride& e) {
                return debug::fields("UnalignedStride",
                                     {Field{"image", to_debug_string(e.image)}, Field{"stride", value(e.stride)}},
                                     pretty);
            },
            [&](const WordOverlapError::TooManyWords& e) {
                return debug::fields("TooManyWords",
                                     {Field{"words", value(e.words)}, Field{"maximum", value(e.maximum)}}, pretty);
            },
        },
        error.value);
}

std::string to_string(const StampError& error) {
    return error.kind == StampError::Kind::ExtentOutsideImage ? "stamp extent exceeds its source image"
                                                              : "stamp extent exceeds the pixel-query limit";
}
std::string to_debug_string(const StampError& error, bool) {
    return error.kind == StampError::Kind::ExtentOutsideImage ? "ExtentOutsideImage" : "TooManyPixels";
}

std::string to_debug_string(const MaskError& error, bool pretty) {
    switch (error.kind) {
        case MaskError::Kind::EmptyDimensions: return "EmptyDimensions";
        case MaskError::Kind::ShortStride: return "ShortStride";
        case MaskError::Kind::SizeOverflow: return "SizeOverflow";
        case MaskError::Kind::TooLarge: return "TooLarge";
        case MaskError::Kind::InvalidClip: return "InvalidClip";
        case MaskError::Kind::WrongStorageLength:
            return debug::fields("WrongStorageLength",
                                 {Field{"expected", value(error.expected)}, Field{"actual", value(error.actual)}},
                                 pretty);
        case MaskError::Kind::WrongPackedStorageLength:
            return debug::fields("WrongPackedStorageLength",
                                 {Field{"expected", value(error.expected)}, Field{"actual", value(error.actual)}},
                                 pretty);
    }
    return {};
}

std::string to_string(const MaskError& error) {
    switch (error.kind) {
        case MaskError::Kind::WrongStorageLength:
            return fmt::format("mask storage has {} bytes; expected {}", error.actual, error.expected);
        case MaskError::Kind::WrongPackedStorageLength:
            return fmt::format("packed source has {} bytes; expected {}", error.actual, error.expected);
        default: return "invalid monochrome storage: " + to_debug_string(error);
    }
}

std::string to_string(const ContactRegistryError& error) {
    using E = ContactRegistryError;
    return std::visit(
        Overloaded{
            [](const E::TooManyBodies& e) {
                return fmt::format("Contact registry has {} bodies; limit is {}", e.bodies, e.limit);
            },
            [](const E::TooManyBucketSlots& e) {
                return fmt::format("Contact registry exceeds {} bucket slots", e.slots);
            },
            [](const E::InitialFlagsMismatch& e) {
                return fmt::format("Contact registry has {} bodies but {} initial exclusion flags", e.bodies, e.flags);
            },
            [](const E::InvalidBucketReference& e) {
                return fmt::format("Contact category {}, slot {} references missing body {}", e.category, e.slot,
                                   e.body);
            },
            [](const E::DuplicateBodyId& e) { return fmt::format("Contact body identity {} is duplicated", e.identity); },
            [](const E::BaselineNotPrepared&) {
                return std::string("A nonzero contact query requires a prepared current baseline");
            },
            [](const E::Overlap& e) { return fmt::format("Contact holder comparison failed: {}", to_string(e.error)); },
        },
        error.value);
}

std::string to_debug_string(const ContactRegistryError& error, bool pretty) {
    using E = ContactRegistryError;
    return std::visit(
        Overloaded{
            [&](const E::TooManyBodies& e) {
                return debug::fields("TooManyBodies", {Field{"bodies", value(e.bodies)}, Field{"limit", value(e.limit)}},
                                     pretty);
            },
            [&](const E::TooManyBucketSlots& e) {
                return debug::fields("TooManyBucketSlots", {Field{"slots", value(e.slots)}}, pretty);
            },
            [&](const E::InitialFlagsMismatch& e) {
                return debug::fields("InitialFlagsMismatch",
                                     {Field{"bodies", value(e.bodies)}, Field{"flags", value(e.flags)}}, pretty);
            },
            [&](const E::InvalidBucketReference& e) {
                return debug::fields("InvalidBucketReference",
                                     {Field{"category", value(e.category)}, Field{"slot", value(e.slot)},
                                      Field{"body", value(e.body)}},
                                     pretty);
            },
            [&](const E::DuplicateBodyId& e) {
                return debug::fields("DuplicateBodyId", {Field{"identity", value(e.identity)}}, pretty);
            },
            [&](const E::BaselineNotPrepared&) { return debug::unit("BaselineNotPrepared"); },
            [&](const E::Overlap& e) { return debug::tuple("Overlap", to_debug_string(e.error, pretty), pretty); },
        },
        error.value);
}

std::string to_string(const GroundStepError& error) {
    return fmt::format("Ground search limit {} exceeds the supported maximum {}", error.requested, error.maximum);
}
std::string to_debug_string(const GroundStepError& error, bool pretty) {
    return debug::fields("SearchLimitExceeded",
                         {Field{"requested", value(error.requested)}, Field{"maximum", value(error.maximum)}}, pretty);
}

std::string to_debug_string(const TerrainQueryError& error, bool pretty) {
    return std::visit(Overloaded{
                          [&](const TerrainQueryError::Ground& e) {
                              return debug::tuple("Ground", to_debug_string(e.error, pretty), pretty);
                          },
                          [&](const TerrainQueryError::Footprint& e) {
                              return debug::tuple("Footprint", to_debug_string(e.error, pretty), pretty);
                          },
                      },
                      error.value);
}

std::string to_string(const ProviderPhaseError& error) {
    using E = ProviderPhaseError;
    return std::visit(Overloaded{
                          [](const E::CursorOutOfBounds& e) {
                              return fmt::format("provider cursor +{:#x} is outside its sixteen slots: {:#x}",
                                                 e.offset, e.word);
                          },
                          [](const E::IntegerDivideByZero&) { return std::string("provider phase divisor is zero"); },
                          [](const E::IntegerQuotientOverflow&) {
                              return std::string("provider phase signed division quotient exceeds a word");
                          },
                          [](const E::FixedDivision& e) {
                              return fmt::format("provider carried delta: {}", to_string(e.error));
                          },
                      },
                      error.value);
}

std::string to_debug_string(const ProviderPhaseError& error, bool pretty) {
    using E = ProviderPhaseError;
    return std::visit(Overloaded{
                          [&](const E::CursorOutOfBounds& e) {
                              return debug::fields("CursorOutOfBounds",
                                                   {Field{"offset", value(e.offset)}, Field{"word", value(e.word)}},
                                                   pretty);
                          },
                          [&](const E::IntegerDivideByZero&) { return debug::unit("IntegerDivideByZero"); },
                          [&](const E::IntegerQuotientOverflow&) { return debug::unit("IntegerQuotientOverflow"); },
                          [&](const E::FixedDivision& e) {
                              return debug::tuple("FixedDivision", to_debug_string(e.error, pretty), pretty);
                          },
                      },
                      error.value);
}

std::string to_string(const MovementResourceError& error) {
    using E = MovementResourceError;
    return std::visit(
        Overloaded{
            [](const E::InvalidResource& e) {
                return fmt::format("movement metadata record {} has unsupported resource {:#x}", e.index, e.resource);
            },
            [](const E::CapacityExceeded& e) {
                return fmt::format("movement metadata has {} records; maximum is {}", e.count,
                                   kMovementResourceCapacity);
            },
            [](const E::InvalidLoopWord& e) {
                return fmt::format("movement metadata record {} has non-normalized loop word {:#x}", e.index,
                                   e.loop_word);
            },
            [](const E::DuplicateResource& e) {
                return fmt::format("movement metadata resource {:#x} repeats record {} at {}", e.resource, e.index,
                                   e.previous_index);
            },
            [](const E::MissingResource& e) {
                return fmt::format("movement metadata resource {:#x} is not supplied", e.resource);
            },
        },
        error.value);
}

std::string to_debug_string(const MovementResourceError& error, bool pretty) {
    using E = MovementResourceError;
    return std::visit(
        Overloaded{
            [&](const E::InvalidResource& e) {
                return debug::fields("InvalidResource",
                                     {Field{"index", value(e.index)}, Field{"resource", value(e.resource)}}, pretty);
            },
            [&](const E::CapacityExceeded& e) {
                return debug::fields("CapacityExceeded", {Field{"count", value(e.count)}}, pretty);
            },
            [&](const E::InvalidLoopWord& e) {
                return debug::fields("InvalidLoopWord",
                                     {Field{"index", value(e.index)}, Field{"loop_word", value(e.loop_word)}}, pretty);
            },
            [&](const E::DuplicateResource& e) {
                return debug::fields("DuplicateResource",
                                     {Field{"resource", value(e.resource)}, Field{"index", value(e.index)},
                                      Field{"previous_index", value(e.previous_index)}},
                                     pretty);
            },
            [&](const E::MissingResource& e) {
                return debug::fields("MissingResource", {Field{"resource", value(e.resource)}}, pretty);
            },
        },
        error.value);
}

std::string to_string(const MovementPreparedError& error) {
    using E = MovementPreparedError;
    return std::visit(
        Overloaded{
            [](const E::EntryTail& e) {
                return fmt::format("unavailable prepared entry tail +{:#x}={:#x}", e.offset, e.word);
            },
            [](const E::UnsupportedProfile& e) {
                return fmt::format("unavailable prepared movement profile: {}", e.name);
            },
            [](const E::RequestsFull&) { return std::string("movement request capacity exceeded"); },
            [](const E::Terrain& e) {
                return std::visit(Overloaded{
                                      [](const TerrainQueryError::Ground& g) {
                                          return "movement terrain search: " + to_string(g.error);
                                      },
                                      [](const TerrainQueryError::Footprint& f) {
                                          return "movement terrain footprint: " + to_string(f.error);
                                      },
                                  },
                                  e.error.value);
            },
            [](const E::UnsupportedEntry& e) {
                return fmt::format("unavailable prepared entry {:#x}->{:#x}", e.old_mode, e.new_mode);
            },
            [](const E::ActionsFull&) { return std::string("movement action capacity exceeded"); },
            [](const E::Resource& e) { return to_string(e.error); },
            [](const E::UnsupportedAngle& e) { return fmt::format("unavailable original launch angle {:#x}", e.angle); },
            [](const E::Provider& e) { return to_string(e.error); },
        },
        error.value);
}

std::string to_debug_string(const MovementPreparedError& error, bool pretty) {
    using E = MovementPreparedError;
    return std::visit(
        Overloaded{
            [&](const E::EntryTail& e) {
                return debug::fields("EntryTail", {Field{"offset", value(e.offset)}, Field{"word", value(e.word)}},
                                     pretty);
            },
            [&](const E::UnsupportedProfile& e) {
                return debug::fields("UnsupportedProfile", {Field{"name", debug::quoted(e.name)}}, pretty);
            },
            [&](const E::RequestsFull&) { return debug::unit("RequestsFull"); },
            [&](const E::Terrain& e) { return debug::tuple("Terrain", to_debug_string(e.error, pretty), pretty); },
            [&](const E::UnsupportedEntry& e) {
                return debug::fields("UnsupportedEntry",
                                     {Field{"old_mode", value(e.old_mode)}, Field{"new_mode", value(e.new_mode)}},
                                     pretty);
            },
            [&](const E::ActionsFull&) { return debug::unit("ActionsFull"); },
            [&](const E::Resource& e) { return debug::tuple("Resource", to_debug_string(e.error, pretty), pretty); },
            [&](const E::UnsupportedAngle& e) {
                return debug::fields("UnsupportedAngle", {Field{"angle", value(e.angle)}}, pretty);
            },
            [&](const E::Provider& e) { return debug::tuple("Provider", to_debug_string(e.error, pretty), pretty); },
        },
        error.value);
}

std::string to_string(const Constructor198Unavailable& error) {
    using E = Constructor198Unavailable;
    return std::visit(
        Overloaded{
            [](const E::ZeroRegistryForce&) {
                return std::string("constructor198 cannot terminate with zero registry force");
            },
            [](const E::AlternatingMinimum&) {
                return std::string(
                    "constructor198 forceMIN alternates velocityMIN/0 and cannot reach its signed threshold");
            },
            [](const E::WrappedControlDomain& e) {
                return fmt::format("constructor198 force{} requires signed velocity/lookahead overflow before its "
                                   "threshold; that wrapped control domain is unavailable",
                                   e.force);
            },
        },
        error.value);
}

std::string to_debug_string(const Constructor198Unavailable& error, bool pretty) {
    using E = Constructor198Unavailable;
    return std::visit(Overloaded{
                          [](const E::ZeroRegistryForce&) { return debug::unit("ZeroRegistryForce"); },
                          [](const E::AlternatingMinimum&) { return debug::unit("AlternatingMinimum"); },
                          [&](const E::WrappedControlDomain& e) {
                              return debug::fields("WrappedControlDomain", {Field{"force", value(e.force)}}, pretty);
                          },
                      },
                      error.value);
}

std::string to_debug_string(const WeaponWeightError& error, bool pretty) {
    using E = WeaponWeightError;
    return std::visit(Overloaded{
                          [&](const E::InvalidWeapon& e) { return debug::tuple("InvalidWeapon", value(e.weapon), pretty); },
                          [&](const E::InvalidTeam& e) { return debug::tuple("InvalidTeam", value(e.team), pretty); },
                          [](const E::WeightOverflow&) { return debug::unit("WeightOverflow"); },
                      },
                      error.value);
}

std::string to_debug_string(const PlacementError& error, bool pretty) {
    using E = PlacementError;
    return std::visit(Overloaded{
                          [&](const E::TooManyKeys& e) { return debug::tuple("TooManyKeys", value(e.count), pretty); },
                          [&](const E::DuplicateKey& e) { return debug::tuple("DuplicateKey", value(e.key), pretty); },
                          [](const E::Empty&) { return debug::unit("Empty"); },
                      },
                      error.value);
}

std::string to_debug_string(const RosterError& error, bool pretty) {
    using E = RosterError;
    return std::visit(
        Overloaded{
            [&](const E::InvalidTeamCount& e) { return debug::tuple("InvalidTeamCount", value(e.leading), pretty); },
            [&](const E::TooManyRevivo& e) { return debug::tuple("TooManyRevivo", value(e.total), pretty); },
            [&](const E::InvalidCount& e) {
                return debug::fields("InvalidCount", {Field{"team", value(e.team)}, Field{"count", value(e.count)}},
                                     pretty);
            },
            [&](const E::InvalidHealth& e) {
                return debug::fields("InvalidHealth",
                                     {Field{"team", value(e.team)}, Field{"kelbo", value(e.kelbo)},
                                      Field{"health", value(e.health)}},
                                     pretty);
            },
            [](const E::MissingPlacements&) { return debug::unit("MissingPlacements"); },
            [&](const E::Placement& e) { return debug::tuple("Placement", to_debug_string(e.error, pretty), pretty); },
        },
        error.value);
}

std::string to_string(const VersionNumber& version) {
    return fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
}

std::string to_string(ValueOrigin origin) { return origin == ValueOrigin::Session ? "session" : "landscape"; }

}  // namespace kx::sim
