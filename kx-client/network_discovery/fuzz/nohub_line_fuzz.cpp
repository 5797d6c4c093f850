// Fuzz target: a line the lobby service sends, read as the client reads it
// and then as a listing. A parse fails only as an unexpected reply; a line
// with parameters always reads as a listing named by its first one; a
// pair's key is never empty.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/base/check.hpp"
#include "kx/client/network_discovery/line.hpp"
#include "kx/client/network_discovery/listing.hpp"

using namespace kx::client::network_discovery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= kMaxLineBytes) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto line = Line::parse(text);
    if (!line) {
        KX_CHECK(line.error().kind == DiscoveryError::Kind::Unexpected, "a parse fails as an unexpected reply");
        return 0;
    }
    for (const auto& [key, value] : line->pairs) KX_CHECK(!key.empty() && key.find('=') == std::string::npos, "a key");
    auto listing = LobbyListing::from_line(*line);
    KX_CHECK(listing.has_value() == !line->params.empty(), "a listing is read exactly when it has an id");
    if (listing) KX_CHECK(listing->id == line->params.front(), "the first parameter names the listing");
    return 0;
}
