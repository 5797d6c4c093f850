// The sample folder's match resources, loaded once per test executable and
// copied into each test that adds to them.
#pragma once

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/resources/load_match_resources.hpp"

#include "sample_folder.hpp"

namespace kx::client::hotseat_match::resources {

inline PreparedMatchResources loaded_sample() {
    static const PreparedMatchResources loaded = [] {
        const SampleFolder folder;
        auto r = load_match_resources(folder, {std::string(kSampleLand), std::string(kSampleGfx)}, std::nullopt, true);
        EXPECT_TRUE(r.has_value()) << r.error();
        return r ? std::move(*r) : PreparedMatchResources{};
    }();
    return loaded;
}

inline std::size_t count_of(const PreparedMatchResources& r, std::uint32_t id) {
    return static_cast<std::size_t>(std::ranges::count(r.sprites, id, &PreparedSprite::id));
}

inline std::ptrdiff_t position_of(const PreparedMatchResources& r, std::uint32_t id) {
    const auto it = std::ranges::find(r.sprites, id, &PreparedSprite::id);
    return it == r.sprites.end() ? -1 : it - r.sprites.begin();
}

}  // namespace kx::client::hotseat_match::resources
