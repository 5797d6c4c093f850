// The scene preview screen, drawn top to bottom each frame: headings, the
// sources toggle, the movement buttons and their actions, the hints and the
// status line, the loading row, the scene under the camera with the atlas
// overlay and the kelbo's tag, the "Scene sources" window, then the preview
// keys.
#include "kx/client/frontend/scene_preview_screen.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/viewer/canvas.hpp"
#include "kx/client/viewer/controls.hpp"
#include "kx/client/viewer/sampling.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::frontend {

namespace {

using match_scene::WorldScene;

// Draws the scene preview and applies movements to the loaded WorldScene, the state that nearly
// everything here shares. The buttons, a pick on the canvas, the anchor fields and the preview
// keys all end in step_walk, step_airborne or reset_pose, after which the anchor and the scene
// agree and the textures follow. The movement row acts before the status line and the picture are
// drawn, so both show its outcome in the same frame. The keys are read last, because they need the
// ids of the canvas and the source fields gathered on the way.
constexpr float kHeadingSize = 22.0f;
constexpr float kSmallText = 11.0f;
constexpr ui::Color32 kGrey = ui::Color32::from_rgb(128, 128, 128);
constexpr ui::Color32 kMarker = ui::Color32::from_rgb(135, 210, 255);
constexpr std::size_t kFileNameMaxChars = 4096;
constexpr std::size_t kEntryMaxChars = 255;

// The scene window's geometry and frame.
constexpr float kInset = 12.0f;
constexpr float kTitleHeight = 28.0f;
constexpr float kCloseSide = 24.0f;
constexpr float kGrip = 16.0f;
constexpr ui::Vec2 kSmallest{120.0f, 100.0f};

// The ids come from fixed texts and not from the layout, so keyboard_steps can compare them with
// the focus in any frame.
ui::Id step_left_id() { return ui::Id::from_text("scene-preview-step-left"); }
ui::Id step_right_id() { return ui::Id::from_text("scene-preview-step-right"); }
ui::Id window_id() { return ui::Id::from_text("scene-source-window"); }
// The widget that held the keyboard focus at the end of the last frame.
ui::Id last_focus_key() { return ui::Id::from_text("scene-preview-last-focus"); }

walk_preview::WalkRequest walk_request(bool left, bool right) { return {walk_preview::kFlatWalkResource, left, right}; }

enum class Movement : std::uint8_t { Walking, Falling, Stopped };

// Reads the airborne record alone: absent means Walking, active with running at 1 means Falling,
// and every other combination means Stopped. Walking does not promise that the scene has walk
// data, so callers test scene->walk as well.
Movement movement_of(const WorldScene& scene) {
    if (scene.airborne.presence == match_scene::kAirborneAbsent) return Movement::Walking;
    return scene.airborne.presence == match_scene::kAirborneActive && scene.airborne.running == 1 ? Movement::Falling
                                                                                                  : Movement::Stopped;
}

// Side 0 is the left key and side 1 the right one, the same order as in keyboard_steps.
std::string key_name(const ScenePreviewView& view, std::size_t side) {
    return std::string(view.preview_keys[side].name());
}

// The textures follow the scene, keeping the camera.
void follow(const ScenePreviewView& view, const ui::Context& ctx) { view.follow_scene(ctx); }

// After a step or a reset the scene holds the true position, and the view's copy, which the anchor
// fields show, is taken from it. The scene must not be null.
void anchor_from_scene(const ScenePreviewView& view) {
    const WorldScene& scene = *view.scene;
    view.anchor_x = scene.anchor_x;
    view.anchor_y = scene.anchor_y;
}

// The scene's movement back to walking at (x, y), when it is not there yet.
void reset_movement(WorldScene& scene, std::int16_t x, std::int16_t y) {
    // The anchor is kept as unsigned 16-bit values with the same bits, so -1 is stored as 65535.
    // Code that needs the sign casts back to int16_t.
    const auto ux = static_cast<std::uint16_t>(x), uy = static_cast<std::uint16_t>(y);
    if (scene.anchor_x != ux || scene.anchor_y != uy || scene.airborne.presence != match_scene::kAirborneAbsent)
        scene.reset_pose(ux, uy);
}

// The flag can only take away: inside a disabled region the widgets stay disabled even when true
// is passed, and the previous state returns afterwards.
template <class F>
auto with_enabled(ui::Ui& ui, bool enabled, F&& draw) {
    const bool before = ui.enabled();
    ui.set_enabled(before && enabled);
    auto result = draw();
    ui.set_enabled(before);
    return result;
}

ui::Response button(ui::Ui& ui, std::string_view text, bool enabled, std::optional<ui::Id> id = std::nullopt) {
    return with_enabled(ui, enabled, [&] {
        ui::Button b{ui::WidgetText(text)};
        b.id = id;
        return std::move(b).ui(ui);
    });
}

void label(ui::Ui& ui, std::string_view text, std::optional<float> size = std::nullopt,
           std::optional<ui::Color32> colour = std::nullopt) {
    ui::WidgetText t(text);
    t.size = size;
    t.colour = colour;
    ui::Label(std::move(t)).ui(ui);
}

// Must be closed with end_row once all widgets are in, because the child's min_rect grows with
// each of them and is what the parent reserves.
ui::Ui row(ui::Ui& ui) {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    return ui.new_child(options);
}
void end_row(ui::Ui& ui, const ui::Ui& child) { ui.reserve(child.min_rect().size()); }

// Handed back to the screen so that keyboard_steps can tell whether a click has already made a
// step in this frame.
struct Buttons {
    ui::Response left, right;
};

// Step 3 and 4: the movement row and its actions, in the order the screen
// gives them.
Buttons movement_row(const ScenePreviewView& view, const ui::Context& ctx, ui::Ui& ui, bool running) {
    WorldScene* scene = view.scene.get();
    const Movement movement = scene ? movement_of(*scene) : Movement::Walking;
    const bool can_step = scene && scene->walk && movement == Movement::Walking && !running;
    ui::Ui strip = row(ui);
    Buttons b{button(strip, "Step left", can_step, step_left_id()),
              button(strip, "Step right", can_step, step_right_id())};
    // With no job running, Falling enables this button and Reset, Stopped enables Reset alone, and
    // Walking neither. Focus stays available during a job, as it moves only the camera.
    const bool falling = button(strip, "Step falling", scene && movement == Movement::Falling && !running).clicked;
    const bool reset = button(strip, "Reset movement", scene && movement != Movement::Walking && !running).clicked;
    const bool focus = button(strip, "Focus kelbo", scene != nullptr).clicked;
    end_row(ui, strip);

    const std::int16_t ax = static_cast<std::int16_t>(view.anchor_x);
    const std::int16_t ay = static_cast<std::int16_t>(view.anchor_y);
    if (focus && scene) {
        std::optional<viewer::ViewerCamera>& camera = view.camera;
        // The far edges count as inside: in a scene 640 wide, x = 640 is accepted. A point outside
        // is centred only when the camera has an extent.
        const bool inside = ax >= 0 && ay >= 0 && ax <= scene->scene_width && ay <= scene->scene_height;
        if (camera && (inside || camera->extent)) {
            camera->set_pixel_scale(4.0);
            camera->center_on(ax, ay);
        }
    }
    if (falling && scene) {
        // The button is enabled only while falling, so a different movement after the step means
        // that this very step ended the fall.
        const auto step = scene->step_airborne();
        if (!step)
            view.data_notice = step.error().to_string();
        else if (movement_of(*scene) != Movement::Falling)
            view.data_notice = "Manual airborne preview landed; reset movement to continue.";
        else
            view.data_notice = "Manual airborne preview advanced once.";
        // Runs after a failed step too, so the view shows whatever the scene holds now.
        anchor_from_scene(view);
        follow(view, ctx);
    }
    // Goes back to the current anchor. Although the coordinates are the same, reset_movement still
    // acts, because it also checks the airborne record.
    if (reset && scene) (void)move_preview_anchor(view, ctx, ax, ay);
    if (b.left.clicked || b.right.clicked) step_scene_walk(view, ctx, walk_request(b.left.clicked, b.right.clicked));
    return b;
}

// Step 8: the loading row.
void loading_row(const ScenePreviewView& view, ui::Ui& ui) {
    ui::Ui strip = row(ui);
    label(strip, "◌");
    // The job may have ended since the frame began: then there is nothing to cancel.
    if (button(strip, "Cancel loading", true).clicked && !view.source_worker.idle()) view.source_worker.cancel();
    end_row(ui, strip);
    // Asks for another frame as long as the row is shown, so the end of the job is noticed without
    // any input.
    ui.ctx().request_repaint();
}

// Step 9.5: every draw of the batch, from the atlas, over the picture.
void atlas_overlay(const ui::Ui& ui, const WorldScene& scene, ui::TextureId atlas, ui::Rect image, ui::Rect visible) {
    ui::Mesh mesh;
    mesh.texture_id = atlas;
    // Scene units become screen units on each axis: an image 800 wide for a scene 400 wide gives
    // sx = 2, and a draw whose left is 50 starts 100 to the right of the image's edge.
    const float sx = image.width() / scene.scene_width, sy = image.height() / scene.scene_height;
    for (const match_scene::SceneDraw& d : scene.batch.draws) {
        const ui::Rect quad{
            {image.min.x + sx * static_cast<float>(d.left), image.min.y + sy * static_cast<float>(d.top)},
            {image.min.x + sx * static_cast<float>(d.right), image.min.y + sy * static_cast<float>(d.bottom)}};
        mesh.add_rect_with_uv(quad, ui::Rect{{d.u0, d.v0}, {d.u1, d.v1}}, ui::Color32::kWhite);
    }
    // All quads share the atlas texture and so fit in a single mesh. An empty batch adds no shape.
    if (!mesh.indices.empty()) ui.painter().with_clip_rect(visible).add(ui::Shape::mesh(std::move(mesh)));
}

// Step 9.6: the outline around the kelbo and its tag, kept inside the canvas.
void kelbo_marker(const ui::Ui& ui, const WorldScene& scene, ui::Rect image, ui::Rect visible) {
    if (!scene.dirty) return;
    const float scale = image.width() / scene.scene_width;
    const match_scene::SceneRect& d = *scene.dirty;
    const ui::Rect box{{image.min.x + scale * static_cast<float>(d.x), image.min.y + scale * static_cast<float>(d.y)},
                       {image.min.x + scale * static_cast<float>(d.x + d.width),
                        image.min.y + scale * static_cast<float>(d.y + d.height)}};
    // Without this test a kelbo out of view would still get a tag, since kelbo_tag_rect pushes the
    // tag back into the visible part.
    if (!box.intersect(visible).is_positive()) return;
    const ui::Painter painter = ui.painter().with_clip_rect(visible);
    painter.rect_stroke(box.expand(3.0f), ui::CornerRadius::same(3), ui::Stroke{1.0f, kMarker}, ui::StrokeKind::Middle);
    // The text is laid out first because its size decides the tag's. The huge wrap width keeps it
    // on one line.
    auto galley = ui.ctx().fonts()->layout("Kelbo 1", ui::FontId::proportional(14.0f), kMarker, 1.0e6f);
    const ui::Rect tag = kelbo_tag_rect(box, visible, galley->size());
    painter.rect_filled(tag, ui::CornerRadius::same(4), viewer::presentation::kWorldBackground);
    // 6 and 3 are half of the 12 and 6 that kelbo_tag_rect adds to the text size, which centres
    // the text on the fill painted just before.
    painter.galley({tag.min.x + 6.0f, tag.min.y + 3.0f}, std::move(galley), kMarker);
}

// Step 9: the scene under the camera; the canvas's identity when drawn.
std::optional<ui::Id> preview(const ScenePreviewView& view, const ui::Context& ctx, ui::Ui& ui, bool running) {
    const ScenePreviewView& shown = view;
    // Texture 0 is the picture, and without it nothing is drawn. Texture 1 is the atlas: if it is
    // missing, only its overlay and sampling are skipped.
    const std::optional<ui::TextureHandle>& picture = view.scene_textures[0];
    const std::optional<ui::TextureHandle>& atlas = view.scene_textures[1];
    if (!shown.camera || !picture || !shown.scene) return std::nullopt;
    viewer::ViewerCamera& camera = *shown.camera;
    const WorldScene& scene = *shown.scene;
    // The view's flag is the lasting choice. It sets the camera's mode before the controls and is
    // read back after them, otherwise the next frame would undo a switch made there.
    const viewer::ViewerMode mode =
        view.adaptive_scene_preview ? viewer::ViewerMode::Adaptive : viewer::ViewerMode::Classic;
    camera.set_mode(mode);
    viewer::presentation::controls(ui, camera, "Fit scene", {"Classic", "Smooth"});
    view.adaptive_scene_preview = camera.mode == viewer::ViewerMode::Adaptive;
    const std::string canvas_label =
        fmt::format("Terrain and kelbo scene preview; Ctrl-click places the kelbo, {} and {} step, arrow keys pan",
                    key_name(view, 0), key_name(view, 1));
    const auto canvas = viewer::presentation::image_canvas(
        ui, camera.mode, camera, picture->id(), viewer::presentation::kWorldBackground, canvas_label,
        std::max(ui.available_width(), 1.0f), std::max(ui.available_height(), 1.0f));
    // Fewer than four bytes yield the default colour, so an empty buffer is not read past its end.
    const auto first = [](std::span<const std::uint8_t> rgba) {
        return rgba.size() >= 4 ? ui::Color32::from_rgba(rgba[0], rgba[1], rgba[2], rgba[3]) : ui::Color32{};
    };
    viewer::presentation::update_sampling(ctx, *picture, first(scene.composite), camera);
    if (atlas) viewer::presentation::update_sampling(ctx, *atlas, first(scene.atlas.pixels), camera);
    // The overlay and the marker are painted on top by this function, so they are clipped to the
    // part of the canvas that is really on screen.
    const ui::Rect visible = canvas.response.rect.intersect(ui.clip_rect());
    if (atlas) atlas_overlay(ui, scene, atlas->id(), canvas.image_rect, visible);
    kelbo_marker(ui, scene, canvas.image_rect, visible);
    // The picture is already drawn at this point, so the new place appears in the next frame,
    // which move_preview_anchor requests. A pick made during a job is dropped.
    if (!running && canvas.pick) (void)move_preview_anchor(view, ctx, canvas.pick->x, canvas.pick->y);
    return canvas.response.id;
}

// The width follows the page between 220 and 480, then gives way to narrow content but not below
// 80. With 1000 available and content of 1000 by 700 the window is 480 by 420, in the centre.
ui::Rect first_window_rect(const ui::Ui& ui, ui::Rect content) {
    const float available = ui.available_width();
    float width = std::min(std::max(available, 220.0f), 480.0f);
    width = std::min(width, std::max(content.width() - 48.0f, 80.0f));
    const float height = std::max(0.6f * content.height(), 120.0f);
    const ui::Pos2 c = content.center();
    return ui::Rect::from_min_size({c.x - width / 2.0f, c.y - height / 2.0f}, {width, height});
}

// A window left of or above the content area comes back inside it.
ui::Rect keep_inside(ui::Rect rect, ui::Rect content) {
    // Only pushes right and down: with content starting at 0, a window at x = -30 moves by 30 and
    // one at x = 20 stays. The size is unchanged.
    return rect.translate({std::max(0.0f, content.min.x - rect.min.x), std::max(0.0f, content.min.y - rect.min.y)});
}

// Returns the field's id and not whether it changed: edits land directly in the string, while the
// id lets keyboard_steps ignore the preview keys as long as the field has the focus.
ui::Id text_field(ui::Ui& ui, std::string& text, std::string_view name, std::size_t limit, bool enabled) {
    label(ui, name);
    const ui::Response r = with_enabled(ui, enabled, [&] {
        ui::StringBuffer buffer(text);
        ui::TextEdit edit(buffer);
        edit.char_limit = limit;
        return std::move(edit).ui(ui);
    });
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.label = std::string(name); });
    return r.id;
}

// The window's content, top to bottom.
void sources_content(const ScenePreviewView& view, const ui::Context& ctx, ui::Ui& body, bool running,
                     std::vector<ui::Id>& fields) {
    if (view.data_folder)
        label(body, "Data folder: " + view.data_folder->string());
    else
        label(body, "Choose a game-data folder in Settings first.");
    const SceneFileNames& names = view.file_names;
    fields.push_back(text_field(body, names.scene_terrain, "Terrain filename", kFileNameMaxChars, !running));
    fields.push_back(text_field(body, names.scene_archive, "Kelbo archive filename", kFileNameMaxChars, !running));
    fields.push_back(text_field(body, names.scene_entry, "Kelbo archive entry", kEntryMaxChars, !running));

    ui::Ui strip = row(body);
    label(strip, "Preview anchor");
    // The fields edit signed copies, so a negative anchor can be typed. The unsigned pair in the
    // view is written only when one of them has changed.
    std::int16_t x = static_cast<std::int16_t>(view.anchor_x);
    std::int16_t y = static_cast<std::int16_t>(view.anchor_y);
    bool changed = false;
    for (auto [text, value] : {std::pair<const char*, std::int16_t*>{"X: ", &x}, {"Y: ", &y}}) {
        label(strip, text);
        const ui::Response r = with_enabled(strip, !running, [&] {
            ui::NumericField<std::int16_t> field(*value);
            field.label = std::string(text);
            return ui::numeric_field(strip, std::move(field));
        });
        changed |= r.changed;
        fields.push_back(r.id);
    }
    end_row(body, strip);
    if (changed) {
        view.anchor_x = static_cast<std::uint16_t>(x);
        view.anchor_y = static_cast<std::uint16_t>(y);
        // Without a scene the typed anchor is simply kept in the view. With one, the scene moves
        // at once and any airborne movement ends.
        if (WorldScene* scene = view.scene.get()) {
            reset_movement(*scene, x, y);
            follow(view, ctx);
        }
    }
    if (button(body, "Load terrain and kelbo", view.data_folder.has_value() && !running).clicked)
        view.request_scene_preview();
    if (!view.label.empty()) label(body, view.label, kSmallText);
}

// Step 11: the floating "Scene sources" window; the identities of its fields.
void sources_window(const ScenePreviewView& view, const ui::Context& ctx, const ui::Ui& page, bool running,
                    std::vector<ui::Id>& fields) {
    const ui::Id id = window_id();
    const ui::Id geometry_id = ui::Id::child_str(id, "window-geometry");
    const ui::Rect content = ctx.content_rect();

    std::optional<ui::Rect> stored;
    ctx.with_typed_values([&](ui::TypedValues& v) { stored = v.get_value<ui::Rect>(geometry_id); });
    // The window's rect lives in the context under an id derived from the window's own. The
    // centred first rect counts only as long as nothing is stored.
    ui::Rect rect = stored.value_or(first_window_rect(page, content));
    const float widest = std::min(std::max(page.available_width(), 220.0f), content.width());
    // Repeated every frame, so a stored window narrows along with the page: 420 becomes 300 when
    // only 300 is available, and the left edge stays. The inner max keeps the upper bound at 80 or
    // more, since std::clamp needs its bounds in order.
    rect.max.x = rect.min.x + std::clamp(rect.width(), 80.0f, std::max(widest, 80.0f));
    const ui::Rect before = rect;

    const ui::LayerId layer = ui::LayerId::floating(id);
    // The drag area ends where the close button begins, so a press on the button does not grab the
    // title.
    const float title_width = std::max(rect.shrink(kInset).width() - kCloseSide, 40.0f);
    const ui::Rect title = ui::Rect::from_min_size(rect.shrink(kInset).min, {title_width, kTitleHeight});
    const ui::Response drag =
        ctx.interact(title, content, ui::Id::child_str(id, "title-drag"), ui::Sense::draggable(), true, layer, {});
    // Applied before anything is painted, so the window moves in the same frame as the pointer.
    // The title is therefore computed again further down from the moved rect.
    if (drag.dragged) rect = keep_inside(rect.translate(drag.drag_delta), content);
    const ui::Rect grip{rect.max - ui::Vec2{kGrip, kGrip}, rect.max};
    const ui::Response resize =
        ctx.interact(grip, content, ui::Id::child_str(id, "resize"), ui::Sense::draggable(), true, layer, {});
    if (resize.dragged) {
        ui::Pos2 corner = rect.max + resize.drag_delta;
        // Resizing moves only the lower right corner and stops it 120 to the right of and 100
        // below the upper left one.
        corner.x = std::max(corner.x, rect.min.x + kSmallest.x);
        corner.y = std::max(corner.y, rect.min.y + kSmallest.y);
        rect = {rect.min, corner};
    }
    ctx.register_floating_area(layer, rect);

    // Two empty shapes take their places in the layer ahead of the content. set_shape replaces
    // them once the content is drawn, so the fill ends up behind the text and not over it.
    const std::size_t fill = ctx.add_shape(layer, content, ui::Shape::rect_filled(rect, {}, {}));
    const std::size_t stroke = ctx.add_shape(layer, content, ui::Shape::rect_filled(rect, {}, {}));
    ui::UiOptions options;
    options.id = id;
    options.layer = layer;
    options.max_rect = rect.shrink(kInset);
    ui::Ui window = ui::Ui::create(ctx, id, options);
    const ui::Style& style = window.style();
    const ui::Rect moved_title = ui::Rect::from_min_size(rect.shrink(kInset).min, {title_width, kTitleHeight});
    window.painter().text({moved_title.min.x + 3.0f, moved_title.center().y}, ui::kTextAlignLeftCenter, "Scene sources",
                          ui::FontId::proportional(18.0f), style.text_color());
    ui::UiOptions close_options;
    close_options.id = ui::Id::child_str(id, "close");
    close_options.max_rect = ui::Rect::from_min_size({moved_title.max.x, moved_title.min.y}, {kCloseSide, kCloseSide});
    ui::Ui close_region = window.new_child(close_options);
    ui::Button close_box(ui::WidgetText("\u00d7"));
    close_box.min_size = {kCloseSide, kCloseSide};
    const bool closed = std::move(close_box).ui(close_region).clicked;
    // The title text and the close button were placed by hand, so the cursor has to be set below
    // them before the scroll area is laid out.
    window.set_cursor({window.max_rect().min.x, moved_title.max.y});
    window.reserve({0.0f, 0.0f});
    ui::ScrollAreaOptions scroll;
    // What is left between the title and the lower inset: a window 420 high leaves 420 - 12 - 28 -
    // 12 = 368. The minimum of 1 covers a window too low for that.
    scroll.max_height = std::max(rect.max.y - kInset - moved_title.max.y, 1.0f);
    scroll.bar_thickness = 16.0f;  // the original dialogs' bar
    ui::ScrollArea(scroll).show(window, [&](ui::Ui& body) { sources_content(view, ctx, body, running, fields); });
    ctx.set_shape(fill, ui::Shape::rect_filled(rect, {}, style.panel_fill));
    ctx.set_shape(stroke, ui::Shape::rect_stroke(rect, {}, style.noninteractive.bg_stroke, ui::StrokeKind::Inside));
    ctx.layer_painter(layer).line_segment({rect.max.x - kGrip, rect.max.y}, {rect.max.x, rect.max.y - kGrip},
                                          ui::Stroke{1.0f, style.text_color()});

    // Catches a window that a changed content area has left outside. This frame is already painted
    // with the old rect, so a difference asks for another one.
    rect = keep_inside(rect, content);
    ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(geometry_id, rect); });
    if (rect != before) ctx.request_repaint();
    // The rect has been stored just above, so the window reopens where it was closed.
    if (closed) view.source_open = false;
}

// Step 12: one step per press of exactly one preview key, read while a
// step button or the canvas kept the keyboard focus since the last frame.
void keyboard_steps(const ScenePreviewView& view, const ui::Context& ctx, const ScenePreviewIds& ids,
                    const Buttons& clicked, bool can_step) {
    const std::optional<ui::Id> focused = ctx.focused();
    std::optional<ui::Id> last;
    // Reads the previous frame's focus and stores the current one. This has to happen before the
    // early returns below, or a later frame would compare with an outdated focus. A missing entry
    // and a stored lack of focus both read as nullopt.
    ctx.with_typed_values([&](ui::TypedValues& v) {
        last = v.get_value<std::optional<ui::Id>>(last_focus_key()).value_or(std::nullopt);
        v.insert_value(last_focus_key(), focused);
    });
    // The focus must have been on the same widget a frame ago, so a key pressed in the frame in
    // which it arrives makes no step. A button click has already stepped in this frame.
    if (clicked.left.clicked || clicked.right.clicked || !can_step || !focused || last != focused) return;
    if (std::ranges::find(ids.source_fields, *focused) != ids.source_fields.end()) return;
    // ids.canvas is empty when no picture was drawn, and then no focused widget can match it.
    if (*focused != ids.step_left && *focused != ids.step_right && *focused != ids.canvas) return;
    std::array<bool, 2> pressed{};
    bool window_focused = false;
    ctx.with_input([&](ui::InputState& input) {
        window_focused = input.focused;
        for (const ui::Event& e : input.events) {
            const auto* key = e.get_if<ui::Event::KeyEvent>();
            // Leaving out the repeats of a held key is what makes it one step per press. A key
            // combined with a modifier does not count either.
            if (key == nullptr || !key->pressed || key->repeat || key->modifiers.any()) continue;
            for (std::size_t side = 0; side < 2; ++side)
                if (key->key == view.preview_keys[side]) pressed[side] = true;
        }
    });
    // Equal flags mean that neither key or both were pressed in this frame, and neither case gives
    // a direction.
    if (!window_focused || pressed[0] == pressed[1]) return;
    step_scene_walk(view, ctx, walk_request(pressed[0], pressed[1]));
    ctx.request_repaint();
}

}  // namespace

ui::Rect kelbo_tag_rect(ui::Rect kelbo, ui::Rect visible, ui::Vec2 text) {
    // A text of 50 by 14 gives a tag of 62 by 20. Above a kelbo from x = 100 to 140 with its top
    // at 80, the tag goes to x = 120 - 31 = 89 and y = 80 - 20 - 9 = 51.
    const ui::Vec2 size{text.x + 12.0f, text.y + 6.0f};
    const float low = visible.min.x + 4.0f;
    // The right limit is raised to low when the visible part is narrower than the tag, which keeps
    // the bounds in order and lets the left edge win.
    const float x = std::clamp(kelbo.center().x - size.x / 2.0f, low, std::max(visible.max.x - size.x - 4.0f, low));
    const float y = std::max(kelbo.min.y - size.y - 9.0f, visible.min.y + 4.0f);
    return ui::Rect::from_min_size({x, y}, size);
}

// Shared by the step buttons and the preview keys. It checks only that a scene exists; the callers
// make sure that it has walk data, is not airborne and that no job is running.
void step_scene_walk(const ScenePreviewView& view, const ui::Context& ctx, const walk_preview::WalkRequest& request) {
    WorldScene* scene = view.scene.get();
    if (!scene) return;
    const auto step = scene->step_walk(request);
    if (!step)
        view.data_notice = step.error().to_string();
    else if (scene->airborne.presence == match_scene::kAirborneAbsent)
        view.data_notice = "Walking preview advanced.";
    else
        view.data_notice = "Manual airborne preview entered. Press Step falling to update once.";
    // A walk step can also lead into the air, and a failed one may leave the scene as it was. In
    // each case the view takes its anchor from the scene.
    anchor_from_scene(view);
    follow(view, ctx);
}

// Returns false only without a scene. An anchor that was already in place still gives true and
// sets the notice.
bool move_preview_anchor(const ScenePreviewView& view, const ui::Context& ctx, std::int16_t x, std::int16_t y) {
    WorldScene* scene = view.scene.get();
    if (!scene) return false;
    reset_movement(*scene, x, y);
    anchor_from_scene(view);
    view.data_notice =
        fmt::format("Preview anchor moved. Press {} or {} to step.", key_name(view, 0), key_name(view, 1));
    follow(view, ctx);
    ctx.request_repaint();
    return true;
}

ScenePreviewIds scene_preview_screen(const ScenePreviewView& view, const ui::Context& ctx, ui::Ui& ui) {
    // Held for the whole frame, so a job that ends while the screen is being drawn leaves the
    // controls disabled until the next one.
    const bool running = !view.source_worker.idle();
    ScenePreviewIds ids;
    ids.step_left = step_left_id();
    ids.step_right = step_right_id();

    label(ui, "Terrain & revivo", kHeadingSize);
    label(ui, "Movement preview", std::nullopt, kGrey);
    if (button(ui, "Scene sources", true).clicked) view.source_open = !view.source_open;
    const Buttons clicked = movement_row(view, ctx, ui, running);
    const std::string keys = fmt::format("{} / {}: one step per press", key_name(view, 0), key_name(view, 1));
    label(ui, fmt::format("{} · Ctrl-click: place kelbo · Drag or arrow keys: pan", keys), kSmallText);
    if (const WorldScene* scene = view.scene.get()) {
        const Movement movement = movement_of(*scene);
        if (movement == Movement::Falling)
            label(ui, "Manual falling preview: each click advances one update.", kSmallText);
        else if (movement == Movement::Stopped)
            label(ui, "Falling preview stopped. Reset movement to continue.", kSmallText);
    }
    label(ui, view.data_notice);
    if (running) loading_row(view, ui);
    ids.canvas = preview(view, ctx, ui, running);
    if (!view.scene && !running) label(ui, "Load your terrain and kelbo sprites through Scene sources.");
    if (view.source_open) sources_window(view, ctx, ui, running, ids.source_fields);

    const WorldScene* scene = view.scene.get();
    // Worked out again and not taken from the movement row, because a click, a pick or an edited
    // anchor may have changed the movement since then.
    const bool can_step = scene && scene->walk && movement_of(*scene) == Movement::Walking && !running;
    keyboard_steps(view, ctx, ids, clicked, can_step);
    return ids;
}

}  // namespace kx::client::frontend
