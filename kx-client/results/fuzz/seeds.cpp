// Seeds of the original result text target: the fallback texts of the
// results pages and the markup's edge cases.
#include <string>

#include "kx/testkit/seed_corpus.hpp"

#include "client_seeds.hpp"

namespace kx::client::fuzz_seeds {

void write_original_text_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "original-text";
    const char* texts[] = {"End of round %Round%.", "%Leader% is currently in the lead.", "%Winner% wins the game.",
                           "#hidden#A^B^", "50%Round^%Nope%#open", "Time %RoundTime% of %GameTime%^^^"};
    int n = 0;
    for (const char* text : texts) testkit::write_seed(dir, "text-" + std::to_string(n++) + ".txt", text);
    std::string long_text;
    for (int i = 0; i < 700; ++i) long_text += "\xE2\x82\xAC%";
    testkit::write_seed(dir, "long.txt", long_text);
}

}  // namespace kx::client::fuzz_seeds
