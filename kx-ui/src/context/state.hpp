// The shared state behind a Context and the per-frame record of interaction,
// painting and accessibility. Private to the library.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/lock.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/context/ui_scale.hpp"
#include "kx/ui/id_table.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/viewport_command.hpp"
#include "kx/ui/widget_info.hpp"

#include "context/access_node_table.hpp"

namespace kx::ui {

struct PointerOwner {
    Id id;
    Pos2 press_pos;
};

// A widget's label as an earlier frame laid it out, found by the widget's id:
// an unchanged label is used again without building its layout identity.
struct KeptLabel {
    std::string text;
    FontId font;
    Color32 colour;
    float width = 0.0f;  // the wrap width, +inf for one line
    std::shared_ptr<const Galley> galley;
    Vec2 size;                   // the galley's, read here rather than from it
    std::uint64_t frame_nr = 0;  // the last frame that showed it
};

// What keeps the kept labels' galleys alive for the shapes that show them:
// a kept label is handed out as a pointer sharing this holder's count, so a
// frame of thousands of labels counts on one object rather than on each
// galley, scattered over the heap. A galley stays here until the holder is
// replaced, once it holds more galleys no label keeps than ones it does.
struct LabelHolder {
    std::vector<std::shared_ptr<const Galley>> galleys;
};

// A widget's response in a pass, beside whether the widget was enabled when
// it interacted.
struct PassResponse {
    PassResponse(const Response& r, bool e) : response(r), enabled(e) {}
    Response response;
    bool enabled = false;
};

struct FrameState {
    std::uint64_t frame_nr = 0;
    std::uint64_t pass_nr = 0;
    std::uint64_t pass_in_frame = 0;
    std::optional<PointerOwner> pointer_owner;
    std::optional<Id> text_edit_id;
    std::optional<Id> saved_focus;
    bool focus_saved = false;
    // The pass's shapes and, beside them, the layer of each: kept apart so
    // that a frame whose shapes are in layer order already hands its list
    // over whole.
    std::vector<ClippedShape> shapes;
    std::vector<LayerId> shape_layers;
    std::vector<std::pair<LayerId, Rect>> floating_areas;
    std::vector<std::pair<LayerId, Rect>> prev_floating_areas;
    std::vector<OutputEvent> output_events;
    std::vector<ViewportCommand> viewport_commands;
    std::vector<LayerId> modal_layers;
    std::optional<LayerId> closed_modal_layer;
    std::optional<LayerId> prev_modal_layer;
    bool modal_active = false;
    // The frame's pointer-button events that landed on a notice layer, taken
    // out of the input for the widgets of that layer alone, and the buttons
    // whose press a notice layer took (their release goes the same way).
    std::vector<Event> notice_pointer_events;
    std::uint8_t notice_buttons = 0;
    IdList declared_focus_ids;
    std::string copied_text;
    Duration repaint_delay = Duration::seconds(60);
    std::optional<std::pair<Id, CursorIcon>> hover_cursor;
    bool wait_cursor = false;
    // Per-pass records keep their capacity from pass to pass.
    IdTable<PassResponse> responses;
    IdTable<PassResponse> prev_responses;
    IdTable<std::vector<ScrollAncestor>> scroll_ancestors;
    IdTable<std::vector<ScrollAncestor>> prev_scroll_ancestors;
    // Accessibility records of the pass, each node beside its parent; the
    // key-inert set outlives passes.
    AccessNodeTable nodes;
    // Where in `nodes` the last node placed and its parent sat: a widget's
    // registration and its region's next child find them without a probe.
    std::size_t placed_node_at = 0;
    std::size_t parent_node_at = 0;
    // The infos widgets registered this pass, in the order they did: only
    // the focus's is looked for, on the frame the focus moves, and the last
    // registration of an id is the one that holds.
    std::vector<std::pair<Id, WidgetInfo>> widget_infos;
    // The ids whose type registered last is one that Enter and Space do not
    // activate (text edits, trackbars, numeric fields): the widget types that
    // interaction asks about, kept for every id ever registered.
    IdSet key_inert_widgets;
    bool another_pass = false;
    // The focus a page keeps of its own in this pass (Context::set_page_focus).
    std::optional<Id> page_focus;
    // Whether this pass records accessibility nodes: accessibility was active
    // when it began. Nothing reads the nodes otherwise.
    bool record_tree = false;
    // Labels kept by widget id, all laid out by `label_fonts`; entries no
    // frame has shown lately are dropped now and then.
    IdTable<KeptLabel> kept_labels;
    // Where the next kept label probably sits: a page that shows its widgets
    // in the same order as before finds each label right after the last.
    std::size_t next_kept_label_at = 0;
    // Holds every galley `kept_labels` holds, and those it let go since the
    // holder was made while shapes may still show them.
    std::shared_ptr<LabelHolder> label_holder;
    std::shared_ptr<const Fonts> label_fonts;
    // The font a button's label resolved to last, with what it was resolved
    // from: a style (held, so that its address names it) and the label's own
    // style and size. The next button with the same finds it unresolved.
    struct ButtonFont {
        std::shared_ptr<const Style> style;
        std::optional<TextStyle> text_style;
        std::optional<float> size;
        FontId font;
    };
    std::optional<ButtonFont> button_font;
    // Lists of an output the host handed back, refilled by the next frame.
    std::vector<ClippedShape> spare_shapes;
    std::vector<std::pair<Id, AccessNode>> spare_nodes;

    const Response* response(Id id) const {
        auto it = responses.find(id);
        return it == responses.end() ? nullptr : &it->second.response;
    }
};

using MemoryGuard = Guarded<Memory, WordMutex>::Guard;
using FrameGuard = Guarded<FrameState, WordMutex>::Guard;
using InputGuard = Guarded<InputState, WordMutex>::Guard;

struct Context::State {
    // The memory, frame and input mutexes share one word: a widget's hold
    // takes all three with one atomic operation and lets go with one.
    static constexpr unsigned kMemoryBit = 0;
    static constexpr unsigned kFrameBit = 1;
    static constexpr unsigned kInputBit = 2;
    static constexpr std::uint32_t kHoldBits = (1u << kMemoryBit) | (1u << kFrameBit) | (1u << kInputBit);
    LockWord hold_word;
    SharedTextures textures = std::make_shared<SharedLock<TextureManager>>(LockRank::Textures);
    Guarded<Memory, WordMutex> memory{LockRank::Memory, WordMutex{hold_word, kMemoryBit}};
    Guarded<TypedValues> typed_values{LockRank::TypedValues};
    Guarded<FrameState, WordMutex> frame{LockRank::FrameState, WordMutex{hold_word, kFrameBit}};
    Guarded<InputState, WordMutex> input{LockRank::Input, WordMutex{hold_word, kInputBit}};
    Guarded<std::uint64_t> max_passes{LockRank::MaxPasses, std::uint64_t{2}};
    Guarded<std::shared_ptr<const Style>> style;
    Guarded<float> native_pixels_per_point{LockRank::NativeScale, 0.0f};
    Guarded<UiScaleState> ui_scale{LockRank::UiScale};
    Guarded<bool> accessibility_active{LockRank::Accessibility, false};
    Guarded<std::shared_ptr<const Fonts>> fonts;
    // Renewed after each setting of `fonts` (kx/ui/context/fonts_stamp.hpp).
    std::atomic<std::uint64_t> fonts_stamp;
    State();
};

// The state whose memory, frame and input locks this thread's widget hold has, if any.
extern constinit thread_local const Context::State* t_widget_hold;

// The memory, the frame and the input of a context: borrowed from this
// thread's widget hold when it has them, else locked here.
inline MemoryGuard lock_memory(Context::State& s) { return t_widget_hold == &s ? s.memory.borrow() : s.memory.lock(); }
inline FrameGuard lock_frame(Context::State& s) { return t_widget_hold == &s ? s.frame.borrow() : s.frame.lock(); }
inline InputGuard lock_input(Context::State& s) { return t_widget_hold == &s ? s.input.borrow() : s.input.lock(); }

// The label `id` kept for exactly this text, font, colour and width from
// `fonts`, with its size in `size`, else null; keep_label records one.
std::shared_ptr<const Galley> kept_label(FrameState& fs, Id id, const Fonts& fonts, std::string_view text,
                                         const FontId& font, Color32 colour, float width, Vec2& size);
void keep_label(FrameState& fs, Id id, const std::shared_ptr<const Fonts>& fonts, std::string_view text,
                const FontId& font, Color32 colour, float width, std::shared_ptr<const Galley> galley);

// Helpers that run with locks already held; the guards say which.
bool layer_is_topmost_at(const FrameGuard& fs, LayerId layer, Pos2 point);
TreeUpdate build_accessibility_update(const MemoryGuard& mem, const FrameGuard& fs);
void end_of_frame_focus_and_modal(const MemoryGuard& mem, const FrameGuard& fs);
// Moves this frame's pointer-button events on the notice layers (as the last
// frame placed them) out of the input into the frame state.
void take_notice_pointer_events(FrameState& fs, InputState& in);
// Turns into a T built from the arguments it refers to: a shape made from it
// builds its T in place, with no temporary shape cleared, copied or moved.
template <class T, class... Args>
struct ShapeParts {
    std::tuple<Args&&...> args;
    operator T() && {  // NOLINT(google-explicit-constructor): the conversion is the point
        return std::apply([](Args&&... a) { return T{std::forward<Args>(a)...}; }, std::move(args));
    }
};

// Adds a shape of alternative T, built from `args` in its place at the end of
// the pass's list.
template <class T, class... Args>
void add_shape_in(FrameState& fs, LayerId layer, const Rect& clip, Args&&... args) {
    fs.shapes.emplace_back(clip, ShapeParts<T, Args...>{std::forward_as_tuple(std::forward<Args>(args)...)});
    fs.shape_layers.push_back(layer);
}

// Context::register_widget in two steps with the frame held: the info of `id`
// in this pass, emptied for the widget to fill in place, then the rest of the
// registration from that info, `now` being the response of `id` in this pass
// (null when it has none).
WidgetInfo& registered_info(FrameState& fs, Id id);
void register_widget_in(FrameState& fs, const Response* now, Id id, const Rect& rect, WidgetInfo& info);
// Asks the processor early for what a widget's interaction and registration
// will look up of `id`: its slot in the pass's responses and, when the pass
// records the tree, its node where the last node placed leads. Always inlined,
// as the node table's prefetch is.
[[gnu::always_inline]] inline void prefetch_widget_records(const FrameState& fs, Id id) {
    fs.responses.prefetch(id);
    if (fs.record_tree) fs.nodes.prefetch(id, fs.placed_node_at);
}
// Places the node of `id` under the node of `parent` (two distinct ids).
void place_accessible_node(FrameState& fs, Id id, Id parent);

}  // namespace kx::ui
