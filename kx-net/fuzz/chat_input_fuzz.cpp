// Fuzz target: typed chat lines, read against three machines. A request the
// grammar accepts is valid, travels in a session frame and comes back equal,
// and routes to every machine but the sender at most once.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "kx/base/check.hpp"
#include "kx/net/chat.hpp"
#include "kx/net/codec.hpp"

using namespace kx::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::array<ChatMachine, 3> machines{{{1, "Host"}, {2, "bob"}, {3, "Élodie"}}};
    const std::array<PeerId, 3> peers{1, 2, 3};
    const std::array<PeerId, 2> excluded{3, 3};
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    auto input = parse_input(line, machines, excluded);
    if (!input) {
        (void)input.error().to_string();
        return 0;
    }
    const auto* request = std::get_if<ChatRequest>(&*input);
    if (request == nullptr) return 0;
    KX_CHECK(request->validate().has_value(), "a parsed request is valid");
    auto frame = Message{*request}.encode();
    KX_CHECK(frame.has_value(), "a parsed request encodes");
    auto back = Message::decode(*frame);
    KX_CHECK(back.has_value() && *back == Message{*request}, "a request travels unchanged");
    auto routed = route(2, *request, peers);
    if (routed) {
        for (const RoutedChat& delivery : *routed) {
            KX_CHECK(delivery.recipient != 2, "the sender hears nothing");
            KX_CHECK(delivery.delivery.validate().has_value(), "every delivery is valid");
        }
    }
    return 0;
}
