// Resolving the UI scale for a surface, and the context's scale accessors.
#include "kx/ui/context/ui_scale.hpp"

#include <algorithm>
#include <cmath>

#include "context/state.hpp"

namespace kx::ui {
namespace {

// Rejects zero, subnormals, infinities and NaN as well as negative values, so dividing by an
// accepted scale is well defined.
bool positive_normal(float v) { return std::isnormal(v) && v > 0.0f; }

}  // namespace

std::optional<UiScaleResolution> resolve_ui_scale(UiScalePolicy policy, std::uint32_t w, std::uint32_t h,
                                                  float native) {
    // Written as a negated comparison so that NaN also falls back to 1; infinity passes here and
    // is rejected on the next line.
    if (!(native > 0.0f)) native = 1.0f;
    if (w == 0 || h == 0 || !positive_normal(native)) return std::nullopt;
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float fit = std::fmin(fw / kReferenceWidth, fh / kReferenceHeight);

    float requested = 1.0f;
    float scale = 1.0f;
    if (policy.kind == UiScalePolicy::Kind::Percent) {
        // With a native scale of 2, a policy of 150 percent requests 3.0, which is then limited to
        // what fits the surface.
        requested = native * static_cast<float>(policy.value) / 100.0f;
        scale = std::fmin(requested, fit);
    } else {
        requested = policy.kind == UiScalePolicy::Kind::Automatic ? std::fmax(std::floor(fit), 1.0f)
                                                                  : static_cast<float>(policy.value);
        // Whole-number policies are capped by how often 640x480 fits: 1920x1080 gives min(3, 2) =
        // 2, so a request for 3 becomes 2. A smaller surface gives k = 0 and still gets a scale of
        // 1.
        const std::uint32_t k = std::min(w / 640u, h / 480u);
        const float cap = k == 0 ? 1.0f : static_cast<float>(std::min(k, 255u));
        scale = std::fmin(requested, cap);
    }
    if (!positive_normal(scale)) return std::nullopt;
    return UiScaleResolution{requested, scale, {fw / scale, fh / scale}, scale < requested || fit < 1.0f};
}

std::optional<UiScalePolicy> Context::ui_scale_policy() const { return state_->ui_scale.lock()->policy; }

bool Context::set_ui_scale_policy(UiScalePolicy policy) const {
    if (!policy.is_valid()) return false;
    {
        auto us = state_->ui_scale.lock();
        // The first policy starts without a resolution, so pixels_per_point() keeps returning the
        // native scale until a surface begins. Later policy changes keep the old resolution until
        // then.
        if (!us->policy) {
            us->applied = policy;
            us->resolution.reset();
            us->surface_width = 0;
            us->surface_height = 0;
        }
        us->policy = policy;
    }
    // The lock is released by the end of the block above before the repaint is requested.
    request_repaint();
    return true;
}

void Context::begin_ui_scale_surface(std::uint32_t width, std::uint32_t height) const {
    const float native = native_pixels_per_point();
    auto us = state_->ui_scale.lock();
    if (!us->policy) return;
    us->surface_width = width;
    us->surface_height = height;
    // Remembers which policy the resolution was computed from, since the requested policy may
    // change before the next surface begins.
    us->applied = *us->policy;
    us->resolution = resolve_ui_scale(*us->policy, width, height, native);
}

std::optional<UiScaleResolution> Context::ui_scale_resolution() const {
    auto us = state_->ui_scale.lock();
    if (!us->policy) return std::nullopt;
    return us->resolution;
}

float Context::pixels_per_point() const {
    const float native = native_pixels_per_point();
    {
        auto us = state_->ui_scale.lock();
        if (us->policy && us->resolution) return us->resolution->scale;
    }
    return native > 0.0f ? native : 1.0f;
}

}  // namespace kx::ui
