// A hotseat's start prepared from the sample folder, shared by the tests
// that run a prepared match through its runtime.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <utility>

#include "kx/assets/native.hpp"
#include "kx/assets/preparation_reads.hpp"
#include "kx/client/hotseat_match/preparation/match_world.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "hotseat_fixture.hpp"
#include "sample_folder.hpp"

namespace kx::client::hotseat_match::preparation {

// A hotseat's start prepared from the sample folder in memory, and the worker
// inputs over the same sample written to disk.
struct PreparedHotseat {
    explicit PreparedHotseat(Hotseat& hotseat)
        : shell(hotseat.shell()),
          selection(hotseat.selection()),
          start(prepare_match_world({shell, selection, reads, resources::kSampleLand, resources::kSampleGfx,
                                     std::nullopt, hotseat.options, 0, std::nullopt, 96},
                                    std::nullopt)) {
        written = testkit::write_sample_data(dir.path()).has_value();
        in.shell = shell;
        in.selection = selection;
        in.directory = *assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
    }

    resources::SampleFolder folder;
    assets::PreparationReads reads{std::shared_ptr<const assets::AssetSource>(&folder, [](const auto*) {})};
    decltype(std::declval<Hotseat&>().shell()) shell;
    decltype(std::declval<Hotseat&>().selection()) selection;
    std::expected<PreparedHotseatStart, std::string> start;
    testkit::TempDir dir;
    bool written = false;
    WorkerInputs in;
};

}  // namespace kx::client::hotseat_match::preparation
