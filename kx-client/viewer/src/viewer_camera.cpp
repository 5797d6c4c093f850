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

// A value that is not a number stays as it is; so does one already inside.
double clamp_keeping_nan(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Half away from zero, onto whole physical pixels.
double snap_to_pixels(double v, double ppp) { return std::round(v * ppp) / ppp; }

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

namespace {

// The effective scale without a call: every mapping starts from it.
[[gnu::always_inline]] inline double scale_of(const ViewerCamera& c) {
    double raw;
    if (c.pixel_scale) {
        raw = *c.pixel_scale;
    } else {
        // A zero image side divides to +infinity and so drops out of the minimum.
        const double fit = std::min(c.viewport.width() / c.image_width, c.viewport.height() / c.image_height);
        double t = std::min(c.viewport.pixels_per_point() * fit, c.scale_cap());
        if (t >= 1.0 && c.mode == ViewerMode::Classic) t = std::floor(t);
        raw = c.fit_zoom * t;
    }
    if (raw >= 1.0 && c.mode == ViewerMode::Classic && !c.large_scales) return std::floor(raw);
    return raw;
}

// Points per image pixel.
[[gnu::always_inline]] inline double points_per_pixel(const ViewerCamera& c) {
    return scale_of(c) / c.viewport.pixels_per_point();
}

// The image rectangle at k points per image pixel; inlined into the
// mappings, which run once per point.
[[gnu::always_inline]] inline ImageRect image_rect_at(const ViewerCamera& c, double k) {
    const Viewport& viewport = c.viewport;
    const double ppp = viewport.pixels_per_point();
    const double drawn_w = c.image_width * k;
    const double drawn_h = c.image_height * k;
    double x = c.offset.x + (viewport.width() - drawn_w) / 2.0;
    double y = c.offset.y + (viewport.height() - drawn_h) / 2.0;
    if (c.mode == ViewerMode::Classic) {
        x = snap_to_pixels(x, ppp);
        y = snap_to_pixels(y, ppp);
    }
    if (!c.extent) {
        // A larger image covers the view; a smaller one stays wholly inside it.
        const auto clamp_origin = [](double origin, double view, double drawn) {
            return drawn > view ? clamp_keeping_nan(origin, view - drawn, 0.0)
                                : clamp_keeping_nan(origin, 0.0, view - drawn);
        };
        x = clamp_origin(x, viewport.width(), drawn_w);
        y = clamp_origin(y, viewport.height(), drawn_h);
    }
    return {x, y, drawn_w, drawn_h};
}

}  // namespace

double ViewerCamera::effective_scale() const { return scale_of(*this); }

ImageRect ViewerCamera::image_rect() const { return image_rect_at(*this, points_per_pixel(*this)); }

ViewPoint ViewerCamera::source_center() const {
    const double k = points_per_pixel(*this);
    const ImageRect r = image_rect_at(*this, k);
    return {(viewport.width() / 2.0 - r.x) / k, (viewport.height() / 2.0 - r.y) / k};
}

std::optional<ViewPoint> ViewerCamera::view_to_source(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0.0 || y < 0.0 || x > viewport.width() || y > viewport.height())
        return std::nullopt;
    const double k = points_per_pixel(*this);
    const ImageRect r = image_rect_at(*this, k);
    const ViewPoint p{(x - r.x) / k, (y - r.y) / k};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0.0 || p.y < 0.0 || p.x > image_width || p.y > image_height)
        return std::nullopt;
    return p;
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
