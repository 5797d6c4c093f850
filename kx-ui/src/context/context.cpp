// The context's plain accessors, output requests, the frame cycle hooks and
// one redraw: the frame's input, one or two passes of the application over a
// fresh root region, then the frame's output for the host.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "kx/ui/context/fonts_stamp.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/fixed_fonts.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "context/state.hpp"

namespace kx::ui {

namespace {
std::uint64_t next_fonts_stamp() {
    static constinit std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Context::State::State()
    : style(LockRank::Style, std::make_shared<const Style>()),
      fonts(LockRank::Fonts, std::make_shared<const FixedFonts>()),
      fonts_stamp(next_fonts_stamp()) {}

Context::Context() : state_(std::make_shared<State>()) {}

constinit thread_local const Context::State* t_widget_hold = nullptr;

namespace {
// Every this many frames, kept labels unused in the frame before are dropped.
constexpr std::uint64_t kKeptLabelSweep = 32;
}  // namespace

namespace {
// The order checks of a hold's three locks, as taking them one by one would
// make them: a failed check leaves none recorded.
void check_hold_order() {
    lock_check::acquire(LockRank::Memory);
    try {
        lock_check::acquire(LockRank::FrameState);
        try {
            lock_check::acquire(LockRank::Input);
        } catch (...) {
            lock_check::release(LockRank::FrameState);
            throw;
        }
    } catch (...) {
        lock_check::release(LockRank::Memory);
        throw;
    }
}
}  // namespace

WidgetLock::WidgetLock(const Context& ctx) {
    Context::State& s = ctx.state();
    if (t_widget_hold == &s) return;
    // The locks stay held until release; borrowed guards serve meanwhile.
    if constexpr (lock_check::kEnabled) check_hold_order();
    s.hold_word.lock(Context::State::kHoldBits);
    outer_ = t_widget_hold;
    t_widget_hold = &s;
    state_ = &s;
}

void WidgetLock::release() {
    if (state_ == nullptr) return;
    t_widget_hold = outer_;
    Context::State& s = *std::exchange(state_, nullptr);
    s.hold_word.unlock(Context::State::kHoldBits);
    if constexpr (lock_check::kEnabled) {
        lock_check::release(LockRank::Input);
        lock_check::release(LockRank::FrameState);
        lock_check::release(LockRank::Memory);
    }
}

std::uint64_t Context::cumulative_frame_nr() const { return lock_frame(*state_)->frame_nr; }
std::uint64_t Context::cumulative_pass_nr() const { return lock_frame(*state_)->pass_nr; }

float Context::native_pixels_per_point() const { return *state_->native_pixels_per_point.lock(); }

void Context::set_native_pixels_per_point(float ppp) const {
    if (ppp > 0.0f && std::isfinite(ppp)) *state_->native_pixels_per_point.lock() = ppp;
}

std::shared_ptr<const Style> Context::style() const { return *state_->style.lock(); }
void Context::set_style(std::shared_ptr<const Style> style) const { *state_->style.lock() = std::move(style); }
std::shared_ptr<const Fonts> Context::fonts() const { return *state_->fonts.lock(); }
void Context::set_fonts(std::shared_ptr<const Fonts> fonts) const {
    *state_->fonts.lock() = std::move(fonts);
    state_->fonts_stamp.store(next_fonts_stamp(), std::memory_order_release);
}
std::uint64_t fonts_stamp(const Context& ctx) { return ctx.state().fonts_stamp.load(std::memory_order_acquire); }

Rect Context::content_rect() const { return lock_input(*state_)->screen_rect; }
std::uint64_t Context::max_texture_side() const { return lock_input(*state_)->max_texture_side; }
std::uint64_t Context::max_passes() const { return *state_->max_passes.lock(); }
bool Context::accessibility_active() const { return *state_->accessibility_active.lock(); }
void Context::set_accessibility_active(bool active) const { *state_->accessibility_active.lock() = active; }

Painter Context::layer_painter(LayerId layer) const { return Painter(*this, layer, content_rect()); }

std::size_t Context::add_shape(LayerId layer, const Rect& clip, Shape&& shape) const {
    auto fs = lock_frame(*state_);
    fs->shapes.emplace_back(clip, std::move(shape));
    fs->shape_layers.push_back(layer);
    return fs->shapes.size() - 1;
}

void Context::set_shape(std::size_t index, Shape&& shape) const {
    auto fs = lock_frame(*state_);
    if (index < fs->shapes.size()) fs->shapes[index].shape = std::move(shape);
}

namespace {

// A holder of exactly the galleys the kept labels hold; the one it replaces
// lives on while shapes still show its galleys.
void renew_label_holder(FrameState& fs) {
    auto holder = std::make_shared<LabelHolder>();
    holder->galleys.reserve(fs.kept_labels.size());
    for (const auto& entry : fs.kept_labels)
        if (entry.second.galley) holder->galleys.push_back(entry.second.galley);
    fs.label_holder = std::move(holder);
}

// Renews the holder once it holds more galleys that no label keeps than ones
// that one does.
void trim_label_holder(FrameState& fs) {
    if (fs.label_holder && fs.label_holder->galleys.size() > 2 * fs.kept_labels.size() + 64) renew_label_holder(fs);
}

}  // namespace

std::shared_ptr<const Galley> kept_label(FrameState& fs, Id id, const Fonts& fonts, std::string_view text,
                                         const FontId& font, Color32 colour, float width, Vec2& size) {
    if (fs.label_fonts.get() != &fonts) return nullptr;
    const auto it = fs.kept_labels.find_at(id, fs.next_kept_label_at);
    if (it == fs.kept_labels.end()) return nullptr;
    fs.next_kept_label_at = static_cast<std::size_t>(it - fs.kept_labels.begin()) + 1;
    // The next widgets in the same order as before ask for the next labels.
    if (fs.kept_labels.end() - it > 2) __builtin_prefetch(&*(it + 2));
    KeptLabel& k = it->second;
    if (k.width != width || k.colour != colour || k.text != text || !(k.font == font) || !k.galley) return nullptr;
    k.frame_nr = fs.frame_nr;
    size = k.size;
    // Counted on the holder, which holds every kept galley: the galley
    // itself is not touched.
    if (!fs.label_holder) return k.galley;
    return std::shared_ptr<const Galley>(fs.label_holder, k.galley.get());
}

void keep_label(FrameState& fs, Id id, const std::shared_ptr<const Fonts>& fonts, std::string_view text,
                const FontId& font, Color32 colour, float width, std::shared_ptr<const Galley> galley) {
    if (fs.label_fonts != fonts) {
        // Other fonts lay text out differently: nothing kept holds for them.
        fs.kept_labels.clear();
        fs.label_fonts = fonts;
        fs.label_holder.reset();
    }
    if (!fs.label_holder) fs.label_holder = std::make_shared<LabelHolder>();
    KeptLabel& k = fs.kept_labels[id];
    k.text.assign(text);
    k.font = font;
    k.colour = colour;
    k.width = width;
    k.size = galley ? galley->size() : Vec2{};
    if (galley) fs.label_holder->galleys.push_back(galley);
    k.galley = std::move(galley);
    k.frame_nr = fs.frame_nr;
    trim_label_holder(fs);
}

void Context::request_repaint_after(Duration delay) const {
    auto fs = lock_frame(*state_);
    fs->repaint_delay = std::min(fs->repaint_delay, delay);
}

void Context::set_hover_cursor(Id id, CursorIcon cursor) const { lock_frame(*state_)->hover_cursor = {id, cursor}; }
void Context::set_cursor_wait() const { lock_frame(*state_)->wait_cursor = true; }
void Context::copy_text(std::string text) const { lock_frame(*state_)->copied_text = std::move(text); }
void Context::send_viewport_cmd(ViewportCommand command) const {
    lock_frame(*state_)->viewport_commands.push_back(std::move(command));
}
void Context::request_another_pass() const { lock_frame(*state_)->another_pass = true; }
bool Context::another_pass_requested() const {
    auto fs = lock_frame(*state_);
    return fs->another_pass && fs->pass_in_frame < *state_->max_passes.lock();
}

void Context::with_memory(const std::function<void(Memory&)>& f) const {
    auto mem = lock_memory(*state_);
    f(*mem);
}
void Context::with_typed_values(const std::function<void(TypedValues&)>& f) const {
    auto v = state_->typed_values.lock();
    f(*v);
}
void Context::with_input(const std::function<void(InputState&)>& f) const {
    auto in = lock_input(*state_);
    f(*in);
}

void Context::begin_frame(RawInput raw) const {
    lock_input(*state_)->begin_frame(std::move(raw));
    std::optional<LayerId> modal;
    {
        auto mem = lock_memory(*state_);
        mem->focus_at_frame_start = mem->focus;
        if (mem->focus_request) mem->focus = *std::exchange(mem->focus_request, std::nullopt);
        mem->previous_focus_order = mem->focus_order.ids();
        mem->focus_order.clear();
        modal = std::exchange(mem->modal_layer, std::nullopt);
    }
    {
        auto fs = lock_frame(*state_);
        ++fs->frame_nr;
        // Labels no widget showed in the last frame go, a few frames at a time.
        if (fs->frame_nr % kKeptLabelSweep == 0) {
            const std::uint64_t recent = fs->frame_nr - 1;
            fs->kept_labels.erase_if([&](const auto& e) { return e.second.frame_nr < recent; });
            trim_label_holder(*fs);
        }
        fs->pass_in_frame = 0;
        fs->prev_responses.swap(fs->responses);
        fs->responses.clear();
        fs->declared_focus_ids.clear();  // its ids are those of responses
        fs->prev_scroll_ancestors.swap(fs->scroll_ancestors);
        fs->scroll_ancestors.clear();
        fs->prev_floating_areas = std::move(fs->floating_areas);
        fs->floating_areas.clear();
        fs->repaint_delay = Duration::seconds(60);
        fs->text_edit_id.reset();
        fs->modal_active = false;
        fs->prev_modal_layer = modal;
        take_notice_pointer_events(*fs, *lock_input(*state_));
    }

    // Tab moves the focus one step along the previous frame's order, however
    // many presses the frame holds.
    bool backward = false;
    bool forward = false;
    {
        auto in = lock_input(*state_);
        backward = in->count_and_consume_key(Modifiers::shift_only(), Key::Tab) > 0;
        if (!backward) forward = in->count_and_consume_key(Modifiers::none(), Key::Tab) > 0;
    }
    if (!backward && !forward) return;
    auto mem = lock_memory(*state_);
    const std::vector<Id>& order = mem->previous_focus_order;
    if (order.empty()) return;
    const std::size_t n = order.size();
    auto it = mem->focus ? std::find(order.begin(), order.end(), *mem->focus) : order.end();
    std::size_t next;
    if (it == order.end()) {
        next = backward ? n - 1 : 0;
    } else {
        const auto i = static_cast<std::size_t>(it - order.begin());
        next = backward ? (n + i - 1) % n : (i + 1) % n;
    }
    mem->focus = order[next];
}

void Context::begin_pass() const {
    const bool record_tree = accessibility_active();
    {
        auto mem = lock_memory(*state_);
        mem->focus_order.clear();
        mem->modal_layer.reset();
    }
    auto fs = lock_frame(*state_);
    if (fs->pass_in_frame > 0) {
        fs->prev_floating_areas = std::move(fs->floating_areas);
        fs->floating_areas.clear();
    }
    ++fs->pass_in_frame;
    ++fs->pass_nr;
    fs->record_tree = record_tree;
    fs->shapes.clear();
    fs->shape_layers.clear();
    fs->responses.clear();
    fs->scroll_ancestors.clear();
    fs->output_events.clear();
    fs->nodes.clear();
    fs->widget_infos.clear();
    fs->wait_cursor = false;
    fs->hover_cursor.reset();
    fs->declared_focus_ids.clear();
    fs->modal_layers.clear();
    fs->closed_modal_layer.reset();
    fs->another_pass = false;
    fs->modal_active = false;
    fs->page_focus.reset();
    fs->next_kept_label_at = 0;
}

void Context::end_pass() const {
    auto mem = lock_memory(*state_);
    auto fs = lock_frame(*state_);
    // A modal layer of the previous frame that no one declared this pass has
    // closed: run another pass without it, and drop the input that closed it so
    // nothing beneath reacts to the same click.
    if (fs->prev_modal_layer && fs->modal_layers.empty()) {
        const LayerId closed = *fs->prev_modal_layer;
        fs->prev_modal_layer.reset();
        fs->another_pass = true;
        fs->repaint_delay = Duration::zero();
        lock_input(*state_)->clear_transient();
        for (auto& [id, stored] : fs->responses) {
            if (!stored.enabled || stored.response.layer == closed) continue;
            stored.response.interactive = true;
            if (AccessNode* node = fs->nodes.find(id)) node->disabled = false;
        }
    }
    mem->focus_order.clear();
    // The declared ids mostly came in the order their responses did: each is
    // looked for first right after the last one found.
    std::size_t next_at = 0;
    for (Id id : fs->declared_focus_ids) {
        const auto it = fs->responses.find_at(id, next_at);
        if (it == fs->responses.end()) continue;
        next_at = static_cast<std::size_t>(it - fs->responses.begin()) + 1;
        // Declared ids are distinct, and the order was emptied just now.
        if (it->second.response.interactive) mem->focus_order.push_absent(id);
    }
}

FrameOutput Context::end_frame() const {
    FrameOutput out;
    out.pixels_per_point = pixels_per_point();
    const bool want_tree = accessibility_active();
    auto mem = lock_memory(*state_);
    auto fs = lock_frame(*state_);

    // Layer order classes in ascending order, each in the order its shapes
    // were added: a stable counting sort over the 8-bit class.
    auto& shapes = fs->shapes;
    const auto& layers = fs->shape_layers;
    std::vector<ClippedShape> spare = std::exchange(fs->spare_shapes, {});
    spare.clear();
    const auto by_order = [](const LayerId& a, const LayerId& b) { return a.order < b.order; };
    if (std::is_sorted(layers.begin(), layers.end(), by_order)) {
        // Already in order: the list itself is the output.
        out.shapes = std::exchange(shapes, std::move(spare));
    } else {
        out.shapes = std::move(spare);
        std::array<std::size_t, 257> first{};
        for (const LayerId& layer : layers) ++first[static_cast<std::size_t>(layer.order) + 1];
        for (std::size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
        out.shapes.resize(shapes.size());
        for (std::size_t k = 0; k < shapes.size(); ++k)
            out.shapes[first[static_cast<std::size_t>(layers[k].order)]++] = std::move(shapes[k]);
    }
    shapes.clear();
    fs->shape_layers.clear();
    out.textures_delta = state_->textures->write()->take_delta();
    out.copied_text = std::exchange(fs->copied_text, std::string());

    end_of_frame_focus_and_modal(mem, fs);
    out.events = std::exchange(fs->output_events, {});

    if (fs->wait_cursor) {
        out.cursor = CursorIcon::Wait;
    } else if (fs->hover_cursor) {
        const Response* r = fs->response(fs->hover_cursor->first);
        if (r != nullptr && r->interactive) out.cursor = fs->hover_cursor->second;
    }
    {
        auto in = lock_input(*state_);
        if (!in->button_down(PointerButton::Primary)) fs->pointer_owner.reset();
    }
    if (want_tree) {
        // Turned on after this pass began: the next frame, at once, carries
        // the whole tree.
        if (!fs->record_tree) fs->repaint_delay = Duration::zero();
        out.accessibility_update = build_accessibility_update(mem, fs);
    }
    out.viewport_outputs[0] = ViewportOutput{std::exchange(fs->viewport_commands, {}), fs->repaint_delay};
    return out;
}

void Context::reuse_output(FrameOutput&& output) const {
    std::vector<ClippedShape> shapes = std::move(output.shapes);
    // The shapes go outside the frame's hold. A kept label's galley is
    // counted on the label holder, so letting it go does not touch it.
    shapes.clear();
    std::vector<std::pair<Id, AccessNode>> nodes;
    if (output.accessibility_update) nodes = std::move(output.accessibility_update->nodes);
    auto fs = lock_frame(*state_);
    if (shapes.capacity() > fs->spare_shapes.capacity()) fs->spare_shapes = std::move(shapes);
    // Nodes still as the update left them become the next pass's storage.
    if (fs->nodes.give_back(nodes)) return;
    nodes.clear();
    if (nodes.capacity() > fs->spare_nodes.capacity()) fs->spare_nodes = std::move(nodes);
}

FrameOutput Context::run_ui(RawInput raw, const std::function<void(const Context&)>& logic,
                            const std::function<void(Ui&)>& ui) const {
    begin_frame(std::move(raw));
    bool first = true;
    for (;;) {
        begin_pass();
        {
            UiOptions options;
            options.max_rect = content_rect();
            Ui root = Ui::create(*this, Id::make("root"), options);
            if (first && logic) logic(*this);
            first = false;
            if (ui) ui(root);
        }
        end_pass();
        // A modal layer that closed, or pop-ups closed by a page, ask for a
        // second pass so the frame never shows the stale layer.
        if (!another_pass_requested()) break;
    }
    return end_frame();
}

FrameOutput Context::run_ui(RawInput raw, const std::function<void(Ui&)>& ui) const {
    return run_ui(std::move(raw), {}, ui);
}

}  // namespace kx::ui
