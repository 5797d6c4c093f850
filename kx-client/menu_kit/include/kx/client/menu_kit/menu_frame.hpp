// What a modern menu page hands its widgets for one frame: the page's region,
// the menu's own focus (separate from the toolkit's keyboard focus, so that
// keys and controllers walk the page's rows), the animation store, the cue
// queue, the notice slot and the layout unit u. The page keeps the
// persistent parts between frames and builds a frame over them each pass.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::menu {

struct MenuFocusState;

// Entry kinds of the focus list.
inline constexpr std::uint8_t kFocusButton = 0;
inline constexpr std::uint8_t kFocusStepper = 1;
inline constexpr std::uint8_t kFocusTextField = 2;

// The menu's input device kinds.
inline constexpr std::uint8_t kDeviceKeyboard = 0;
inline constexpr std::uint8_t kDeviceMouse = 1;
inline constexpr std::uint8_t kDeviceLetteredPad = 2;
inline constexpr std::uint8_t kDeviceSymbolPad = 3;

struct MenuFocusEntry {
    ui::Id id;
    ui::Rect rect;
    std::uint32_t order = 0;
    std::uint8_t kind = kFocusButton;
};

// The menu focus across frames and this frame's navigation inputs.
struct MenuFocus {
    std::optional<ui::Id> current;
    std::optional<ui::Id> previous;  // the focus the frame started with
    std::vector<MenuFocusEntry> list;
    bool activate = false;         // the menu's activate input this frame
    bool back = false;             // the menu's back input this frame
    bool left_text_field = false;  // the back input only left a text field this frame
    std::int8_t direction_x = 0;   // −1 left, +1 right this frame
    bool previous_tab = false;     // the previous-tab and next-tab inputs this frame
    bool next_tab = false;
    bool pointer_moved = false;
    bool focus_moved = false;           // the focus moved this frame, by the pointer or by navigation
    std::uint32_t order = 0;            // the order value widgets join with
    std::uint32_t modal_threshold = 0;  // widgets below it get no interaction
    std::uint32_t modal_next = 0;       // the threshold of the next frame, raised by modal cards
    std::uint32_t screen = 0;
    std::map<std::uint32_t, ui::Id> first_focus;  // per screen, the first record counts
    std::map<std::uint32_t, ui::Id> remembered;   // the last focus per screen

    // Starts a frame: the focus list empties and the inputs are the frame's.
    void begin_frame(bool activate_input, bool back_input, std::int8_t direction, bool moved);
    // Starts a frame that follows the menu's focus navigation: the focus,
    // actions and pointer motion are the ones `menu_frame_input` decided this
    // frame, the widgets register in its items, and a click or hover moves its
    // focus. `started_with` is the focus before this frame's navigation.
    void follow(MenuFocusState& navigation, std::optional<ui::Id> started_with);
    MenuFocusState* navigation = nullptr;
    // Forgets the current focus and the two remembered tables.
    void clear_remembered();
};

struct MenuAnimations {
    std::unordered_map<ui::Id, float> values;
    double clock = 0.0;  // seconds
    float frame_time = 1.0f / 60.0f;
    bool reduced_motion = false;
    bool high_contrast = false;
    bool moved = false;  // some value stepped and has not reached its target
};

struct MenuNotice {
    std::string title;
    std::string detail;
    double shown_at = 0.0;
};

struct Prompt {
    std::uint8_t kind = 0;  // 0 activate, 1 back, 2 X, 3 help, 4 previous tab, 5 next tab
    std::string label;
};

struct MenuFrame {
    ui::Ui& ui;
    MenuFocus& focus;
    MenuAnimations& animations;
    std::vector<std::uint8_t>& cues;
    std::optional<MenuNotice>& notice;
    float u = 16.0f;
    std::uint8_t device = kDeviceKeyboard;
    double time = 0.0;  // the frame's input time in seconds
    std::string hint;
    std::vector<Prompt> prompts;  // the prompt bar's hints the page sets
    bool modal_open = false;
    // Paints a menu artwork by id into a rectangle; reports whether it did.
    std::function<bool(ui::Ui&, std::uint32_t, ui::Rect)> paint_art;
};

// A focusable widget's report for one frame.
struct MenuInteraction {
    std::uint32_t pointer = 0;  // 1 when clicked with the pointer this frame
    float pointer_x = 0.0f;     // the pointer inside the rectangle, 0..1 per axis
    float pointer_y = 0.0f;
    bool pointer_known = false;
    std::int32_t step = 0;
    bool focused = false;
    bool hovered = false;
    bool activated = false;
    bool focus_arrived = false;
    bool enabled = false;
};

// Joins the focus list and interacts: a click focuses (even a disabled
// widget) and activates an enabled one; the activate input activates the
// focused button or stepper; hovering after pointer motion moves the focus;
// left and right step a focused stepper. A focus that just moved here queues
// the move cue; activating a disabled widget queues the refusal.
MenuInteraction menu_interact_focus(MenuFrame& frame, ui::Id id, ui::Rect rect, std::uint8_t kind, bool enabled);
// Whether the widgets drawn now lie under a modal card or panel that takes
// the input from them.
bool menu_layer_blocked(const MenuFrame& frame);

// Held while a page draws its own widgets: while a modal card or list lay
// over the page in the last frame, the toolkit meets them disabled, so they
// take no input and the screen reader hears them blocked. `end` (or the
// end of its scope) comes before the page draws the card itself.
class PageUnderModal {
public:
    explicit PageUnderModal(MenuFrame& frame);
    ~PageUnderModal() { end(); }
    PageUnderModal(const PageUnderModal&) = delete;
    PageUnderModal& operator=(const PageUnderModal&) = delete;
    void end();

private:
    ui::Ui& ui_;
    bool was_enabled_;
    bool ended_ = false;
};

// Moves the id's value towards the target by at most speed × frame time; a new
// id starts at the target, and with reduced motion the value jumps there.
float animate_menu_value(MenuAnimations& animations, ui::Id id, float target, float speed);
// Sets the value at once, whatever the motion setting.
void set_menu_value(MenuAnimations& animations, ui::Id id, float value);

void remember_focus_order(MenuFrame& frame, ui::Id id);
// Gives the id the focus and marks it as just moved there (the focus request).
void move_menu_focus(MenuFocus& focus, ui::Id id);

// The glyph label of a prompt kind (0–5) on a device kind (0–3).
std::string_view gamepad_button_label(std::uint8_t kind, std::uint8_t device);
// Paints the key cap or pad button of a prompt kind centred at the point.
void paint_input_glyph(ui::Ui& ui, std::uint8_t kind, std::uint8_t device, float u, float cx, float cy);

}  // namespace kx::client::menu
