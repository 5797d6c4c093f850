// Seeds of the weapon documents target: a scheme of zeros and one with
// edited words, as the editor saves them.
#include "kx/testkit/seed_corpus.hpp"
#include "kx/testkit/wepfile.hpp"

#include "client_seeds.hpp"

namespace kx::client::fuzz_seeds {

void write_weapon_document_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "weapon-documents";
    testkit::write_seed(dir, "zeros.wep", testkit::wepfile({}));
    testkit::WepFile edited;
    for (std::size_t row = 0; row < edited.rows.size(); ++row) {
        edited.rows[row][0] = static_cast<std::int32_t>(row % 10);
        edited.rows[row][1] = 5;
    }
    testkit::write_seed(dir, "edited.wep", testkit::wepfile(edited));
}

}  // namespace kx::client::fuzz_seeds
