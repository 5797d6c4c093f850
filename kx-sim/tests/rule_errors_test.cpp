/*
 * Fixes the exact text of the simulation's error values. to_string gives the message for people,
 * in which an outer error may put its own context before the inner message, while debug_form shows
 * the nesting of alternatives and their fields. The tests build errors by hand, from single values
 * to several levels of wrapping, and compare whole strings, so a changed word, number base or
 * field order fails here.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/sim/movement_errors.hpp"

namespace kx::sim {
namespace {

using Dry = DryMotionError<MovementPreparedError>;
using Sweep = MotionSweepError<MovementPreparedError>;

TEST(RuleErrors, ActorSlotWrapsControllerMessage) {
    // The message joins the slot number from the wrapper to the text of the controller error
    // inside it.
    const MovementSessionError error{MovementSessionError::Actor{3, {PreparedControlError::EventsFull{}}}};
    EXPECT_EQ(to_string(error), "movement actor slot 3: prepared control input capacity exceeded");
    // fmt formatting must give the same text as to_string, so that a message reads alike whichever
    // way it is produced.
    EXPECT_EQ(fmt::format("{}", error), to_string(error));
    EXPECT_EQ(debug_form(error), "Actor { slot: 3, error: EventsFull }");
}

// Each layer decides for itself whether it adds text: Physics adds none to the message, Sweep adds
// "dry motion sweep: ". debug_form shows both layers, so it tells apart errors that read the same
// as messages.
TEST(RuleErrors, NestedTemplatesCompose) {
    const PreparedControlError error{
        PreparedControlError::Physics{Dry{Dry::Sweep{Sweep{Sweep::DisplacementExceeded{-12, 40, 32}}}}}};
    EXPECT_EQ(to_string(error), "dry motion sweep: Motion displacement (-12, 40) exceeds 32 pixels");
    EXPECT_EQ(debug_form(error), "Physics(Sweep(DisplacementExceeded { x: -12, y: 40, maximum_pixels: 32 }))");
    // With true as second argument each level goes on its own lines, indented by four spaces, with
    // a comma after every field and closing bracket except the outermost.
    EXPECT_EQ(debug_form(error, true),
              "Physics(\n"
              "    Sweep(\n"
              "        DisplacementExceeded {\n"
              "            x: -12,\n"
              "            y: 40,\n"
              "            maximum_pixels: 32,\n"
              "        },\n"
              "    ),\n"
              ")");
}

TEST(RuleErrors, HexPlaceholders) {
    using Contact = KelboContactError<MovementPreparedError>;
    // The response word is padded to eight hex digits, so 26 becomes 0x0000001a. The cursor and
    // entry numbers below are not padded: 16 gives 0x10 and 255 gives 0xff.
    EXPECT_EQ(to_string(Contact{Contact::Base{BaseResponseError{26}}}),
              "kelbo contact base response: body contact response word 0x0000001a is unsupported");
    EXPECT_EQ(to_string(ProviderPhaseError{ProviderPhaseError::CursorOutOfBounds{16, 255}}),
              "provider cursor +0x10 is outside its sixteen slots: 0xff");
    EXPECT_EQ(to_string(MovementPreparedError{MovementPreparedError::UnsupportedEntry{0x65, 0x78}}),
              "unavailable prepared entry 0x65->0x78");
}

TEST(RuleErrors, MessageTable) {
    // Each row holds its own copy of the text, so it doesn't depend on the temporary error it was
    // made from.
    struct Case {
        std::string text;
        std::string expected;
    };
    // Arguments don't always appear in the order given: WrongStorageLength takes the expected 12
    // before the actual 10, but the message names 10 first. Some limits, such as the maximum of 19
    // records, belong to the message and not to the error value. The last two rows are plain
    // values, not errors.
    const Case cases[] = {
        {to_string(MaskError{MaskError::Kind::ShortStride}), "invalid monochrome storage: ShortStride"},
        {to_string(MaskError{MaskError::Kind::WrongStorageLength, 12, 10}), "mask storage has 10 bytes; expected 12"},
        {to_string(MovementResourceError{MovementResourceError::CapacityExceeded{20}}),
         "movement metadata has 20 records; maximum is 19"},
        {to_string(MovementSessionError::bounds("match actor slot")), "movement session: invalid match actor slot"},
        {to_string(MovementSessionError{MovementSessionError::TickExhausted{}}), "movement session tick exhausted"},
        {to_string(MovementSessionError{MovementSessionError::UnsupportedEvent{0x3ff}}),
         "unavailable movement input 0x3ff"},
        {to_string(WordOverlapError{WordOverlapError::NonFullClip{OverlapImage::ShiftedSource, {0, 0, 4, 4}}}),
         "ShiftedSource holder overlap requires a full image clip"},
        {to_string(ContactRegistryError{ContactRegistryError::Overlap{{WordOverlapError::UnalignedOffset{3}}}}),
         "Contact holder comparison failed: Holder offset 3 is not aligned to 32 bits"},
        {to_string(MovementPreparedError{
             MovementPreparedError::Terrain{{TerrainQueryError::Ground{GroundStepError{40, 32}}}}}),
         "movement terrain search: Ground search limit 40 exceeds the supported maximum 32"},
        {to_string(MovementPreparedError{
             MovementPreparedError::Terrain{{TerrainQueryError::Footprint{{StampError::Kind::TooManyPixels}}}}}),
         "movement terrain footprint: stamp extent exceeds the pixel-query limit"},
        {to_string(Constructor198Unavailable{Constructor198Unavailable::WrappedControlDomain{-5}}),
         "constructor198 force-5 requires signed velocity/lookahead overflow before its threshold; that wrapped "
         "control domain is unavailable"},
        {to_string(ProviderPhaseError{ProviderPhaseError::FixedDivision{{FixedDivisionError::Kind::DivideByZero}}}),
         "provider carried delta: fixed division denominator is zero"},
        {to_string(MovementError{
             MovementError::Walk{{WalkError<MovementPreparedError>::Ground{{MovementPreparedError::RequestsFull{}}}}}}),
         "Walking ground query failed: movement request capacity exceeded"},
        {to_string(CommonControlError{CommonControlError::Service{{MovementPreparedError::ActionsFull{}}}}),
         "common-control entry service: movement action capacity exceeded"},
        {to_string(Dry{Dry::UnsupportedWaterProfile{0x40, -3, 696}}),
         "unsupported wet motion profile: mask 0x40, Y -3, line 696"},
        {to_string(VersionNumber{0, 2, 3}), "0.2.3"},
        {to_string(ValueOrigin::Landscape), "landscape"},
    };
    // A mismatch prints both strings, which is enough to find the row, so rows need no names.
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(RuleErrors, DiagnosticOnlyForms) {
    EXPECT_EQ(debug_form(RosterError{RosterError::InvalidCount{2, 7}}), "InvalidCount { team: 2, count: 7 }");
    // The outer alternative stays visible around the pool's own error, which separates it from a
    // bare DuplicateKey(5).
    EXPECT_EQ(debug_form(RosterError{RosterError::Placement{{PlacementError::DuplicateKey{5}}}}),
              "Placement(DuplicateKey(5))");
    EXPECT_EQ(debug_form(WeaponWeightError{WeaponWeightError::WeightOverflow{}}), "WeightOverflow");
    // Quotes inside a text field are escaped with backslashes, so the end of the field stays
    // clear.
    EXPECT_EQ(debug_form(MovementSessionError::bounds("a \"quoted\" name")),
              "Bounds { name: \"a \\\"quoted\\\" name\" }");
    // The clip's corners appear only in this form; the message for the same alternative says just
    // that a full clip is required.
    EXPECT_EQ(debug_form(WordOverlapError{WordOverlapError::NonFullClip{OverlapImage::Target, {0, 0, 4, 3}}}),
              "NonFullClip { image: Target, clip: ClipRect { x0: 0, y0: 0, x1: 4, y1: 3 } }");
}

}  // namespace
}  // namespace kx::sim
