// Message and diagnostic texts of the host-independent rule errors.
#include "kx/sim/rule_errors.hpp"

#include <fmt/format.h>

namespace kx::sim {

using base::DebugField;

// Renders the rule errors as text in two ways: to_string gives wording for a reader, debug_form
// gives the name of the alternative with its fields. Errors that hold a variant go through
// std::visit with one handler per alternative, so a new alternative does not compile until it has
// a handler in each function that visits it. An error that wraps another one asks the inner error
// for its text and embeds it, passing the pretty choice on in the debug form. Nothing here changes
// state.
std::string to_string(OverlapImage image) { return image == OverlapImage::Target ? "Target" : "ShiftedSource"; }
// The layout choice has no effect on a bare name, so both forms give the same text.
std::string debug_form(OverlapImage image, bool) { return to_string(image); }

// Used on its own and as a nested field of NonFullClip, where the caller's pretty choice is handed
// in.
std::string debug_form(const ClipRect& clip, bool pretty) {
    return base::debug_record(
        "ClipRect",
        {DebugField{"x0", base::debug_value(clip.x0)}, DebugField{"y0", base::debug_value(clip.y0)},
         DebugField{"x1", base::debug_value(clip.x1)}, DebugField{"y1", base::debug_value(clip.y1)}},
        pretty);
}

// The sentences for the clip and the stride start with the name of the image concerned, so a
// reader can tell which side of the comparison was refused.
std::string to_string(const WordOverlapError& error) {
    return std::visit(
        base::Overloaded{
            [](const WordOverlapError::UnalignedOffset& e) {
                return fmt::format("Holder offset {} is not aligned to 32 bits", e.offset);
            },
            [](const WordOverlapError::NonFullClip& e) {
                // The clip's corners are left out of the sentence; debug_form is the one that
                // shows them.
                return fmt::format("{} holder overlap requires a full image clip", to_string(e.image));
            },
            [](const WordOverlapError::UnalignedStride& e) {
                // A dword has four bytes. A stride of 10 for the target reads "Target row stride
                // 10 does not contain complete dwords".
                return fmt::format("{} row stride {} does not contain complete dwords", to_string(e.image), e.stride);
            },
            [](const WordOverlapError::TooManyWords& e) {
                return fmt::format("Holder overlap needs {} word comparisons; maximum is {}", e.words, e.maximum);
            },
        },
        error.value);
}

// The handlers capture by reference because they pass pretty on; those of to_string need no
// capture.
std::string debug_form(const WordOverlapError& error, bool pretty) {
    return std::visit(
        base::Overloaded{
            [&](const WordOverlapError::UnalignedOffset& e) {
                return base::debug_record("UnalignedOffset", {DebugField{"offset", base::debug_value(e.offset)}},
                                          pretty);
            },
            [&](const WordOverlapError::NonFullClip& e) {
                // The image is a single name and takes no layout choice, while the clip is a
                // record of its own and must follow the outer one.
                return base::debug_record(
                    "NonFullClip",
                    {DebugField{"image", debug_form(e.image)}, DebugField{"clip", debug_form(e.clip, pretty)}}, pretty);
            },
            [&](const WordOverlapError::UnalignedStride& e) {
                return base::debug_record(
                    "UnalignedStride",
                    {DebugField{"image", debug_form(e.image)}, DebugField{"stride", base::debug_value(e.stride)}},
                    pretty);
            },
            [&](const WordOverlapError::TooManyWords& e) {
                return base::debug_record("TooManyWords",
                                          {DebugField{"words", base::debug_value(e.words)},
                                           DebugField{"maximum", base::debug_value(e.maximum)}},
                                          pretty);
            },
        },
        error.value);
}

// A two-way choice: a kind other than ExtentOutsideImage gets the pixel-limit text, so a third
// kind would need its own branch here and in debug_form.
std::string to_string(const StampError& error) {
    return error.kind == StampError::Kind::ExtentOutsideImage ? "stamp extent exceeds its source image"
                                                              : "stamp extent exceeds the pixel-query limit";
}
// Tests the same kind as to_string, so the name and the sentence describe the same case.
std::string debug_form(const StampError& error, bool) {
    return error.kind == StampError::Kind::ExtentOutsideImage ? "ExtentOutsideImage" : "TooManyPixels";
}

// Five kinds are names without data; the two storage kinds add the expected and actual sizes,
// which only they print. There is no default case, so compilers that check enum switches can point
// out a kind that is not handled.
std::string debug_form(const MaskError& error, bool pretty) {
    switch (error.kind) {
        case MaskError::Kind::EmptyDimensions: return "EmptyDimensions";
        case MaskError::Kind::ShortStride: return "ShortStride";
        case MaskError::Kind::SizeOverflow: return "SizeOverflow";
        case MaskError::Kind::TooLarge: return "TooLarge";
        case MaskError::Kind::InvalidClip: return "InvalidClip";
        case MaskError::Kind::WrongStorageLength:
            return base::debug_record("WrongStorageLength",
                                      {DebugField{"expected", base::debug_value(error.expected)},
                                       DebugField{"actual", base::debug_value(error.actual)}},
                                      pretty);
        case MaskError::Kind::WrongPackedStorageLength:
            return base::debug_record("WrongPackedStorageLength",
                                      {DebugField{"expected", base::debug_value(error.expected)},
                                       DebugField{"actual", base::debug_value(error.actual)}},
                                      pretty);
    }
    // Reached only by a kind value that matches no case; the text is then empty.
    return {};
}

// Only the two size mismatches have wording of their own. The rest share a prefix followed by the
// debug name, as in "invalid monochrome storage: ShortStride", so renaming a kind in debug_form
// changes this text as well.
std::string to_string(const MaskError& error) {
    switch (error.kind) {
        case MaskError::Kind::WrongStorageLength:
            // The sentence names the actual size first, while the debug record lists the expected
            // one first. The placeholders look alike, so a swap of the arguments would go
            // unnoticed by the compiler.
            return fmt::format("mask storage has {} bytes; expected {}", error.actual, error.expected);
        case MaskError::Kind::WrongPackedStorageLength:
            return fmt::format("packed source has {} bytes; expected {}", error.actual, error.expected);
        default: return "invalid monochrome storage: " + debug_form(error);
    }
}

// A failed holder comparison keeps its cause: an unaligned offset of 3 reads "Contact holder
// comparison failed: Holder offset 3 is not aligned to 32 bits".
std::string to_string(const ContactRegistryError& error) {
    using E = ContactRegistryError;
    return std::visit(
        base::Overloaded{
            [](const E::TooManyBodies& e) {
                return fmt::format("Contact registry has {} bodies; limit is {}", e.bodies, e.limit);
            },
            [](const E::TooManyBucketSlots& e) {
                // The number is worded as the bound that was exceeded, not as a count of slots
                // found.
                return fmt::format("Contact registry exceeds {} bucket slots", e.slots);
            },
            [](const E::InitialFlagsMismatch& e) {
                // Both numbers are printed because the error is that they differ, and neither
                // alone says which is off.
                return fmt::format("Contact registry has {} bodies but {} initial exclusion flags", e.bodies, e.flags);
            },
            [](const E::InvalidBucketReference& e) {
                // Category and slot tell where the reference stands, body tells what it points to;
                // the arguments must keep that order.
                return fmt::format("Contact category {}, slot {} references missing body {}", e.category, e.slot,
                                   e.body);
            },
            [](const E::DuplicateBodyId& e) {
                return fmt::format("Contact body identity {} is duplicated", e.identity);
            },
            [](const E::BaselineNotPrepared&) {
                // Built as a std::string because std::visit needs the same return type from each
                // handler, and a bare literal would give a pointer.
                return std::string("A nonzero contact query requires a prepared current baseline");
            },
            [](const E::Overlap& e) { return fmt::format("Contact holder comparison failed: {}", to_string(e.error)); },
        },
        error.value);
}

// The helper follows the shape of the alternative: a record for named fields, a unit for one
// without data, and a tuple for the wrapped overlap error.
std::string debug_form(const ContactRegistryError& error, bool pretty) {
    using E = ContactRegistryError;
    return std::visit(
        base::Overloaded{
            [&](const E::TooManyBodies& e) {
                return base::debug_record("TooManyBodies",
                                          {DebugField{"bodies", base::debug_value(e.bodies)},
                                           DebugField{"limit", base::debug_value(e.limit)}},
                                          pretty);
            },
            [&](const E::TooManyBucketSlots& e) {
                // One field is still written as a record, so that its name appears next to the
                // number.
                return base::debug_record("TooManyBucketSlots", {DebugField{"slots", base::debug_value(e.slots)}},
                                          pretty);
            },
            [&](const E::InitialFlagsMismatch& e) {
                return base::debug_record("InitialFlagsMismatch",
                                          {DebugField{"bodies", base::debug_value(e.bodies)},
                                           DebugField{"flags", base::debug_value(e.flags)}},
                                          pretty);
            },
            [&](const E::InvalidBucketReference& e) {
                // The fields stand in the same order as in the sentence of to_string, which makes
                // the two texts easy to compare.
                return base::debug_record(
                    "InvalidBucketReference",
                    {DebugField{"category", base::debug_value(e.category)},
                     DebugField{"slot", base::debug_value(e.slot)}, DebugField{"body", base::debug_value(e.body)}},
                    pretty);
            },
            [&](const E::DuplicateBodyId& e) {
                return base::debug_record("DuplicateBodyId", {DebugField{"identity", base::debug_value(e.identity)}},
                                          pretty);
            },
            [&](const E::BaselineNotPrepared&) { return base::debug_unit("BaselineNotPrepared"); },
            [&](const E::Overlap& e) { return base::debug_tuple("Overlap", debug_form(e.error, pretty), pretty); },
        },
        error.value);
}

// A plain struct with one meaning, so no variant is visited. A request of 40 against a maximum of
// 32 reads "Ground search limit 40 exceeds the supported maximum 32".
std::string to_string(const GroundStepError& error) {
    return fmt::format("Ground search limit {} exceeds the supported maximum {}", error.requested, error.maximum);
}
std::string debug_form(const GroundStepError& error, bool pretty) {
    // The label is a fixed text and differs from the type's name; a search for GroundStepError
    // does not find it in the output.
    return base::debug_record("SearchLimitExceeded",
                              {DebugField{"requested", base::debug_value(error.requested)},
                               DebugField{"maximum", base::debug_value(error.maximum)}},
                              pretty);
}

// The outer label tells which part of the terrain query failed, and the inner text carries the
// details of that part. The inner error is rendered first and embedded as a finished string.
std::string debug_form(const TerrainQueryError& error, bool pretty) {
    return std::visit(base::Overloaded{
                          [&](const TerrainQueryError::Ground& e) {
                              return base::debug_tuple("Ground", debug_form(e.error, pretty), pretty);
                          },
                          [&](const TerrainQueryError::Footprint& e) {
                              return base::debug_tuple("Footprint", debug_form(e.error, pretty), pretty);
                          },
                      },
                      error.value);
}

// These texts also reach the reader through MovementPreparedError, which adds no prefix. Each one
// therefore names the provider itself.
std::string to_string(const ProviderPhaseError& error) {
    using E = ProviderPhaseError;
    return std::visit(
        base::Overloaded{
            [](const E::CursorOutOfBounds& e) {
                // The offset identifies the cursor: check_cursors passes 0x1c for the write index
                // and 0x20 for the read index. A write index of 16 reads "provider cursor +0x1c is
                // outside its sixteen slots: 0x10".
                return fmt::format("provider cursor +{:#x} is outside its sixteen slots: {:#x}", e.offset, e.word);
            },
            [](const E::IntegerDivideByZero&) { return std::string("provider phase divisor is zero"); },
            [](const E::IntegerQuotientOverflow&) {
                // Raised by provider_phase_step for the smallest 32-bit value divided by -1.
                return std::string("provider phase signed division quotient exceeds a word");
            },
            [](const E::FixedDivision& e) { return fmt::format("provider carried delta: {}", to_string(e.error)); },
        },
        error.value);
}

// The two arithmetic errors hold no operands, so their names are all there is to show.
std::string debug_form(const ProviderPhaseError& error, bool pretty) {
    using E = ProviderPhaseError;
    return std::visit(
        base::Overloaded{
            [&](const E::CursorOutOfBounds& e) {
                return base::debug_record(
                    "CursorOutOfBounds",
                    {DebugField{"offset", base::debug_value(e.offset)}, DebugField{"word", base::debug_value(e.word)}},
                    pretty);
            },
            [&](const E::IntegerDivideByZero&) { return base::debug_unit("IntegerDivideByZero"); },
            [&](const E::IntegerQuotientOverflow&) { return base::debug_unit("IntegerQuotientOverflow"); },
            [&](const E::FixedDivision& e) {
                // Wraps the fixed-point error from the carried delta, so the output shows both the
                // place and the kind of failure.
                return base::debug_tuple("FixedDivision", debug_form(e.error, pretty), pretty);
            },
        },
        error.value);
}

// Record indices are printed in decimal, resources and loop words in hexadecimal with 0x. Each
// text starts with "movement metadata" and can stand without a prefix.
std::string to_string(const MovementResourceError& error) {
    using E = MovementResourceError;
    return std::visit(base::Overloaded{
                          [](const E::InvalidResource& e) {
                              return fmt::format("movement metadata record {} has unsupported resource {:#x}", e.index,
                                                 e.resource);
                          },
                          [](const E::CapacityExceeded& e) {
                              // The maximum is taken from the constant and is not stored in the
                              // error, so a change of the capacity changes this text without
                              // touching the code that reports it.
                              return fmt::format("movement metadata has {} records; maximum is {}", e.count,
                                                 kMovementResourceCapacity);
                          },
                          [](const E::InvalidLoopWord& e) {
                              return fmt::format("movement metadata record {} has non-normalized loop word {:#x}",
                                                 e.index, e.loop_word);
                          },
                          [](const E::DuplicateResource& e) {
                              // Here index comes before previous_index: resource 5 with index 4
                              // and previous_index 1 reads "movement metadata resource 0x5 repeats
                              // record 4 at 1".
                              return fmt::format("movement metadata resource {:#x} repeats record {} at {}", e.resource,
                                                 e.index, e.previous_index);
                          },
                          [](const E::MissingResource& e) {
                              // A resource that was not supplied has no record, so there is no
                              // index to name.
                              return fmt::format("movement metadata resource {:#x} is not supplied", e.resource);
                          },
                      },
                      error.value);
}

// The values go through debug_value without the hexadecimal format that to_string asks for, so the
// same resource need not look alike in both texts.
std::string debug_form(const MovementResourceError& error, bool pretty) {
    using E = MovementResourceError;
    return std::visit(base::Overloaded{
                          [&](const E::InvalidResource& e) {
                              return base::debug_record("InvalidResource",
                                                        {DebugField{"index", base::debug_value(e.index)},
                                                         DebugField{"resource", base::debug_value(e.resource)}},
                                                        pretty);
                          },
                          [&](const E::CapacityExceeded& e) {
                              // Shows the count alone; the limit appears only in the sentence.
                              return base::debug_record("CapacityExceeded",
                                                        {DebugField{"count", base::debug_value(e.count)}}, pretty);
                          },
                          [&](const E::InvalidLoopWord& e) {
                              return base::debug_record("InvalidLoopWord",
                                                        {DebugField{"index", base::debug_value(e.index)},
                                                         DebugField{"loop_word", base::debug_value(e.loop_word)}},
                                                        pretty);
                          },
                          [&](const E::DuplicateResource& e) {
                              // Both record indices are labelled, which settles which is the
                              // earlier one without knowing the word order of the sentence.
                              return base::debug_record(
                                  "DuplicateResource",
                                  {DebugField{"resource", base::debug_value(e.resource)},
                                   DebugField{"index", base::debug_value(e.index)},
                                   DebugField{"previous_index", base::debug_value(e.previous_index)}},
                                  pretty);
                          },
                          [&](const E::MissingResource& e) {
                              return base::debug_record(
                                  "MissingResource", {DebugField{"resource", base::debug_value(e.resource)}}, pretty);
                          },
                      },
                      error.value);
}

// Gathers the errors of several steps behind one type. Resource and provider errors pass through
// word for word, since their own texts already name the area, while terrain errors get a prefix
// here.
std::string to_string(const MovementPreparedError& error) {
    using E = MovementPreparedError;
    return std::visit(base::Overloaded{
                          [](const E::EntryTail& e) {
                              // Offset and word are both hexadecimal, so offset 8 with word 1 ends
                              // in "+0x8=0x1".
                              return fmt::format("unavailable prepared entry tail +{:#x}={:#x}", e.offset, e.word);
                          },
                          [](const E::UnsupportedProfile& e) {
                              return fmt::format("unavailable prepared movement profile: {}", e.name);
                          },
                          [](const E::RequestsFull&) { return std::string("movement request capacity exceeded"); },
                          [](const E::Terrain& e) {
                              // The terrain error is itself a variant and is opened here, because
                              // its two cases get different prefixes.
                              return std::visit(base::Overloaded{
                                                    [](const TerrainQueryError::Ground& g) {
                                                        // For the request of 40 above, the whole text is
                                                        // "movement terrain search: Ground search limit 40
                                                        // exceeds the supported maximum 32". Adding a
                                                        // std::string to the literal gives the std::string
                                                        // that the other handlers return.
                                                        return "movement terrain search: " + to_string(g.error);
                                                    },
                                                    [](const TerrainQueryError::Footprint& f) {
                                                        return "movement terrain footprint: " + to_string(f.error);
                                                    },
                                                },
                                                e.error.value);
                          },
                          [](const E::UnsupportedEntry& e) {
                              // Reads from the old mode to the new one: 1 and 2 give "0x1->0x2".
                              // Swapped arguments would describe the opposite change.
                              return fmt::format("unavailable prepared entry {:#x}->{:#x}", e.old_mode, e.new_mode);
                          },
                          [](const E::ActionsFull&) { return std::string("movement action capacity exceeded"); },
                          [](const E::Resource& e) { return to_string(e.error); },
                          [](const E::UnsupportedAngle& e) {
                              // Printed as the raw word in hexadecimal, with no conversion to
                              // degrees.
                              return fmt::format("unavailable original launch angle {:#x}", e.angle);
                          },
                          [](const E::Provider& e) { return to_string(e.error); },
                      },
                      error.value);
}

// The nesting can be three deep, with Terrain around Ground around the search limit. The pretty
// choice travels through all of them, so one output does not mix two layouts.
std::string debug_form(const MovementPreparedError& error, bool pretty) {
    using E = MovementPreparedError;
    return std::visit(
        base::Overloaded{
            [&](const E::EntryTail& e) {
                return base::debug_record(
                    "EntryTail",
                    {DebugField{"offset", base::debug_value(e.offset)}, DebugField{"word", base::debug_value(e.word)}},
                    pretty);
            },
            [&](const E::UnsupportedProfile& e) {
                // The name is text and not a number, so it goes through debug_quoted instead of
                // debug_value.
                return base::debug_record("UnsupportedProfile", {DebugField{"name", base::debug_quoted(e.name)}},
                                          pretty);
            },
            [&](const E::RequestsFull&) { return base::debug_unit("RequestsFull"); },
            [&](const E::Terrain& e) { return base::debug_tuple("Terrain", debug_form(e.error, pretty), pretty); },
            [&](const E::UnsupportedEntry& e) {
                // The labels old_mode and new_mode replace the arrow of the sentence.
                return base::debug_record("UnsupportedEntry",
                                          {DebugField{"old_mode", base::debug_value(e.old_mode)},
                                           DebugField{"new_mode", base::debug_value(e.new_mode)}},
                                          pretty);
            },
            [&](const E::ActionsFull&) { return base::debug_unit("ActionsFull"); },
            [&](const E::Resource& e) { return base::debug_tuple("Resource", debug_form(e.error, pretty), pretty); },
            [&](const E::UnsupportedAngle& e) {
                return base::debug_record("UnsupportedAngle", {DebugField{"angle", base::debug_value(e.angle)}},
                                          pretty);
            },
            [&](const E::Provider& e) { return base::debug_tuple("Provider", debug_form(e.error, pretty), pretty); },
        },
        error.value);
}

// Each alternative stands for a different reason why no result exists, and only the last depends
// on a particular force, so only that one stores it.
std::string to_string(const Constructor198Unavailable& error) {
    using E = Constructor198Unavailable;
    return std::visit(
        base::Overloaded{
            [](const E::ZeroRegistryForce&) {
                return std::string("constructor198 cannot terminate with zero registry force");
            },
            [](const E::AlternatingMinimum&) {
                return std::string(
                    "constructor198 forceMIN alternates velocityMIN/0 and cannot reach its signed threshold");
            },
            [](const E::WrappedControlDomain& e) {
                // The number follows the word directly, so a force of 7 reads "force7". The two
                // literals are joined into one format string, and the space at the end of the
                // first keeps "its" and "threshold" apart.
                return fmt::format(
                    "constructor198 force{} requires signed velocity/lookahead overflow before its "
                    "threshold; that wrapped control domain is unavailable",
                    e.force);
            },
        },
        error.value);
}

// Only the handler with a field needs pretty, so the two others capture nothing.
std::string debug_form(const Constructor198Unavailable& error, bool pretty) {
    using E = Constructor198Unavailable;
    return std::visit(base::Overloaded{
                          [](const E::ZeroRegistryForce&) { return base::debug_unit("ZeroRegistryForce"); },
                          [](const E::AlternatingMinimum&) { return base::debug_unit("AlternatingMinimum"); },
                          [&](const E::WrappedControlDomain& e) {
                              return base::debug_record("WrappedControlDomain",
                                                        {DebugField{"force", base::debug_value(e.force)}}, pretty);
                          },
                      },
                      error.value);
}

// The rejected weapon or team is shown as a single unnamed value, since the label already says
// what the number is. An overflow of the weights keeps no number.
std::string debug_form(const WeaponWeightError& error, bool pretty) {
    using E = WeaponWeightError;
    return std::visit(base::Overloaded{
                          [&](const E::InvalidWeapon& e) {
                              return base::debug_tuple("InvalidWeapon", base::debug_value(e.weapon), pretty);
                          },
                          [&](const E::InvalidTeam& e) {
                              return base::debug_tuple("InvalidTeam", base::debug_value(e.team), pretty);
                          },
                          [](const E::WeightOverflow&) { return base::debug_unit("WeightOverflow"); },
                      },
                      error.value);
}

// Covers both uses of a PlacementPool: the first two alternatives come from create, the last from
// take on an exhausted pool.
std::string debug_form(const PlacementError& error, bool pretty) {
    using E = PlacementError;
    return std::visit(base::Overloaded{
                          [&](const E::TooManyKeys& e) {
                              return base::debug_tuple("TooManyKeys", base::debug_value(e.count), pretty);
                          },
                          [&](const E::DuplicateKey& e) {
                              // The key is the one packed number, not a pair of coordinates.
                              // 32768100 is 0x01F40064, which place_roster would unpack to x 500
                              // and y 100.
                              return base::debug_tuple("DuplicateKey", base::debug_value(e.key), pretty);
                          },
                          [](const E::Empty&) { return base::debug_unit("Empty"); },
                      },
                      error.value);
}

// The alternatives follow the checks of place_roster, which stops at the first failure, so an
// error says nothing about problems further along in the configuration.
std::string debug_form(const RosterError& error, bool pretty) {
    using E = RosterError;
    return std::visit(
        base::Overloaded{
            [&](const E::InvalidTeamCount& e) {
                // The value is the number of teams filled before the first missing one: 0 when
                // team 1 is empty, 1 when team 2 is.
                return base::debug_tuple("InvalidTeamCount", base::debug_value(e.leading), pretty);
            },
            [&](const E::TooManyRevivo& e) {
                // The total over all teams, including those behind a gap, because the sum is
                // checked before the single counts.
                return base::debug_tuple("TooManyRevivo", base::debug_value(e.total), pretty);
            },
            [&](const E::InvalidCount& e) {
                // Team numbers count from 1. With counts 9 and 2 the record shows team 1 and count
                // 9, as two teams allow at most 8 each.
                return base::debug_record(
                    "InvalidCount",
                    {DebugField{"team", base::debug_value(e.team)}, DebugField{"count", base::debug_value(e.count)}},
                    pretty);
            },
            [&](const E::InvalidHealth& e) {
                // The kelbo number also counts from 1, so it is one more than the index into the
                // configured health values. The health shown lies outside 1 to 200.
                return base::debug_record(
                    "InvalidHealth",
                    {DebugField{"team", base::debug_value(e.team)}, DebugField{"kelbo", base::debug_value(e.kelbo)},
                     DebugField{"health", base::debug_value(e.health)}},
                    pretty);
            },
            [](const E::MissingPlacements&) { return base::debug_unit("MissingPlacements"); },
            [&](const E::Placement& e) { return base::debug_tuple("Placement", debug_form(e.error, pretty), pretty); },
        },
        error.value);
}

// The parts are not padded, so these texts do not sort in version order: "1.10.0" comes before
// "1.9.0".
std::string to_string(const VersionNumber& version) {
    return fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
}

// A value other than Session reads as "landscape", so a further origin would need its own branch.
std::string to_string(ValueOrigin origin) { return origin == ValueOrigin::Session ? "session" : "landscape"; }

}  // namespace kx::sim
