// Seeds of the user content target: the two starter teams' library, fresh
// mission progress and a setup profile, each written by its own writer.
#include <cstdio>
#include <cstdlib>

#include "kx/client/content/scheme_library.hpp"
#include "kx/client/profile_store/user_profile.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/client/source/mission_progress.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/testkit/seed_corpus.hpp"

#include "client_seeds.hpp"

namespace kx::client::fuzz_seeds {

// Encodes one sample of each user content format and writes it under `user-libraries` in the
// corpus. The samples are built in code, so a change to an encoder reaches its seed when this is
// run again.
void write_user_library_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "user-libraries";
    testkit::write_seed(dir, "teams-v1.kxlib", team_library::TeamLibrary::starter_teams().encode());
    source::MissionProgress progress;
    progress.unlocked = 0b111;
    progress.generation = 4;
    testkit::write_seed(dir, "missions-v1.kxprogress", progress.encode());
    profile_store::UserProfile profile;
    profile.data_folder = "/home/player/Davove 2";
    profile.seed = "1234";
    profile.notes = "Friday match";
    auto written = profile_store::UserProfile::encode(profile);
    // A profile that cannot be encoded ends the whole program with status 1 after printing the
    // reason, so the seeds after it are not written, while the two before it already are.
    if (!written) {
        std::fprintf(stderr, "setup profile seed: %s\n", written.error().c_str());
        std::exit(1);
    }
    testkit::write_seed(dir, "setup-profile.kx", *written);

    const auto options = formats::ImportedOptions::frontend_defaults().value();
    // Copied into a vector because the same bytes serve twice: as a seed of their own and as the
    // content of the scheme below.
    const std::vector<std::uint8_t> option_bytes(options.bytes().begin(), options.bytes().end());
    testkit::write_seed(dir, "options.opt", option_bytes);
    content::SchemeLibrary schemes;
    schemes.copies.push_back(content::SchemeCopy::make("Alpha", content::SchemeKind::Options, option_bytes).value());
    testkit::write_seed(dir, "schemes-v1.kxschemes", content::SchemeLibrary::encode(schemes).value());
}

}  // namespace kx::client::fuzz_seeds
