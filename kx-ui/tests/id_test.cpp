#include "kx/ui/id.hpp"

#include <cstdlib>
#include <new>
#include <optional>

#include <gtest/gtest.h>

namespace {
// Counts global allocations so the test can show that deriving an Id allocates nothing.
thread_local std::size_t g_allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kx::ui {
namespace {

TEST(Id, KnownVectors) {
    const Id abc = Id::make("abc");
    EXPECT_EQ(abc.value(), 0xef09e0f4895a251dULL);
    EXPECT_EQ(Id::make("").value(), 0x30406ea523c53defULL);
    EXPECT_EQ(Id::with(abc, "x").value(), 0xfa2d5826f11fe208ULL);
    EXPECT_EQ(Id::child_str(abc, "x"), Id::with(abc, "x"));
    EXPECT_EQ(Id::from_str_index("row", 3).value(), 0xd23a232ad68ac9adULL);
    EXPECT_EQ(Id::from_record(std::uint64_t{5}, "abc").value(), 0x3a3a31a10d10e664ULL);
}

TEST(Id, ItemBoundariesAndWidthsMatter) {
    EXPECT_NE(Id::from_pair("ab", "c"), Id::from_pair("a", "bc"));
    EXPECT_NE(Id::make("n", std::uint32_t{7}), Id::make("n", std::uint64_t{7}));
    EXPECT_NE(Id::from_record(std::nullopt, "abc"), Id::from_record(std::uint64_t{0}, "abc"));
    EXPECT_EQ(Id::from_text("menu-play"), Id::make(std::string("menu-play")));
}

TEST(Id, PiecewiseHashingEqualsOneMessage) {
    // Texts longer than a block, split at every offset, hash like the whole.
    const std::string text = "original-frontend-popup-anchor";
    IdHasher whole;
    whole.bytes(text.data(), text.size());
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        IdHasher parts;
        parts.bytes(text.data(), cut);
        parts.bytes(text.data() + cut, text.size() - cut);
        EXPECT_EQ(parts.finish(), whole.finish()) << cut;
    }
}

TEST(Id, NumbersHashAsTheirLittleEndianBytesAtEveryOffset) {
    // A number item lands at any position within the pending word.
    const std::uint64_t n = 0x0807060504030201ULL;
    const std::uint8_t le_bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (std::size_t lead = 0; lead < 8; ++lead) {
        const std::string prefix(lead, 'p');
        for (std::size_t width : {1u, 2u, 4u, 8u}) {
            IdHasher items;
            items.bytes(prefix.data(), prefix.size());
            if (width == 1) items.item(static_cast<std::uint8_t>(n));
            if (width == 2) items.item(static_cast<std::uint16_t>(n));
            if (width == 4) items.item(static_cast<std::uint32_t>(n));
            if (width == 8) items.item(n);
            items.item(std::uint64_t{n});  // and a second one after it
            IdHasher raw;
            raw.bytes(prefix.data(), prefix.size());
            raw.bytes(le_bytes, width);
            raw.bytes(le_bytes, 8);
            EXPECT_EQ(items.finish(), raw.finish()) << lead << " " << width;
        }
    }
}

TEST(Id, ZeroAndOneBecomeOne) {
    EXPECT_EQ(Id::from_hash(0).value(), 1u);
    EXPECT_EQ(Id::from_hash(1).value(), 1u);
    EXPECT_EQ(Id::from_hash(2).value(), 2u);
}

TEST(Id, DerivingAllocatesNothing) {
    const std::string long_key(200, 'k');
    const std::size_t before = g_allocations;
    const Id parent = Id::make("menu-results-team");
    const Id a = Id::with_number("menu-results-team", 3);
    const Id b = Id::make(parent, std::string_view(long_key), std::uint16_t{9}, true, std::optional<std::uint64_t>{4});
    const std::size_t after = g_allocations;
    EXPECT_EQ(after, before);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace kx::ui
