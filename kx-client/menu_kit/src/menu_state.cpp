// The modern menu's screen stack and requests, its first screen from the
// environment and its random stream.
#include "kx/client/menu_kit/menu_state.hpp"

#include <array>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "kx/base/keyed_hash.hpp"
#include "kx/base/utf8.hpp"

namespace kx::client::menu {

namespace {

// Passed to getenv through data(), which needs a terminating NUL. The string literal supplies one,
// and a view cut from a longer string would not.
constexpr std::string_view kScreenVariable = "TARVOLD_MENU_SCREEN";

struct Named {
    std::string_view name;
    Screen screen;
};
constexpr std::array<Named, 8> kNamedScreens{{
    {"hub", Screen::Hub},
    {"play", Screen::Play},
    {"online", Screen::Online},
    {"missions", Screen::Missions},
    {"teams", Screen::Teams},
    {"workshop", Screen::Workshop},
    {"settings", Screen::Settings},
    {"onboarding", Screen::Onboarding},
}};

// An unset variable gives nullopt, while one set to nothing gives an empty view that matches no
// entry in kNamedScreens. The view points into the environment's own storage, so it is for
// immediate use, as in the default constructor.
std::optional<std::string_view> environment_value() {
    const char* value = std::getenv(kScreenVariable.data());
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

void change_screen(MenuUi& menu, double now, bool back) { change_menu_screen(menu, now, back); }

// The comparison must come before the assignment: focus_changed is set only when the id differs
// from the one already focused.
void restore_focus(MenuUi& menu, ui::Id id) {
    if (menu.focus.focus != id) menu.focus.focus_changed = id;
    menu.focus.focus = id;
}

void open_overlay(MenuUi& menu, std::uint8_t overlay) {
    menu.overlay_focus = menu.focus.focus;
    menu.overlay = overlay;
    menu.overlay_scroll = 0.0f;
    menu.overlay_row = 0;
    queue_cue(menu.cue_queue, Cue::Quit);
}

// Taking the saved focus out with exchange leaves nullopt behind, so a second close without an
// open in between moves no focus.
void close_overlay(MenuUi& menu) {
    menu.overlay = kNoOverlay;
    if (auto saved = std::exchange(menu.overlay_focus, std::nullopt)) restore_focus(menu, *saved);
    queue_cue(menu.cue_queue, Cue::Back);
}

// One step back closes an open overlay first and leaves the stack alone. Only without an overlay
// is a screen popped.
void go_back(MenuUi& menu, double now) {
    if (menu.overlay != kNoOverlay) {
        close_overlay(menu);
        return;
    }
    const Screen top = menu.current_screen();
    // An empty stack reads as Hub through current_screen, so it lands here and pop_back is not
    // reached. Hub asks for confirmation to quit, while another lone screen, such as Opening,
    // ignores the request.
    if (menu.stack.size() < 2 || top == Screen::Hub) {
        if (top == Screen::Hub) open_overlay(menu, static_cast<std::uint8_t>(MenuOverlay::QuitConfirm));
        return;
    }
    menu.stack.pop_back();
    // This resets the focus, so the focus remembered for the uncovered screen has to be restored
    // after it.
    change_screen(menu, now, true);
    if (auto it = menu.remembered_focus.find(menu.current_screen()); it != menu.remembered_focus.end())
        restore_focus(menu, it->second);
    queue_cue(menu.cue_queue, Cue::Back);
}

}  // namespace

// Changing the screen forgets the focus and everything kept per layer or
// per screen for the screen that was shown.
void change_menu_screen(MenuUi& menu, double now, bool back) {
    menu.screen_changed_at = now;
    menu.screen_back = back;
    reset_menu_focus(menu.focus);
    menu.focus.requested_focus.clear();
    menu.animations.values.clear();
}

MenuRandom MenuRandom::from_clock() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before the epoch counts as zero, which avoids casting a negative count to
    // unsigned.
    const auto nanos = since.count() < 0 ? std::uint64_t{0}
                                         : static_cast<std::uint64_t>(
                                               std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
    std::array<std::uint8_t, 16> bytes{};  // the count as a 128-bit little-endian number
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(nanos >> (8 * i));
    const std::uint64_t h = base::process_keyed_hash(bytes);
    // Folds the high half of the hash onto the low half, so all 64 bits affect the 32-bit seed.
    return MenuRandom{static_cast<std::uint32_t>(h ^ (h >> 32))};
}

// The state itself only steps by an odd constant modulo 2^32, so it takes every 32-bit value once
// before repeating. The mixing works on a copy and relies on unsigned wraparound.
std::uint32_t MenuRandom::next() {
    state += 0x6D2B79F5u;
    std::uint32_t t = state;
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return t ^ (t >> 14);
}

// Dropping 8 bits leaves 24, which a float holds exactly, and 16777216 is 2^24. The result runs
// from 0 up to 16777215/16777216, so 1 is not reached.
float MenuRandom::unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }

// The name must match exactly, case included. An absent, badly encoded or unknown value yields
// Opening with started false. "teams" gives the stack {Hub, Teams}, while "play" gives {Hub} with
// Play left in pending.
FirstScreen first_menu_screen(std::optional<std::string_view> value) {
    FirstScreen first{{Screen::Opening}, std::nullopt, false};
    if (!value || !base::utf8_valid(*value)) return first;
    for (const Named& n : kNamedScreens) {
        if (n.name != *value) continue;
        first.started = true;
        switch (n.screen) {
            case Screen::Hub: first.stack = {Screen::Hub}; break;
            case Screen::Play:
            case Screen::Online:
                first.stack = {Screen::Hub};
                first.pending = n.screen;
                break;
            default: first.stack = {Screen::Hub, n.screen}; break;
        }
        return first;
    }
    return first;
}

MenuUi::MenuUi() : MenuUi(first_menu_screen(environment_value())) {}

MenuUi::MenuUi(const FirstScreen& first)
    : stack(first.stack), started(first.started), pending_destination(first.pending),
      random(MenuRandom::from_clock()) {}

Screen MenuUi::current_screen() const { return stack.empty() ? Screen::Hub : stack.back(); }

void process_menu_requests(MenuUi& menu, double now) {
    // The queue is swapped out before the loop, so a request added during handling waits for the
    // next call and cannot disturb the iteration.
    const std::vector<Request> queue = std::exchange(menu.requests, {});
    for (const Request& r : queue) {
        switch (r.kind) {
            case Request::Kind::Open:
                // Must run before the push and the screen change: the push alters which screen is
                // the key, and the change clears the focus being saved.
                if (menu.focus.focus) menu.remembered_focus.insert_or_assign(menu.current_screen(), *menu.focus.focus);
                menu.stack.push_back(static_cast<Screen>(r.payload));
                change_screen(menu, now, false);
                break;
            case Request::Kind::Back: go_back(menu, now); break;
            case Request::Kind::Reset: {
                const auto s = static_cast<Screen>(r.payload);
                // Hub stays at the bottom and is not stacked twice, so going back from s leads to
                // Hub.
                menu.stack = s == Screen::Hub ? std::vector<Screen>{Screen::Hub} : std::vector<Screen>{Screen::Hub, s};
                change_screen(menu, now, true);
                break;
            }
            case Request::Kind::OpenOverlay: open_overlay(menu, r.payload); break;
            case Request::Kind::CloseOverlay: close_overlay(menu); break;
            // Records the time and drops the overlay, leaving the stack as it is, so
            // current_screen still answers with the same screen.
            case Request::Kind::Quit:
                menu.overlay = kNoOverlay;
                menu.closing_time = now;
                break;
        }
    }
}

}  // namespace kx::client::menu
