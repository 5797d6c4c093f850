// Fuzz target: any datagram a host receives, read for its connection
// request and its largest announced message before ENet reads it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"

#include "enet_datagram.hpp"

using namespace kx::client::network_transport::enet::adapter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto summary = read_datagram(std::span(data, size));
    if (!summary) return 0;
    KX_CHECK(summary->peer <= kNoPeer && summary->session < 4, "the header's fields keep to their bits");
    KX_CHECK(!summary->connect || summary->peer == kNoPeer, "a connection request belongs to no connection");
    return 0;
}
