#include "kx/ui/text/layout_cache.hpp"

#include <limits>
#include <list>
#include <random>
#include <string>
#include <unordered_map>

#include <gtest/gtest.h>

#include "kx/ui/text/text_engine.hpp"

#include "text_fake_font.hpp"

namespace kx::ui {
namespace {

constexpr float kUnboundedWidth = std::numeric_limits<float>::infinity();

LayoutJob job_of(std::string text) {
    return LayoutJob::simple(std::move(text), FontId::proportional(10.0f), Color32::kWhite, kUnboundedWidth);
}

std::string key_of(const LayoutJob& job) {
    std::string k;
    EXPECT_TRUE(write_layout_key({}, job, k));
    return k;
}

TEST(LayoutCache, IdentityCoversEveryLayoutField) {
    const LayoutJob base = job_of("hello");
    LayoutJob centred = base;
    centred.halign = HorizontalAlign::Center;
    LayoutJob red = base;
    red.sections[0].format.color = Color32::from_rgb(255, 0, 0);
    LayoutJob named = base;
    named.sections[0].format.font_id.family = FontFamily::named("menu:body");
    EXPECT_NE(key_of(base), key_of(centred));
    EXPECT_NE(key_of(base), key_of(red));
    EXPECT_NE(key_of(base), key_of(named));
    EXPECT_EQ(key_of(base), key_of(job_of("hello")));
    // Layout of the identity: length, text, then the wrap fields.
    const std::string k = key_of(base);
    EXPECT_EQ(k.substr(0, 8), std::string("\x05\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(k.substr(8, 5), "hello");
    EXPECT_EQ(k.size(), 8 + 5 + 4 + 8 + 1 + 1 + 8 + (4 + 8 + 8 + 4 + 1 + 4 + 1 + 4 + 4 + 4 + 4 + 4));
}

TEST(LayoutCache, OverLimitJobsAreLaidOutButNotCached) {
    LayoutCache cache;
    TextEngine engine(test::fake_resolver(), &cache);
    auto g = engine.layout_job(job_of(std::string(65'537, 'a')));
    EXPECT_FALSE(g->identity);
    EXPECT_EQ(g->glyphs.size(), 65'537u);
    EXPECT_EQ(cache.size(), 0u);
    auto small = engine.layout_job(job_of("abc"));
    ASSERT_TRUE(small->identity);
    EXPECT_EQ(engine.layout_job(job_of("abc")), small);  // the same shared galley
    EXPECT_EQ(cache.size(), 1u);
}

TEST(LayoutCache, EvictsTheLeastRecentlyUsedAndRefreshesOnHits) {
    LayoutCache cache;
    auto galley = std::make_shared<Galley>();
    for (int i = 0; i < 4096; ++i) cache.insert("k" + std::to_string(i), galley);
    EXPECT_EQ(cache.size(), 4096u);
    EXPECT_TRUE(cache.lookup("k0"));  // now the most recently used
    cache.insert("new", galley);
    EXPECT_EQ(cache.size(), 4096u);
    EXPECT_TRUE(cache.contains("k0"));
    EXPECT_FALSE(cache.contains("k1"));
    EXPECT_TRUE(cache.contains("new"));
    // In a full table an equal key still counts against the bound: the least
    // recently used entry (k2) goes first, then "new" replaces its old entry.
    const std::size_t before = cache.total_cost();
    const std::size_t k2_cost = 2 + 240;  // the key, and a galley without job, glyphs or rows
    cache.insert("new", galley);
    EXPECT_EQ(cache.size(), 4095u);
    EXPECT_FALSE(cache.contains("k2"));
    EXPECT_TRUE(cache.contains("k3"));
    EXPECT_TRUE(cache.contains("new"));
    EXPECT_EQ(cache.total_cost(), before - k2_cost);

    // With room, replacing a key keeps one entry and its cost.
    const std::size_t roomy = cache.total_cost();
    cache.insert("new", galley);
    EXPECT_EQ(cache.size(), 4095u);
    EXPECT_EQ(cache.total_cost(), roomy);
}

// Past its entry bound the cache keeps exactly the most recently used keys:
// a long run of random inserts and hits over more keys than it holds,
// checked against a plain list kept in the order of use.
TEST(LayoutCache, KeepsTheMostRecentlyUsedThroughEvictionsAndHits) {
    LayoutCache cache;
    auto galley = std::make_shared<Galley>();
    std::list<std::string> order;  // most recently used first
    std::unordered_map<std::string, std::list<std::string>::iterator> in_order;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick_key(0, 5999);
    for (int step = 0; step < 30'000; ++step) {
        const std::string key = "k" + std::to_string(pick_key(random));
        if (step % 3 == 0) {
            const auto at = in_order.find(key);
            ASSERT_EQ(cache.lookup(key) != nullptr, at != in_order.end()) << key;
            if (at != in_order.end()) order.splice(order.begin(), order, at->second);
            continue;
        }
        cache.insert(key, galley);
        // A full table gives up its least recently used entry first, even
        // when that is the key's own old entry.
        if (order.size() == kLayoutCacheEntries) {
            in_order.erase(order.back());
            order.pop_back();
        }
        if (const auto at = in_order.find(key); at != in_order.end()) order.erase(at->second);
        order.push_front(key);
        in_order[key] = order.begin();
    }
    ASSERT_EQ(cache.size(), order.size());
    for (const std::string& key : order) EXPECT_TRUE(cache.contains(key)) << key;
}

TEST(LayoutCache, AGalleyOverTheBudgetIsNotStored) {
    LayoutCache cache;
    auto big = std::make_shared<Galley>();
    big->positions.reserve(kLayoutCacheBytes / 8 + 1);
    cache.insert("big", big);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.total_cost(), 0u);
    // A large one that fits pushes the others out instead.
    auto mid = std::make_shared<Galley>();
    mid->positions.reserve(kLayoutCacheBytes / 16);
    cache.insert("a", mid);
    cache.insert("b", mid);
    EXPECT_FALSE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("b"));
}

}  // namespace
}  // namespace kx::ui
