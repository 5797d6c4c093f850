// Seeds of the mission bundle target: each sample mission's five files behind
// the first four members' lengths.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/client/missions/mission_bundle.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/seed_corpus.hpp"

#include "client_seeds.hpp"

namespace kx::client::fuzz_seeds {

// Each seed carries only lengths and bytes, not its mission number: the fuzz target files whatever
// it gets under mission 1's paths.
void write_mission_bundle_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "mission-bundle";
    const auto files = testkit::sample_data_files();
    for (std::uint32_t number : {1u, 2u, 45u}) {
        const auto mission = source::MissionId::make(number).value();
        // Borrowed pointers into files, which must stay alive and unchanged until the bytes are
        // copied below; a null marks a member not found.
        std::array<const std::vector<std::uint8_t>*, missions::kMissionMembers> members{};
        for (const auto& file : files)
            for (std::size_t m = 0; m < missions::kMissionMembers; ++m)
                if (file.path == missions::member_path(mission, m)) members[m] = &file.bytes;
        std::vector<std::uint8_t> seed;
        for (std::size_t m = 0; m < missions::kMissionMembers; ++m) {
            if (!members[m]) {
                std::fprintf(stderr, "mission bundle seed: no %s\n", missions::member_path(mission, m).c_str());
                std::exit(1);
            }
            // The fifth length is left out because the target gives the landscape all remaining
            // bytes, so the members start at offset 4 × 4 = 16.
            if (m + 1 < missions::kMissionMembers)
                base::put_u32le(seed, static_cast<std::uint32_t>(members[m]->size()));
        }
        // A second pass, since all lengths must precede the first member; no pointer is null here,
        // as the loop above exits on one.
        for (const auto* member : members) seed.insert(seed.end(), member->begin(), member->end());
        testkit::write_seed(dir, fmt::format("mission-{}.bin", number), seed);
    }
}

}  // namespace kx::client::fuzz_seeds
