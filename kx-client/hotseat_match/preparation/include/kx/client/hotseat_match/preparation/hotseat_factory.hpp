// The factory of a local match on the calling thread: the prepared start
// built over a fresh read record with nothing cached, and the runtime built
// from it and wrapped for action replays. The worker runs the same steps
// with its cache in front.
#pragma once

#include <expected>
#include <string>

#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"

namespace kx::client::hotseat_match::preparation {

// The prepared start of the inputs; the reads' record is dropped afterwards.
[[nodiscard]] std::expected<PreparedHotseatStart, std::string> prepare_for_launch(const WorkerInputs& inputs);

class NormalHotseatFactory {
public:
    // A normal hotseat match: the prepared start, its runtime (without
    // reusable scene layers, through the inputs' builder) and the wrapped
    // runtime with the start identity.
    [[nodiscard]] std::expected<PreparedLaunch, std::string> prepare(const WorkerInputs& inputs) const;
};

}  // namespace kx::client::hotseat_match::preparation
