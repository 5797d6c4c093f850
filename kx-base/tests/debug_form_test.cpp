/*
 * Pins the exact text of record and tuple forms, on one line and indented. Entries are added in a
 * chain and finish() gives the string; the debug_ helpers do the same in one call. A nested form
 * is passed in as text already finished, so the inner one has to be built first and in the same
 * layout.
 */
#include "kx/base/debug_form.hpp"

#include <cstdint>

#include <gtest/gtest.h>

namespace kx::base {
namespace {

TEST(DebugForm, CompactShapes) {
    // A form without entries is the bare name, with no braces or parentheses.
    EXPECT_EQ(DebugForm::record("Empty").finish(), "Empty");
    EXPECT_EQ(DebugForm::tuple("Empty").finish(), "Empty");
    EXPECT_EQ(DebugForm::record("Truncated").field("offset", std::uint32_t{12}).field("needed", -4).finish(),
              "Truncated { offset: 12, needed: -4 }");
    EXPECT_EQ(DebugForm::tuple("Pair").value(std::uint8_t{255}).value(true).finish(), "Pair(255, true)");
    // The quotes come from debug_quoted; field() puts the text in as it is given.
    EXPECT_EQ(DebugForm::record("Name").field("name", debug_quoted("a\"b")).finish(), "Name { name: \"a\\\"b\" }");
    EXPECT_EQ(debug_record("R", {{"a", "1"}, {"b", debug_tuple("T", "2")}}), "R { a: 1, b: T(2) }");
    EXPECT_EQ(debug_unit("TickExhausted"), "TickExhausted");
}

TEST(DebugForm, PrettyIndentsNestedForms) {
    const std::string inner = debug_record("Inner", {{"x", "1"}}, true);
    EXPECT_EQ(inner, "Inner {\n    x: 1,\n}");
    // Each line of the inner text moves in by four more spaces, so x goes from four to eight.
    EXPECT_EQ(debug_record("Outer", {{"inner", inner}, {"y", "2"}}, true),
              "Outer {\n    inner: Inner {\n        x: 1,\n    },\n    y: 2,\n}");
    EXPECT_EQ(debug_tuple("Wrap", inner, true), "Wrap(\n    Inner {\n        x: 1,\n    },\n)");
    EXPECT_EQ(DebugForm::tuple("Two", true).value(1).value(2).finish(), "Two(\n    1,\n    2,\n)");
    EXPECT_EQ(DebugForm::record("Empty", true).finish(), "Empty");
}

TEST(DebugFormDeathTest, EntryOfTheWrongShapeIsAProgrammingError) {
    EXPECT_DEATH(DebugForm::tuple("T").field("x", "1"), "named field belongs in a record form");
    EXPECT_DEATH(DebugForm::record("R").value("1"), "unnamed value belongs in a tuple form");
}

}  // namespace
}  // namespace kx::base
