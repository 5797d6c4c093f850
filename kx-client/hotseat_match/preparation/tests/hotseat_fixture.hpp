// The configuration tests' passing hotseat setup, with a fixed seed so the
// match-world and worker tests prepare the same match every run.
#pragma once

#include "hotseat_setup_fixture.hpp"

namespace kx::client::hotseat_match::preparation {

struct Hotseat : configuration::testing::Hotseat {
    explicit Hotseat(std::size_t teams = 2) : configuration::testing::Hotseat(teams) { seed = 7; }
};

}  // namespace kx::client::hotseat_match::preparation
