// What the network lobby's tests share: the sample data folder in memory, a
// landscape generated from its first theme the way the terrain editor makes
// one and applied as the editor's document, and a setup shell holding the
// sample's schemes and two teams.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/shell/shell.hpp"
#include "kx/client/terrain_editor/terrain_document.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/terrain/output.hpp"

#include "sample_folder.hpp"

namespace kx::client::network_lobby::testing {

using hotseat_match::resources::SampleFolder;

inline constexpr std::string_view kTheme = "Data/LEVEL/ART";
inline constexpr std::string_view kThemeArchive = "Data/LEVEL/ART/Level.dir";
inline constexpr std::string_view kWater = "Data/Water/Blue";
inline constexpr std::string_view kLand = "Data/land.dat";
inline constexpr std::string_view kGfx = "Data/Gfx/Gfx.dir";

inline terrain_editor::TerrainSettings editor_settings(std::uint32_t object_code = 4242) {
    terrain_editor::TerrainSettings s;
    s.theme = std::string(kTheme);
    s.water = std::string(kWater);
    s.shape = 6;
    s.object_code = object_code;
    s.roughness_first = 35;
    s.roughness_second = 65;
    s.object_amount = 60;
    s.border = 0;  // the roof a generated open landscape stores
    return s;
}

// The landscape the editor generates from these settings, as its document.
inline terrain_editor::TerrainDocument generated_document(const SampleFolder& folder,
                                                          const terrain_editor::TerrainSettings& s) {
    terrain::GenerationRequest r;
    r.theme = s.theme;
    r.water = s.water;
    r.shape_seed = s.shape;
    r.object_seed = s.object_code;
    r.short_roughness = s.roughness_first;
    r.long_roughness = s.roughness_second;
    r.object_amount = s.object_amount;
    auto generated = terrain_generation::generate_landscape(folder, r);
    EXPECT_TRUE(generated) << (generated ? "" : generated.error());
    if (!generated) return {};
    auto document = terrain_editor::TerrainDocument::from_landscape(generated->lnd, s);
    EXPECT_TRUE(document) << (document ? "" : document.error());
    return document ? *document : terrain_editor::TerrainDocument{};
}

// One generation for every test that needs the editor's applied terrain.
inline const terrain_editor::TerrainDocument& applied_document() {
    static const terrain_editor::TerrainDocument document = generated_document(SampleFolder(), editor_settings());
    return document;
}

inline std::vector<std::uint8_t> sample_file(std::string_view path) { return SampleFolder().bytes(path); }

// The sample's option and weapon schemes and its two teams in slots 1 and 2,
// and `seed` typed when given.
inline shell::Shell sample_shell(std::string_view seed = {}) {
    shell::Shell s;
    EXPECT_TRUE(s.enter(0));
    EXPECT_TRUE(s.hotseat());
    auto options = s.import_options(sample_file("Options/Revivo.opt"));
    EXPECT_TRUE(options) << (options ? "" : options.error());
    auto weapons = s.import_weapons(sample_file("Weapons/Revivo.wep"));
    EXPECT_TRUE(weapons) << (weapons ? "" : weapons.error());
    auto teams = s.import_teams(sample_file("Teams/KXTEAM.st1"), {0, 1, -1, -1, -1, -1});
    EXPECT_TRUE(teams) << (teams ? "" : teams.error());
    if (!seed.empty()) {
        EXPECT_TRUE(s.edit_seed(seed));
    }
    return s;
}

}  // namespace kx::client::network_lobby::testing
