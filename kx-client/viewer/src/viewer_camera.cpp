// The camera's arithmetic. Every operation recomputes the effective scale from
// the fields, so that owners may set the offset or the extent directly and a
// change of mode or viewport never leaves a stale scale behind.
#include "kx/client/viewer/viewer_camera.hpp"

#include <algorithm>
#include <cmath>

namespace kx::client::viewer {
namespace {

constexpr double kMaxU32 = 4294967295.0;

bool positive_normal(double v) { return std::isnormal(v) && v > 0.0; }

using detail::clamp_keeping_nan;
using detail::image_rect_at;
using detail::points_per_pixel;
using detail::scale_of;

// The view is kept inside [lo, hi] of one axis (image pixels): the offset
// becomes the one that centres the clamped view centre.
double clamp_axis(double offset, double k, double view, std::uint32_t image, double lo, double hi) {
    const double half = (view / k) / 2.0;
    const double image_half = static_cast<double>(image) / 2.0;
    double centre;
    if (hi - lo < 2.0 * half) {
        centre = (lo + hi) / 2.0;
    } else {
        centre = clamp_keeping_nan(image_half - offset / k, lo + half, hi - half);
    }
    return k * (image_half - centre);
}

// Mode and viewport changes: note the view centre and the physical scale,
// apply the change on a refitted camera, then put the user's scale and
// centre back unless the camera was fitted.
template <class Change>
void keep_choice(ViewerCamera& camera, Change change) {
    const bool fitted = camera.fit_zoom == 1.0 && !camera.pixel_scale;
    const ViewPoint centre = camera.source_center();
    const double old_scale = camera.effective_scale();
    change(camera);
    camera.pixel_scale.reset();
    camera.offset = {};
    camera.fit_zoom = 1.0;
    if (camera.extent) camera.clamp_view();
    if (fitted) return;
    camera.set_pixel_scale(old_scale);
    camera.center_on(centre.x, centre.y);
}

}  // namespace

namespace detail {

double scale_from(bool has_fixed, double fixed, double view_w, double view_h, double ppp, std::uint32_t image_w,
                  std::uint32_t image_h, double fit_zoom, ViewerMode mode, bool large_scales) noexcept {
    double raw;
    if (has_fixed) {
        raw = fixed;
    } else {
        // A zero image side divides to +infinity and so drops out of the minimum.
        const double fit = std::min(view_w / image_w, view_h / image_h);
        double t = std::min(ppp * fit, large_scales ? kMaxLargePixelScale : kMaxPixelScale);
        if (t >= 1.0 && mode == ViewerMode::Classic) t = std::floor(t);
        raw = fit_zoom * t;
    }
    if (raw >= 1.0 && mode == ViewerMode::Classic && !large_scales) return std::floor(raw);
    return raw;
}

Pair origin_from(double k, Pair offset, double view_w, double view_h, double ppp, std::uint32_t image_w,
                 std::uint32_t image_h, ViewerMode mode, bool has_extent) noexcept {
    const double drawn_w = image_w * k;
    const double drawn_h = image_h * k;
    double x = offset[0] + (view_w - drawn_w) / 2.0;
    double y = offset[1] + (view_h - drawn_h) / 2.0;
    if (mode == ViewerMode::Classic) {
        x = snap_to_pixels(x, ppp);
        y = snap_to_pixels(y, ppp);
    }
    if (!has_extent) {
        // A larger image covers the view; a smaller one stays wholly inside it.
        const auto clamp_origin = [](double origin, double view, double drawn) {
            return drawn > view ? clamp_keeping_nan(origin, view - drawn, 0.0)
                                : clamp_keeping_nan(origin, 0.0, view - drawn);
        };
        x = clamp_origin(x, view_w, drawn_w);
        y = clamp_origin(y, view_h, drawn_h);
    }
    return Pair{x, y};
}

}  // namespace detail

std::optional<Viewport> Viewport::create(double width, double height, double pixels_per_point) {
    if (!positive_normal(width) || !positive_normal(height) || !positive_normal(pixels_per_point)) return std::nullopt;
    for (const double size : {width, height}) {
        const double physical = size * pixels_per_point;
        const double per_step = size / kMaxU32;
        if (!std::isnormal(physical) || !std::isnormal(per_step) || !std::isnormal(per_step * pixels_per_point))
            return std::nullopt;
        if (!std::isfinite(64.0 * size) || !std::isfinite(64.0 * physical)) return std::nullopt;
    }
    return Viewport(width, height, pixels_per_point);
}

ViewerCamera ViewerCamera::create(std::uint32_t image_width, std::uint32_t image_height, Viewport viewport,
                                  ViewerMode mode) {
    return ViewerCamera{std::nullopt, std::nullopt, image_width, image_height, viewport, 1.0, {}, mode, false};
}

double ViewerCamera::effective_scale() const { return scale_of(*this); }

ViewPoint ViewerCamera::source_center() const {
    const double k = points_per_pixel(*this);
    const ImageRect r = image_rect_at(*this, k);
    return {(viewport.width() / 2.0 - r.x) / k, (viewport.height() / 2.0 - r.y) / k};
}

void ViewerCamera::set_pixel_scale(double scale) {
    if (!std::isfinite(scale) || !(scale > 0.0)) return;
    scale = std::clamp(scale, kMinPixelScale, scale_cap());
    const double k = scale / viewport.pixels_per_point();
    if (!std::isnormal(k) || !std::isfinite(k * image_width) || !std::isfinite(k * image_height)) return;
    const ViewPoint centre = source_center();
    pixel_scale = scale;
    offset = {};
    fit_zoom = 1.0;
    center_on(centre.x, centre.y);
    clamp_view();
}

void ViewerCamera::set_mode(ViewerMode m) {
    if (m == mode) return;
    keep_choice(*this, [m](ViewerCamera& c) { c.mode = m; });
}

void ViewerCamera::set_viewport(Viewport v) {
    if (v == viewport) return;
    keep_choice(*this, [v](ViewerCamera& c) { c.viewport = v; });
}

void ViewerCamera::center_on(double x, double y) {
    const double k = points_per_pixel(*this);
    if (extent && std::isfinite(x) && std::isfinite(y)) {
        // The point may lie outside the image: the extent limits the result.
        offset = {(image_width / 2.0 - x) * k, (image_height / 2.0 - y) * k};
        clamp_view();
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0.0 || y < 0.0 || x > image_width || y > image_height) return;
    // The drawn origin, so that rounding and clamping are taken into account.
    const ImageRect r = image_rect_at(*this, k);
    const double dx = viewport.width() / 2.0 - (r.x + x * k);
    const double dy = viewport.height() / 2.0 - (r.y + y * k);
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    offset.x += dx;
    offset.y += dy;
    clamp_view();
}

void ViewerCamera::clamp_view() {
    const double k = points_per_pixel(*this);
    if (extent) {
        offset.x = clamp_axis(offset.x, k, viewport.width(), image_width, extent->min_x, extent->max_x);
        offset.y = clamp_axis(offset.y, k, viewport.height(), image_height, extent->min_y, extent->max_y);
        return;
    }
    const double excess_x = std::max((image_width * k - viewport.width()) / 2.0, 0.0);
    const double excess_y = std::max((image_height * k - viewport.height()) / 2.0, 0.0);
    offset.x = clamp_keeping_nan(offset.x, -excess_x, excess_x);
    offset.y = clamp_keeping_nan(offset.y, -excess_y, excess_y);
}

void ViewerCamera::fit() {
    pixel_scale.reset();
    offset = {};
    fit_zoom = 1.0;
    if (extent) clamp_view();
}

}  // namespace kx::client::viewer
