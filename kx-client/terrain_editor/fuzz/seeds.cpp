// Seeds of the saved terrain target: a complete record with a canonical
// code and a preference, and one with a resolved blank code, each written by
// the record's own writer over a testkit landscape.
#include <cstdio>
#include <cstdlib>

#include "kx/client/terrain_editor/codec.hpp"
#include "kx/testkit/seed_corpus.hpp"

#include "../tests/terrain_fixtures.hpp"
#include "client_seeds.hpp"

namespace kx::client::fuzz_seeds {

namespace {

void write_record(const std::filesystem::path& dir, const char* name, const terrain_editor::TerrainDocument& d) {
    auto bytes = terrain_editor::TerrainSave::encode(d);
    if (!bytes) {
        std::fprintf(stderr, "saved terrain seed: %s\n", bytes.error().c_str());
        std::exit(1);
    }
    testkit::write_seed(dir, name, *bytes);
}

}  // namespace

void write_saved_terrain_seeds(const std::filesystem::path& corpus) {
    namespace te = terrain_editor;
    const auto dir = corpus / "saved-terrain";
    te::TerrainDocument coded = *te::testing::landscape_document().with_code_provenance(
        *te::TerrainCodeProvenance::parse_canonical("000000003232"));
    coded.preference = te::GenerationPreference::Cavern;
    write_record(dir, "canonical.kxterrain", coded);

    std::uint32_t state = 1;
    const auto blank =
        *te::TerrainCodeProvenance::with_frontend_random(te::TerrainCodeProfile::OriginalText, "", state);
    te::TerrainSettings drawn = te::testing::valid_settings();
    drawn.shape = blank.shape;
    drawn.roughness_first = blank.roughness->first;
    drawn.roughness_second = blank.roughness->second;
    write_record(dir, "blank-code.kxterrain", *te::testing::landscape_document(1, drawn).with_code_provenance(blank));
}

}  // namespace kx::client::fuzz_seeds
