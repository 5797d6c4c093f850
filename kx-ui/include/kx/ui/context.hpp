// The handle through which every page and widget reaches the window's shared
// UI state. Cheap to clone: clones share one reference-counted state whose
// members each sit behind their own lock (see context/lock.hpp for the order).
// Used from the main thread; the locks exist because clones are shared.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/ui/id.hpp"
#include "kx/ui/id_list.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/texture_id.hpp"
#include "kx/ui/scroll.hpp"

namespace kx::ui {

class Fonts;
class InputState;
class TextureHandle;
class Ui;
class TextureManager;
template <class T>
class SharedLock;
class Painter;
class Shape;
class TypedValues;
struct AccessNode;
struct FrameOutput;
struct ImageData;
struct Memory;
struct PixelPos;
struct RawInput;
struct Response;
struct Style;
struct UiScalePolicy;
struct UiScaleResolution;
struct TextureOptions;
struct TexturesDelta;
struct TreeUpdate;
struct ViewportCommand;
struct WidgetInfo;

enum class CursorIcon : std::uint8_t { Default = 0, Text = 1, Move = 2, Wait = 3, Hidden = 4 };

// A delay as seconds and nanoseconds, compared seconds first.
struct Duration {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0;
    friend constexpr auto operator<=>(const Duration&, const Duration&) = default;
    static constexpr Duration seconds(std::uint64_t s) { return {s, 0}; }
    static constexpr Duration zero() { return {}; }
};

// What a widget asks to sense; as one word: click in byte 0, drag in byte 1,
// focusable in byte 2.
struct Sense {
    bool click = false;
    bool drag = false;
    bool focusable = false;

    friend constexpr bool operator==(const Sense&, const Sense&) = default;
    static constexpr Sense hover() { return {}; }
    static constexpr Sense clickable() { return {true, false, true}; }
    static constexpr Sense draggable() { return {false, true, true}; }
    static constexpr Sense click_and_drag() { return {true, true, true}; }
    static constexpr Sense from_word(std::uint32_t w) {
        return {(w & 0xFF) != 0, ((w >> 8) & 0xFF) != 0, ((w >> 16) & 0xFF) != 0};
    }
    constexpr std::uint32_t to_word() const {
        return std::uint32_t{click} | (std::uint32_t{drag} << 8) | (std::uint32_t{focusable} << 16);
    }
};

class Context {
public:
    struct State;

    // A fresh context: empty memory and tables, the default style, no native
    // scale, accessibility inactive, and the fixed-metric fonts until the host
    // installs real ones.
    Context();
    // The stand-in that responses stored inside the context carry, so that the
    // context never keeps itself alive. Every operation on it is a programming error.
    static Context placeholder() { return Context(std::shared_ptr<State>()); }
    bool is_placeholder() const { return state_ == nullptr; }
    friend bool operator==(const Context& a, const Context& b) { return a.state_ == b.state_; }

    // Counters, scale, style and fonts.
    std::uint64_t cumulative_frame_nr() const;
    std::uint64_t cumulative_pass_nr() const;
    float native_pixels_per_point() const;
    // Stored only when positive and finite.
    void set_native_pixels_per_point(float ppp) const;
    // The resolved UI scale when a policy is set and resolved; otherwise the
    // native factor, or 1 while that is unset.
    float pixels_per_point() const;

    // UI scale policy (context/ui_scale.hpp).
    std::optional<UiScalePolicy> ui_scale_policy() const;
    // False for an invalid policy, with nothing changed.
    bool set_ui_scale_policy(UiScalePolicy policy) const;
    // Resolves the scale for a physical surface; nothing while no policy is set.
    void begin_ui_scale_surface(std::uint32_t width, std::uint32_t height) const;
    std::optional<UiScaleResolution> ui_scale_resolution() const;
    std::shared_ptr<const Style> style() const;
    void set_style(std::shared_ptr<const Style> style) const;
    std::shared_ptr<const Fonts> fonts() const;
    void set_fonts(std::shared_ptr<const Fonts> fonts) const;
    Rect content_rect() const;
    std::uint64_t max_texture_side() const;
    std::uint64_t max_passes() const;
    bool accessibility_active() const;
    void set_accessibility_active(bool active) const;

    // Painting.
    Painter layer_painter(LayerId layer) const;
    std::size_t add_shape(LayerId layer, const Rect& clip, Shape&& shape) const;
    // Replaces a shape added in this pass, keeping its layer and clip; an index
    // past the end changes nothing.
    void set_shape(std::size_t index, Shape&& shape) const;

    // Textures (context/textures.hpp).
    std::shared_ptr<SharedLock<TextureManager>> textures() const;
    void set_texture(TextureId id, ImageData image, TextureOptions options, std::optional<PixelPos> pos) const;
    TextureHandle add_named_texture(std::string name, ImageData image, TextureOptions options) const;
    // Moves out this frame's pending sets and frees.
    TexturesDelta take_textures_delta() const;

    // Output requests.
    void request_repaint_after(Duration delay) const;
    void request_repaint() const { request_repaint_after(Duration::zero()); }
    void set_hover_cursor(Id id, CursorIcon cursor) const;
    void set_cursor_wait() const;
    void copy_text(std::string text) const;
    void send_viewport_cmd(ViewportCommand command) const;
    void request_another_pass() const;

    // Interaction, focus and modal layers.
    Response interact(Rect rect, Rect clip, Id id, Sense sense, bool enabled, LayerId layer,
                      std::vector<ScrollAncestor> ancestors) const;
    // The same, first placing the widget's accessibility node under `parent`
    // (unless the two are one), as set_accessibility_parent does.
    Response interact_under(Id parent, Rect rect, Rect clip, Id id, Sense sense, bool enabled, LayerId layer,
                            const std::vector<ScrollAncestor>& ancestors) const;
    void register_floating_area(LayerId layer, Rect rect) const;
    void set_modal_layer(LayerId layer) const;
    // Marks a pop-up layer closed during this pass; widgets on it stay allowed.
    void set_closed_modal_layer(LayerId layer) const;
    void clear_transient_input() const;
    std::optional<Response> read_response(Id id) const;
    // The scroll areas enclosing a widget, from this pass or the previous frame.
    std::vector<ScrollAncestor> scroll_ancestors(Id id) const;
    bool is_using_pointer() const;
    void register_text_edit(Id id) const;
    bool text_edit_focused() const;
    std::vector<Id> declared_focus_ids() const;
    void order_focus_group(std::span<const Id> group) const;
    std::optional<Id> focused() const;
    void set_focus(std::optional<Id> id) const;
    bool has_focus(Id id) const;

    // Scoped access to the members pages read and write directly. The callback
    // runs with that one lock held.
    void with_memory(const std::function<void(Memory&)>& f) const;
    void with_typed_values(const std::function<void(TypedValues&)>& f) const;
    void with_input(const std::function<void(InputState&)>& f) const;

    // Accessibility.
    void register_widget(Id id, Rect rect, WidgetInfo info) const;
    void set_accessibility_parent(Id id, Id parent) const;
    void edit_accessible_node(Id id, const std::function<void(AccessNode&)>& edit) const;
    // A page that keeps a focus of its own beside the toolkit's (the modern
    // menu walks its rows with its own focus) names the widget holding it; the
    // tree reports it as focused while no toolkit widget with a node has focus.
    void set_page_focus(Id id) const;
    // Moves this pass's nodes into one complete tree update.
    TreeUpdate accessibility_update() const;

    // One whole frame: `logic` once before the first pass, `ui` on the root
    // region of each of at most max_passes() passes.
    FrameOutput run_ui(RawInput raw, const std::function<void(const Context&)>& logic,
                       const std::function<void(Ui&)>& ui) const;
    FrameOutput run_ui(RawInput raw, const std::function<void(Ui&)>& ui) const;
    // Hands back a frame's output once the host is done with it: the next
    // frame fills its shape and node lists in place of allocating new ones.
    void reuse_output(FrameOutput&& output) const;

    // The frame cycle, driven by the frame pass: begin_frame once, then per pass
    // begin_pass, the application, end_pass; then end_frame.
    void begin_frame(RawInput raw) const;
    void begin_pass() const;
    void end_pass() const;
    bool another_pass_requested() const;
    FrameOutput end_frame() const;

    State& state() const { return *state_; }

private:
    explicit Context(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

// Holds a context's memory, frame and input locks while one widget interacts,
// paints and registers: the context's calls on this thread take none of them
// again until the hold ends, so a widget locks them once instead of once per
// call. A hold inside another hold of the same context on the same thread
// leaves the outer one in charge. Work that takes a lock of lower rank (typed
// values, as scrolling into view does) runs after the hold.
class WidgetLock {
public:
    explicit WidgetLock(const Context& ctx);
    ~WidgetLock() { release(); }
    WidgetLock(const WidgetLock&) = delete;
    WidgetLock& operator=(const WidgetLock&) = delete;

    // Ends the hold before the end of the scope; does nothing a second time.
    void release();

private:
    Context::State* state_ = nullptr;  // null while an outer hold serves, and once released
    const Context::State* outer_ = nullptr;
};

}  // namespace kx::ui
