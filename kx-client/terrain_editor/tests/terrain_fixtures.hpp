// Small terrain documents for the editor's tests: settings that validate and
// complete 1920 × 696 landscapes written by the testkit.
#pragma once

#include <memory>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/client/terrain_editor/terrain_document.hpp"
#include "kx/testkit/landscape.hpp"

namespace kx::client::terrain_editor::testing {

inline TerrainSettings valid_settings() {
    TerrainSettings s;
    s.theme = "Data/LEVEL/CHEESE";
    s.water = "Data/Water/Purple";
    s.roughness_first = 50;
    s.roughness_second = 50;
    s.object_amount = 100;
    return s;
}

// A complete landscape; `variant` changes one placement so that two
// landscapes differ.
inline SharedBytes landscape_bytes(std::uint32_t variant = 0, std::uint32_t border = 0) {
    testkit::LandscapeSpec spec = testkit::generated_landscape();
    spec.border_word = border;
    spec.placements0[0].first += variant;
    return std::make_shared<std::vector<std::uint8_t>>(testkit::write_landscape(spec));
}

inline TerrainDocument landscape_document(std::uint32_t variant = 0, TerrainSettings s = valid_settings()) {
    auto document = TerrainDocument::from_landscape(landscape_bytes(variant, s.border), s);
    KX_CHECK(document.has_value(), "the fixture landscape is a complete terrain");
    return std::move(*document);
}

}  // namespace kx::client::terrain_editor::testing
