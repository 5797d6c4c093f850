// Fuzz target: a datagram on the browser's socket. An accepted answer is
// one the beacon could have sent: re-encoding it gives the same bytes
// unless its name holds characters a beacon drops.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/network_lan/lan.hpp"

using namespace kx::client::network_lan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> datagram(data, size);
    const auto answer = decode_answer(datagram);
    if (!answer) return 0;
    KX_CHECK(size >= kAnswerFixedBytes && size <= kMaxAnswerBytes && answer->advert.port != 0, "an answer's size");
    bool clean = true;
    std::size_t pos = 0;
    while (pos < answer->advert.name.size()) {
        // Every character is stepped over, the control ones too.
        if (lan_detail::control_character(kx::base::utf8_next(answer->advert.name, pos))) clean = false;
    }
    if (clean) {
        const auto again = encode_answer(answer->protocol, answer->search_token, answer->game_token, answer->advert);
        KX_CHECK(std::vector<std::uint8_t>(datagram.begin(), datagram.end()) == again, "an answer reads back");
    }
    return 0;
}
