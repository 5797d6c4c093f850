// Fuzz target: the admission datagrams a connection sends before it is
// admitted ("KXHI", read by the host) and the host's answer ("KXOK", read by
// the joiner). An accepted datagram encodes back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/network_transport/admission.hpp"

using namespace kx::client::network_transport::enet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto hello = read_hello(bytes)) {
        KX_CHECK(std::ranges::equal(encode_hello(*hello), bytes), "an accepted hello encodes to its own bytes");
    } else {
        (void)refusal_text(hello.error());
    }
    if (const auto admission = read_admission(bytes)) {
        KX_CHECK(admission->ticket.peer > 1, "an admission assigns a joiner's number");
        KX_CHECK(std::ranges::equal(encode_admission(*admission), bytes),
                 "an accepted admission encodes to its own bytes");
    }
    return 0;
}
