#include "kx/ui/context/typed_values.hpp"

#include <gtest/gtest.h>

#include "kx/ui/context/memory.hpp"

namespace kx::ui {
namespace {

TEST(TypedValues, TypesHaveSeparateSlots) {
    TypedValues v;
    const Id id = Id::make("section");
    v.set_temp_bool(id, true);
    EXPECT_FALSE(v.get_value<std::string>(id).has_value());
    EXPECT_EQ(v.temp_bool(id), true);
    v.insert_value<std::string>(id, "draft");
    v.take_value<std::uint64_t>(id);  // no value of that type: nothing happens
    EXPECT_EQ(v.get_value<std::string>(id), "draft");
    v.take_value<std::string>(id);
    EXPECT_FALSE(v.get_value<std::string>(id).has_value());
    EXPECT_EQ(v.temp_bool(id), true);
}

TEST(TypedValues, ReplacingReleasesTheOldValue) {
    TypedValues v;
    const Id id = Id::make("x");
    auto first = std::make_shared<int>(1);
    const std::weak_ptr<int> watch = first;
    v.insert_value(id, std::move(first));
    EXPECT_FALSE(watch.expired());
    v.insert_value(id, std::make_shared<int>(2));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(**v.get_value<std::shared_ptr<int>>(id), 2);
}

TEST(TypedValues, ReadsAreIndependentCopies) {
    TypedValues v;
    const Id id = Id::make("popup-rows");
    v.insert_value(id, std::vector<Id>{Id::make("a"), Id::make("b")});
    auto rows = *v.get_value<std::vector<Id>>(id);
    rows.clear();
    EXPECT_EQ(v.get_value<std::vector<Id>>(id)->size(), 2u);
    store_flag_pair(v, id, {1, 0});
    EXPECT_EQ(read_flag_pair(v, id), (FlagPair{1, 0}));
    v.insert_value(id, ContextHelp{"help", 3, true});
    EXPECT_EQ(read_context_help(v, id), (ContextHelp{"help", 3, true}));
}

TEST(Memory, SetAreaRectKeepsTheLast) {
    Memory m;
    const Id id = Id::make("dialog");
    m.set_area_rect(id, {{0, 0}, {1, 1}});
    m.set_area_rect(id, {{2, 2}, {3, 3}});
    EXPECT_EQ(m.area_rects.size(), 1u);
    EXPECT_EQ(m.area_rect(id), (Rect{{2, 2}, {3, 3}}));
}

}  // namespace
}  // namespace kx::ui
