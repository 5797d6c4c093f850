// The session the recovery fuzz targets and their seeds share: the host and
// one player, each with a seat, a computer seat, an input delay of 2.
#pragma once

#include "kx/net/config.hpp"

namespace kx::net::fuzzing {

inline SessionConfig recovery_session() {
    SessionConfig c;
    c.peers = {1, 2};
    c.seats = {Controller::of_peer(1), Controller::of_peer(2), Controller::computer(50)};
    c.assets = {{1, 32, {}}};
    c.session.fill(7);
    c.revision = 3;
    c.host = 1;
    c.seed = 99;
    c.input_delay = 2;
    return c;
}

}  // namespace kx::net::fuzzing
