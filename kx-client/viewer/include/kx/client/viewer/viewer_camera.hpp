// The one camera of the program: it maps an image (the match world, a preview
// scene, a resource of the game data) into a viewport on screen. It decides
// the physical pixel scale, where the image lies in the viewport and which
// image pixel a view point shows. Plain data with no locking, no allocation
// and no UI dependency, owned by its screen; all arithmetic is double. An
// argument that breaks an operation's preconditions makes the call do
// nothing: nothing here asserts or reports.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace kx::client::viewer {

// A camera's screen area: its size in points and the physical pixels per
// point, refused where any of the camera's arithmetic would stop being finite.
class Viewport {
public:
    static std::optional<Viewport> create(double width, double height, double pixels_per_point);

    double width() const { return width_; }
    double height() const { return height_; }
    double pixels_per_point() const { return pixels_per_point_; }
    friend bool operator==(const Viewport&, const Viewport&) = default;

private:
    Viewport(double w, double h, double ppp) : width_(w), height_(h), pixels_per_point_(ppp) {}
    double width_;
    double height_;
    double pixels_per_point_;
};

// Classic: whole-number scales from 1 up and origins on whole physical pixels;
// Adaptive: fractional scales and positions kept.
enum class ViewerMode : std::uint8_t { Classic = 0, Adaptive = 1 };

struct ViewPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const ViewPoint&, const ViewPoint&) = default;
};

// A rectangle in points as origin and size: from image_rect, where the whole
// image lies in view coordinates (from the viewport's top-left corner) and
// how large it is drawn; for the pixel pick, boxes on screen.
struct ImageRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const ImageRect&, const ImageRect&) = default;
};

// A rectangle of the image, in image pixels, that the view is kept inside in
// place of the image itself. Its corners must be finite; their order does not
// matter (an inverted extent counts as narrower than the view).
struct ImageExtent {
    double min_x = 0.0;
    double min_y = 0.0;
    double max_x = 0.0;
    double max_y = 0.0;
    friend bool operator==(const ImageExtent&, const ImageExtent&) = default;
};

inline constexpr double kMinPixelScale = 0.25;
inline constexpr double kMaxPixelScale = 16.0;
inline constexpr double kMaxLargePixelScale = 255.0;

// Every field is public: owners read them and set `offset` and `extent`
// themselves, then call clamp_view. An offset or extent stored that way must
// be finite.
struct ViewerCamera {
    // Physical pixels per image pixel; absent while the camera fits the image.
    std::optional<double> pixel_scale;
    std::optional<ImageExtent> extent;
    std::uint32_t image_width = 0;
    std::uint32_t image_height = 0;
    Viewport viewport;
    double fit_zoom = 1.0;  // every operation that writes it writes 1
    ViewPoint offset;       // points: the image's displacement from centred
    ViewerMode mode = ViewerMode::Classic;
    bool large_scales = false;  // cap 255 and no whole-step rounding; false for every camera made here

    // Fitted, no extent, zoom 1, centred.
    static ViewerCamera create(std::uint32_t image_width, std::uint32_t image_height, Viewport viewport,
                               ViewerMode mode);

    // The scale cap: 16, or 255 with large scales.
    double scale_cap() const { return large_scales ? kMaxLargePixelScale : kMaxPixelScale; }
    // The physical pixel scale the image is drawn at, from the fields as they are.
    double effective_scale() const;

    ImageRect image_rect() const;
    // The image point at the viewport's centre; it may lie outside the image.
    ViewPoint source_center() const;
    // Image pixels under a view point; none outside the viewport or the image
    // (both bounds inclusive).
    std::optional<ViewPoint> view_to_source(double x, double y) const;

    // An explicit scale, clamped to 0.25 … cap, keeping the centred image point.
    void set_pixel_scale(double scale);
    // Mode and viewport changes refit a fitted camera and keep an explicit
    // camera's physical scale (rounded by the new mode) and centre.
    void set_mode(ViewerMode mode);
    void set_viewport(Viewport viewport);
    // Puts an image point at the view's centre as far as the limits allow.
    void center_on(double x, double y);
    // Brings `offset` back within the image, or within the extent.
    void clamp_view();
    // Back to the whole image fitted.
    void fit();
};

// The mappings run once per point, often in a loop over one camera. What
// they take from the camera alone (the scale and the image's origin) comes
// from functions of plain values with no side effects, declared so: a loop
// over one camera computes them once, ahead of its points, and each point
// costs its own arithmetic. Every call still starts from the fields.
namespace detail {

// A value that is not a number stays as it is; so does one already inside.
inline double clamp_keeping_nan(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Half away from zero, onto whole physical pixels.
inline double snap_to_pixels(double v, double ppp) { return std::round(v * ppp) / ppp; }

// Two doubles in one register: x then y.
using Pair = double __attribute__((vector_size(16)));
using Mask = long long __attribute__((vector_size(16)));

// The effective scale from the fields it depends on; `fixed` is the explicit
// scale when `has_fixed`, and ignored otherwise.
[[gnu::const]] double scale_from(bool has_fixed, double fixed, double view_w, double view_h, double ppp,
                                 std::uint32_t image_w, std::uint32_t image_h, double fit_zoom, ViewerMode mode,
                                 bool large_scales) noexcept;

// Where the image's top-left corner lies in the view at k points per image
// pixel; `has_extent` is whether the camera keeps to an extent.
[[gnu::const]] Pair origin_from(double k, Pair offset, double view_w, double view_h, double ppp,
                                std::uint32_t image_w, std::uint32_t image_h, ViewerMode mode,
                                bool has_extent) noexcept;

// The effective scale: every mapping starts from it.
inline double scale_of(const ViewerCamera& c) {
    return scale_from(c.pixel_scale.has_value(), c.pixel_scale.value_or(0.0), c.viewport.width(),
                      c.viewport.height(), c.viewport.pixels_per_point(), c.image_width, c.image_height, c.fit_zoom,
                      c.mode, c.large_scales);
}

// Points per image pixel.
inline double points_per_pixel(const ViewerCamera& c) { return scale_of(c) / c.viewport.pixels_per_point(); }

// The image rectangle at k points per image pixel.
inline ImageRect image_rect_at(const ViewerCamera& c, double k) {
    const Pair origin = origin_from(k, Pair{c.offset.x, c.offset.y}, c.viewport.width(), c.viewport.height(),
                                    c.viewport.pixels_per_point(), c.image_width, c.image_height, c.mode,
                                    c.extent.has_value());
    return {origin[0], origin[1], c.image_width * k, c.image_height * k};
}

}  // namespace detail

inline ImageRect ViewerCamera::image_rect() const {
    return detail::image_rect_at(*this, detail::points_per_pixel(*this));
}

inline std::optional<ViewPoint> ViewerCamera::view_to_source(double x, double y) const {
    using detail::Mask;
    using detail::Pair;
    // The scale and the origin first, whatever the point: taken from the
    // camera alone, they are then the same for every point of a loop.
    const double k = detail::points_per_pixel(*this);
    const Pair origin = detail::origin_from(k, Pair{offset.x, offset.y}, viewport.width(), viewport.height(),
                                            viewport.pixels_per_point(), image_width, image_height, mode,
                                            extent.has_value());
    const Pair view_size{viewport.width(), viewport.height()};
    const Pair image_size{double(image_width), double(image_height)};
    // Both coordinates in two lanes, and both quotients in one two-lane
    // division: the same correctly rounded values for half the divider's
    // time. The bounds are finite, so a value that is not a number or
    // infinite fails one of the comparisons: they refuse exactly what a
    // finiteness test and the bounds would. A point outside the view is
    // refused whatever its quotient, so both tests are made at once.
    const Pair point{x, y};
    const Pair q = (point - origin) / k;
    const Mask inside = (point >= Pair{0.0, 0.0}) & (point <= view_size) & (q >= Pair{0.0, 0.0}) & (q <= image_size);
    if ((inside[0] & inside[1]) == 0) return std::nullopt;
    return ViewPoint{q[0], q[1]};
}

}  // namespace kx::client::viewer
