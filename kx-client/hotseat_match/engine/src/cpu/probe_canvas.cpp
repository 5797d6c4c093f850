// The navigation probe's contact canvas.
#include "kx/client/hotseat_match/engine/cpu/probe_canvas.hpp"

#include <functional>

#include "kx/base/check.hpp"

namespace kx::client::hotseat_match::engine {
// One hash is multiplied before the two are combined; otherwise a rectangle whose position equals
// its size would cancel to zero.
std::size_t ProbeRectangleHash::operator()(const ProbeRectangle& r) const {
    const std::uint64_t a = pack_position(r.left, r.top);
    const std::uint64_t b = pack_position(r.width, r.height);
    return std::hash<std::uint64_t>{}(a) ^ (std::hash<std::uint64_t>{}(b)*0x9E37'79B9'7F4A'7C15ull);
}

std::expected<TerrainCanvas*, std::string> ProbeContext::terrain_live_canvas() {
    if (canvas_) return &*canvas_;
    // The flag catches a registry call that comes back here before the canvas is stored.
    KX_CHECK(!building_, "the navigation probe's contact canvas is built once at a time");
    building_ = true;
    auto contacts = registry_->registry_force_contacts(body_, x_, y_, current_);
    // Cleared before the error check, so a failed build can be tried again.
    building_ = false;
    if (!contacts) return std::unexpected(std::move(contacts.error()));
    TerrainCanvas canvas{std::move(*contacts), {}};
    canvas.results.reserve(TerrainCanvas::kEntries);
    canvas.results.rehash(TerrainCanvas::kBuckets);
    // Stored only once complete; later calls return this same canvas.
    canvas_ = std::move(canvas);
    return &*canvas_;
}

}  // namespace kx::client::hotseat_match::engine
