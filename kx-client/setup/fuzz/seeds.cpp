// Seeds of the setup's target, the match seed file: two well-formed files
// and two the reader refuses (another version, a byte too many).
#include <string_view>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/testkit/seed_corpus.hpp"

#include "client_seeds.hpp"

namespace kx::client::fuzz_seeds {

void write_match_seed_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "match-seed";
    const auto file = [](std::uint8_t version, std::uint32_t next) {
        std::vector<std::uint8_t> out{'K', 'X', 'S', 'E', 'E', 'D', version, 0};
        base::put_u32le(out, next);
        return out;
    };
    testkit::write_seed(dir, "zero.bin", file(1, 0));
    testkit::write_seed(dir, "high.bin", file(1, 0xFEDCBA98u));
    testkit::write_seed(dir, "version-2.bin", file(2, 12345));
    auto longer = file(1, 12345);
    longer.push_back(0);
    testkit::write_seed(dir, "thirteen.bin", longer);
}

}  // namespace kx::client::fuzz_seeds
