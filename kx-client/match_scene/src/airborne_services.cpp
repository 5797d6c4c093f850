// The airborne preview's contact answers: the terrain is the only holder, the
// footprint is placed with its top-left 4 pixels left of and 9 above the
// reference point, and whole 32-bit words of the pre-shifted footprint banks
// are compared against the mask, as the walking preview compares them.
#include "kx/client/match_scene/airborne_services.hpp"

#include <fmt/format.h>

#include "kx/sim/rule_errors.hpp"

namespace kx::client::airborne_services {
namespace {

// With the reference point at pixel (100, 50), the footprint's top-left lies at (96, 41).
constexpr std::int32_t kFootprintLeft = 4;
constexpr std::int32_t kFootprintTop = 9;

std::unexpected<PreviewServiceError> fail(PreviewServiceError::Kind kind, std::uint32_t value, std::string inner = {}) {
    return std::unexpected(PreviewServiceError{kind, value, std::move(inner)});
}

}  // namespace

std::string PreviewServiceError::to_string() const {
    switch (kind) {
        case Kind::Contact: return fmt::format("Preview terrain contact failed: {}", inner);
        case Kind::Mask: return fmt::format("Unsupported preview contact mask {:#x}.", value);
        case Kind::Footprint: return fmt::format("Unsupported preview footprint identity {:#x}.", value);
        case Kind::ActorCategory: return fmt::format("Unsupported preview actor category {:#x}.", value);
        case Kind::FreeRequest: return fmt::format("Unsupported preview free request {:#x}.", value);
    }
    return {};
}

// Accepts a single mask and a single footprint, so anything else becomes an error instead of an
// answer about the wrong shape. refresh_baseline can therefore record the two constants in place
// of its caller's values.
std::expected<void, PreviewServiceError> AirborneServices::check(std::uint32_t mask, std::uint32_t footprint) const {
    if (mask != kPreviewContactMask) return fail(PreviewServiceError::Kind::Mask, mask);
    if (footprint != kPreviewFootprint) return fail(PreviewServiceError::Kind::Footprint, footprint);
    return {};
}

std::expected<bool, PreviewServiceError> AirborneServices::overlaps(std::int32_t x, std::int32_t y) const {
    const std::int32_t left = walk_preview::whole(x) - kFootprintLeft;
    const std::int32_t top = walk_preview::whole(y) - kFootprintTop;
    // The remainder takes the sign of left in C++, so 32 is added and the remainder taken again to
    // reach 0 to 31. For left = 70 the shift is 6 and the word starts at 64; for left = -4 the
    // shift is 28 and the word starts at -32. The start is thus a multiple of 32 on both sides of
    // zero.
    const std::int32_t shift = ((left % 32) + 32) % 32;
    auto hit = sim::overlap_words(terrain_, walk_.bank(static_cast<std::uint32_t>(shift)), left - shift, top);
    if (!hit) return fail(PreviewServiceError::Kind::Contact, 0, sim::to_string(hit.error()));
    return *hit;
}

std::expected<void, PreviewServiceError> AirborneServices::refresh_baseline(std::int32_t x, std::int32_t y) {
    // Asked before any field is written, so a failed overlap leaves the previous baseline whole.
    auto excluded = overlaps(x, y);
    if (!excluded) return std::unexpected(excluded.error());
    baseline_.valid = true;
    baseline_.x = x;
    baseline_.y = y;
    baseline_.mask = kPreviewContactMask;
    baseline_.footprint_identity = kPreviewFootprint;
    baseline_.excluded = *excluded;
    return {};
}

std::expected<bool, PreviewServiceError> AirborneServices::query_contact(std::int32_t body_x, std::int32_t body_y,
                                                                         std::uint32_t mask, std::uint32_t footprint,
                                                                         std::int32_t probe_x, std::int32_t probe_y) {
    // A zero mask is answered before check sees it, and touches neither the baseline nor the
    // terrain.
    if (mask == 0) return false;
    if (auto ok = check(mask, footprint); !ok) return std::unexpected(ok.error());
    // The baseline belongs to the body's position, not the probe's. While a caller keeps naming
    // the same body position, mask and footprint, one overlap test serves all its probes; any
    // difference renews it.
    const bool current = baseline_.valid && baseline_.x == body_x && baseline_.y == body_y && baseline_.mask == mask &&
                         baseline_.footprint_identity == footprint;
    if (!current) {
        if (auto ok = refresh_baseline(body_x, body_y); !ok) return std::unexpected(ok.error());
    }
    // A kelbo that already overlaps the terrain is never held by it.
    if (baseline_.excluded) return false;
    return overlaps(probe_x, probe_y);
}

// Renews the baseline even when the stored one matches the body. A zero mask gets no shortcut
// here, unlike in query_contact: it goes through check like any other.
std::expected<void, PreviewServiceError> AirborneServices::prepare_contacts(const match_scene::AirborneBody& body) {
    if (auto ok = check(body.contact_mask, body.footprint_identity); !ok) return ok;
    return refresh_baseline(body.x, body.y);
}

std::expected<void, PreviewServiceError> AirborneServices::other_actor(std::uint32_t category) const {
    return fail(PreviewServiceError::Kind::ActorCategory, category);
}

std::expected<void, PreviewServiceError> AirborneServices::free_request(std::uint32_t request) const {
    return fail(PreviewServiceError::Kind::FreeRequest, request);
}

}  // namespace kx::client::airborne_services
