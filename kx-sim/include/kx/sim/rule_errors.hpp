// The catalogue of rule errors that do not depend on a host service: overlap,
// stamp, mask, contact registry, terrain queries, provider phases, movement
// metadata, prepared movement, the registry-force constructor, and the errors
// that have only a diagnostic form. Each is a small value (integers, a static
// name or one nested error held by value) with a message form (`to_string`)
// and a structural form (`debug_form`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "kx/base/debug_form.hpp"
#include "kx/base/display.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/sim/clip_rect.hpp"
#include "kx/sim/fixed_point.hpp"

namespace kx::sim {

// Gives each rule a typed failure that travels as the error side of `std::expected`. An error with
// several cases holds its payload structs in a variant called `value`, and an outer rule wraps an
// inner error unchanged: a `StampError` passes through `TerrainQueryError::Footprint` into
// `MovementPreparedError::Terrain`. Because nesting is by value, an inner type must be complete
// before the outer one, which fixes the order of declarations. A new case has to be handled in
// both text forms where the type has both. The types define no equality, so callers tell cases
// apart by the held alternative or by `kind`.
enum class OverlapImage : std::uint8_t { Target, ShiftedSource };
std::string to_string(OverlapImage image);
std::string debug_form(OverlapImage image, bool pretty = false);
std::string debug_form(const ClipRect& clip, bool pretty = false);

// Default construction picks the first alternative, so `WordOverlapError{}` means an unaligned
// offset of 0, not the absence of an error. Reordering the variant changes that default and the
// values of `index()`.
struct WordOverlapError {
    struct UnalignedOffset {
        // Signed, so a refused negative offset is reported as it came in.
        std::int32_t offset;
    };
    struct NonFullClip {
        // Two images take part in an overlap test, so this tells which of them was refused.
        OverlapImage image;
        ClipRect clip;
    };
    struct UnalignedStride {
        OverlapImage image;
        std::size_t stride;
    };
    struct TooManyWords {
        std::size_t words;
        std::size_t maximum;
    };
    std::variant<UnalignedOffset, NonFullClip, UnalignedStride, TooManyWords> value;
};
std::string to_string(const WordOverlapError& error);
std::string debug_form(const WordOverlapError& error, bool pretty = false);

struct StampError {
    enum class Kind : std::uint8_t { ExtentOutsideImage, TooManyPixels };
    // Has no initialiser: `StampError e;` leaves it indeterminate, while `StampError{}` gives
    // `ExtentOutsideImage`.
    Kind kind;
};
std::string to_string(const StampError& error);
std::string debug_form(const StampError& error, bool pretty = false);

struct MaskError {
    enum class Kind : std::uint8_t {
        EmptyDimensions,
        ShortStride,
        SizeOverflow,
        TooLarge,
        InvalidClip,
        WrongStorageLength,
        WrongPackedStorageLength,
    };
    Kind kind;
    // Stays 0 when a different kind is built with `MaskError{kind}`, so a 0 here is a measured
    // length only after checking `kind`.
    std::size_t expected = 0;  // the two length variants only
    std::size_t actual = 0;
};
std::string to_string(const MaskError& error);
std::string debug_form(const MaskError& error, bool pretty = false);

struct ContactRegistryError {
    struct TooManyBodies {
        std::size_t bodies;
        std::size_t limit;
    };
    struct TooManyBucketSlots {
        std::size_t slots;
    };
    struct InitialFlagsMismatch {
        std::size_t bodies;
        std::size_t flags;
    };
    // Category and slot locate the reference, and `body` is the index found there; all three are
    // needed because one body index may appear in several buckets.
    struct InvalidBucketReference {
        std::uint8_t category;
        std::size_t slot;
        std::size_t body;
    };
    struct DuplicateBodyId {
        std::uint32_t identity;
    };
    struct BaselineNotPrepared {};
    // Passes on the failure of the word comparison whole, so its image, clip or stride details
    // survive to the caller.
    struct Overlap {
        WordOverlapError error;
    };
    std::variant<TooManyBodies, TooManyBucketSlots, InitialFlagsMismatch, InvalidBucketReference, DuplicateBodyId,
                 BaselineNotPrepared, Overlap>
        value;
};
std::string to_string(const ContactRegistryError& error);
std::string debug_form(const ContactRegistryError& error, bool pretty = false);

// Its single case needs no variant, so the pair of limits sits directly in the struct and only the
// text form can name the case.
struct GroundStepError {
    // The one variant, SearchLimitExceeded.
    std::int32_t requested;
    std::int32_t maximum;
};
std::string to_string(const GroundStepError& error);
std::string debug_form(const GroundStepError& error, bool pretty = false);

// Worded by MovementPreparedError::Terrain; it has no message of its own.
struct TerrainQueryError {
    struct Ground {
        GroundStepError error;
    };
    struct Footprint {
        StampError error;
    };
    std::variant<Ground, Footprint> value;
};
std::string debug_form(const TerrainQueryError& error, bool pretty = false);

struct ProviderPhaseError {
    struct CursorOutOfBounds {
        std::uint8_t offset;
        std::uint32_t word;
    };
    // This case and the next are the two in which C++ integer division is undefined, so they must
    // be detected before dividing. For the second, −2147483648 / −1 would be 2147483648, one more
    // than a signed 32-bit word holds.
    struct IntegerDivideByZero {};
    struct IntegerQuotientOverflow {};
    struct FixedDivision {
        FixedDivisionError error;
    };
    std::variant<CursorOutOfBounds, IntegerDivideByZero, IntegerQuotientOverflow, FixedDivision> value;
};
std::string to_string(const ProviderPhaseError& error);
std::string debug_form(const ProviderPhaseError& error, bool pretty = false);

// The movement metadata table holds at most this many records.
inline constexpr std::size_t kMovementResourceCapacity = 19;

struct MovementResourceError {
    // Pose tables accept providers 1..1023, so both 0 and 1024 fall outside. The index names the
    // entry at fault, since the value alone would not locate it.
    struct InvalidResource {
        std::size_t index;
        std::uint32_t resource;
    };
    struct CapacityExceeded {
        std::size_t count;
    };
    struct InvalidLoopWord {
        std::size_t index;
        std::uint32_t loop_word;
    };
    // Carries both positions, so that the clash can be found from either entry: providers 40, 43,
    // 40 clash at positions 0 and 2.
    struct DuplicateResource {
        std::uint32_t resource;
        std::size_t index;
        std::size_t previous_index;
    };
    // Has no index, because an absent provider has no entry to point at.
    struct MissingResource {
        std::uint32_t resource;
    };
    std::variant<InvalidResource, CapacityExceeded, InvalidLoopWord, DuplicateResource, MissingResource> value;
};
std::string to_string(const MovementResourceError& error);
std::string debug_form(const MovementResourceError& error, bool pretty = false);

struct MovementPreparedError {
    struct EntryTail {
        std::uint16_t offset;
        std::uint32_t word;
    };
    struct UnsupportedProfile {
        // A view owns no characters, and the error is copied out to callers; a name built in a
        // local string would dangle by the time it is printed.
        std::string_view name;
    };  // static text
    struct RequestsFull {};
    struct Terrain {
        TerrainQueryError error;
    };
    // Holds both modes, because what is refused is the change from one to the other rather than a
    // single mode.
    struct UnsupportedEntry {
        std::uint32_t old_mode;
        std::uint32_t new_mode;
    };
    struct ActionsFull {};
    struct Resource {
        MovementResourceError error;
    };
    struct UnsupportedAngle {
        std::uint32_t angle;
    };
    struct Provider {
        ProviderPhaseError error;
    };
    std::variant<EntryTail, UnsupportedProfile, RequestsFull, Terrain, UnsupportedEntry, ActionsFull, Resource,
                 UnsupportedAngle, Provider>
        value;
};
std::string to_string(const MovementPreparedError& error);
std::string debug_form(const MovementPreparedError& error, bool pretty = false);

struct Constructor198Unavailable {
    struct ZeroRegistryForce {};
    struct AlternatingMinimum {};
    struct WrappedControlDomain {
        // Kept signed, so a negative force is reported with its sign.
        std::int32_t force;
    };
    std::variant<ZeroRegistryForce, AlternatingMinimum, WrappedControlDomain> value;
};
std::string to_string(const Constructor198Unavailable& error);
std::string debug_form(const Constructor198Unavailable& error, bool pretty = false);

// Errors with a diagnostic form only.
struct WeaponWeightError {
    struct InvalidWeapon {
        std::uint8_t weapon;
    };
    struct InvalidTeam {
        std::uint8_t team;
    };
    // Carries no number, since a total that has overflowed cannot be reported faithfully in the
    // same type.
    struct WeightOverflow {};
    std::variant<InvalidWeapon, InvalidTeam, WeightOverflow> value;
};
std::string debug_form(const WeaponWeightError& error, bool pretty = false);

struct PlacementError {
    // `PlacementPool` has room for 128 keys, so 129 is the smallest count over its capacity.
    struct TooManyKeys {
        std::size_t count;
    };
    struct DuplicateKey {
        // The packed position x << 16 | y, not an index: x = 3, y = 5 reads 3 × 65536 + 5 =
        // 196613.
        std::int32_t key;
    };
    struct Empty {};
    std::variant<TooManyKeys, DuplicateKey, Empty> value;
};
std::string debug_form(const PlacementError& error, bool pretty = false);

struct RosterError {
    struct InvalidTeamCount {
        // Counts the non-zero team sizes before the first zero: sizes 4, 4, 0, 4, 0, 0 give 2,
        // although three teams have members.
        std::size_t leading;
    };
    struct TooManyRevivo {
        // Wider than a single team size on purpose of range: six 8-bit sizes can add up to 1530,
        // which a byte could not hold.
        std::size_t total;
    };
    struct InvalidCount {
        std::uint8_t team;
        std::uint8_t count;
    };
    struct InvalidHealth {
        std::uint8_t team;
        std::uint8_t kelbo;
        // As wide as the configured health, so the refused value is reported without narrowing.
        std::uint16_t health;
    };
    struct MissingPlacements {};
    // Lets `place_roster` return a pool failure through its own error type. By then `random_state`
    // may already have advanced, so a retry does not repeat the same draws.
    struct Placement {
        PlacementError error;
    };
    std::variant<InvalidTeamCount, TooManyRevivo, InvalidCount, InvalidHealth, MissingPlacements, Placement> value;
};
std::string debug_form(const RosterError& error, bool pretty = false);

// Two text forms of values owned elsewhere that sit with the errors.
struct VersionNumber {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
};
std::string to_string(const VersionNumber& version);
enum class ValueOrigin : std::uint8_t { Session, Landscape };
std::string to_string(ValueOrigin origin);

}  // namespace kx::sim

// These specialisations stand outside `kx::sim` because a template may be specialised only from a
// namespace that encloses its own. They must be visible before the first use that would
// instantiate the primary template. The errors listed have a `to_string`; those with only a
// `debug_form`, such as `TerrainQueryError` and `RosterError`, are left out.
template <>
inline constexpr bool kx::base::enable_display<kx::sim::WordOverlapError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::StampError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::MaskError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::ContactRegistryError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::GroundStepError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::ProviderPhaseError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::MovementResourceError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::MovementPreparedError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::sim::Constructor198Unavailable> = true;
