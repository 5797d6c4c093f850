// Fuzz target: what a relay sends on the control connection, taken line by
// line as it arrives in pieces and read as introductions. A line taken is
// UTF-8 without its line feed; the buffer never holds an overlong line
// unnoticed; every failure is the relay's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kx/base/check.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/network_transport/noray.hpp"

using namespace kx::client::network_transport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SocketAddress relay_ip = SocketAddress::v4(192, 0, 2, 1, 0);
    std::string buffer;
    std::size_t offset = 0;
    while (offset < size) {
        // The first byte of each piece says how long the piece is.
        const std::size_t piece = std::min<std::size_t>(size - offset, 1 + data[offset] % 97);
        buffer.append(reinterpret_cast<const char*>(data) + offset, piece);
        offset += piece;
        for (;;) {
            auto line = noray::take_line(buffer);
            if (!line) {
                KX_CHECK(line.error().kind == TransportError::Kind::ServiceUnavailable, "a relay failure");
                return 0;
            }
            if (!*line) break;
            KX_CHECK(kx::base::utf8_valid(**line) && (*line)->find('\n') == std::string::npos, "a whole line");
            auto introduction = noray::read_introduction(**line, relay_ip);
            if (!introduction) {
                KX_CHECK(introduction.error().service == "Noray", "a relay failure");
            } else if (*introduction && (*introduction)->kind == noray::Introduction::Kind::Relay) {
                KX_CHECK((*introduction)->address.port != 0 && (*introduction)->address.ip == relay_ip.ip,
                         "a relay port on the relay");
            }
        }
        KX_CHECK(buffer.size() <= noray::kMaxLineBytes, "no overlong line waits");
    }
    return 0;
}
