// The controller layer on SDL2. SDL's event queue belongs to the window's
// host, which drops what it does not know, so the pad events are copied out
// by an event watch as SDL produces them and handed out here once a frame.
#include "kx/platform/controller.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>

namespace kx::platform {

namespace {

// Pad events waiting longer than this many are dropped, oldest first: a
// program that stops polling must not grow without bound.
constexpr std::size_t kPendingLimit = 4096;
// The gap between the two thresholds keeps a trigger resting near one value from flickering: at
// 0.70 it stays pressed if it was pressed and released if it was not.
constexpr float kTriggerPress = 0.75f;
constexpr float kTriggerRelease = 0.65f;
// Marks a button that has no code here; poll_events drops its events.
constexpr std::uint8_t kNoButton = 255;

std::uint8_t button_code(std::uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_CONTROLLER_BUTTON_A: return pad_button::kSouth;
        case SDL_CONTROLLER_BUTTON_B: return pad_button::kEast;
        case SDL_CONTROLLER_BUTTON_Y: return pad_button::kNorth;
        case SDL_CONTROLLER_BUTTON_X: return pad_button::kWest;
        case SDL_CONTROLLER_BUTTON_BACK: return pad_button::kSelect;
        case SDL_CONTROLLER_BUTTON_START: return pad_button::kStart;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return pad_button::kLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return pad_button::kRightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return pad_button::kUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return pad_button::kDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return pad_button::kLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return pad_button::kRight;
        default: return kNoButton;
    }
}

// Sint16 reaches one step further below zero than above, so -32768 / 32767 falls just under -1 and
// is clamped.
float axis_value(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

// SDL stamps events in milliseconds of a 32-bit clock that wraps.
bool stamped_after(std::uint32_t stamp, std::uint32_t instant) {
    // The unsigned difference wraps, and its sign gives the order. A stamp of 5 against an instant
    // of 0xFFFFFFF0 differs by 21, so it counts as later. Equal stamps are not later, and the two
    // must lie within 2^31 ms of each other.
    return static_cast<std::int32_t>(stamp - instant) > 0;
}

bool pad_event(Uint32 type) {
    return type == SDL_CONTROLLERBUTTONDOWN || type == SDL_CONTROLLERBUTTONUP || type == SDL_CONTROLLERAXISMOTION ||
           type == SDL_CONTROLLERDEVICEADDED || type == SDL_CONTROLLERDEVICEREMOVED;
}

}  // namespace

// The vendor decides first and the name is the fallback; an absent vendor compares unequal and
// goes straight to the name. Only ASCII letters are lowered, so the locale has no effect, and "PS4
// Controller" matches "ps4".
PadKind PadKind::identify(std::optional<std::uint16_t> vendor, std::string_view name) {
    if (vendor == 0x054C) return {PlayStation};
    std::string lowered(name);
    for (char& ch : lowered) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    for (std::string_view word : {"playstation", "dualshock", "dualsense", "ps3", "ps4", "ps5"}) {
        if (lowered.find(word) != std::string::npos) return {PlayStation};
    }
    return {Other};
}

// SDL holds a raw pointer to this object while the watch is registered, so its address must not
// change. Keeping it behind a unique_ptr lets GamepadInput itself be moved.
struct GamepadInput::State {
    std::mutex lock;
    std::deque<SDL_Event> pending;  // under `lock`
    // Open handles by instance id, owned here and closed by close_pad or the destructor. Unlike
    // `pending`, the maps are not guarded by the lock, so the watch must not touch them.
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    // Per pad, whether each analog trigger counts as pressed.
    std::map<SDL_JoystickID, std::array<bool, 2>> triggers;
    // Presses and stick motion stamped at or before this tick are dropped.
    std::uint32_t ignore_before = 0;
    bool accepted = false;
    bool watching = false;

    // SDL may call this from whichever thread adds an event, so it just copies under the lock and
    // leaves opening, closing and translation to poll_events. SDL ignores a watch's return value.
    static int watch(void* self, SDL_Event* event) {
        if (!pad_event(event->type)) return 1;
        auto* state = static_cast<State*>(self);
        std::lock_guard guard(state->lock);
        if (state->pending.size() == kPendingLimit) state->pending.pop_front();
        state->pending.push_back(*event);
        return 1;
    }

    // Device indexes shift as pads come and go, so pads are stored by instance id. The contains
    // test keeps a pad seen by both the scan in open() and an added event from being opened twice.
    void open_pad(int device_index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
        if (id < 0 || pads.contains(id) || !SDL_IsGameController(device_index)) return;
        if (SDL_GameController* pad = SDL_GameControllerOpen(device_index)) {
            pads[id] = pad;
            triggers[id] = {false, false};
        }
    }

    void close_pad(SDL_JoystickID id) {
        if (auto it = pads.find(id); it != pads.end()) {
            SDL_GameControllerClose(it->second);
            pads.erase(it);
        }
        triggers.erase(id);
    }

    ~State() {
        if (!watching) return;
        // The watch goes first so that no callback reaches a State being torn down, and the pads
        // are closed before their subsystem quits.
        SDL_DelEventWatch(&State::watch, this);
        for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
};

GamepadInput::GamepadInput(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The move operations and destructor are defaulted here because unique_ptr needs the complete
// State to delete it.
GamepadInput::GamepadInput(GamepadInput&&) noexcept = default;
GamepadInput& GamepadInput::operator=(GamepadInput&&) noexcept = default;
GamepadInput::~GamepadInput() = default;

std::expected<GamepadInput, std::string> GamepadInput::open() {
    // Face buttons by position, not by the letters printed on them.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::string text = SDL_GetError();
        if (text.empty()) text = "The game-controller layer does not support the current platform.";
        return std::unexpected(std::move(text));
    }
    auto state = std::make_unique<State>();
    // Set only once the subsystem is up, since it tells the destructor to undo the watch, the pads
    // and the subsystem.
    state->watching = true;
    // Watching starts before the scan, so a pad plugged in between the two is not missed.
    SDL_AddEventWatch(&State::watch, state.get());
    for (int i = 0; i < SDL_NumJoysticks(); ++i) state->open_pad(i);
    state->ignore_before = SDL_GetTicks();
    return GamepadInput(std::move(state));
}

// Hands out at most kPollLimit events a call; the rest wait for the next one. With accept false
// the queue is still drained and pads still open and close, so the bookkeeping stays current.
std::vector<GamepadEvent> GamepadInput::poll_events(bool accept) {
    State& s = *state_;
    // The instant also moves on the first accepting poll after a refusing one, so this must run
    // before `accepted` is updated. If accept turns true at tick 1500, a press stamped 1400 is
    // dropped, and later accepting polls keep 1500.
    if (!accept || !s.accepted) s.ignore_before = SDL_GetTicks();
    s.accepted = accept;

    // Updating makes SDL run the watch on this thread, and the watch takes the lock. Holding the
    // lock here would deadlock, so it is taken only for the copy below.
    SDL_GameControllerUpdate();
    // The host does not read these; the watch has its copies.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);

    std::vector<SDL_Event> taken;
    {
        std::lock_guard guard(s.lock);
        const std::size_t n = std::min(kPollLimit, s.pending.size());
        taken.assign(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(n));
        s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(n));
    }

    std::vector<GamepadEvent> out;
    out.reserve(taken.size());
    for (const SDL_Event& e : taken) {
        const bool fresh = stamped_after(e.common.timestamp, s.ignore_before);
        switch (e.type) {
            // For an added device `which` is a device index, while for a removed one it is the
            // instance id.
            case SDL_CONTROLLERDEVICEADDED: s.open_pad(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED:
                s.close_pad(e.cdevice.which);
                out.push_back({GamepadEvent::Kind::Disconnected, 0, false, 0.0f,
                               static_cast<std::uintptr_t>(e.cdevice.which)});
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                const std::uint8_t code = button_code(e.cbutton.button);
                const bool pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
                // Stale presses are dropped but releases always pass, so a button held when input
                // was turned away does not stay down for the caller.
                if (code == kNoButton || (pressed && !fresh)) break;
                out.push_back({GamepadEvent::Kind::Button, code, pressed, 0.0f,
                               static_cast<std::uintptr_t>(e.cbutton.which)});
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                const auto pad = static_cast<std::uintptr_t>(e.caxis.which);
                const float v = axis_value(e.caxis.value);
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                    if (!fresh) break;
                    const bool x = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
                    // SDL's vertical axis grows downward; negating it makes up positive, so a raw
                    // 32767 on Y becomes -1.
                    out.push_back({GamepadEvent::Kind::Axis, x ? pad_axis::kX : pad_axis::kY, false, x ? v : -v, pad});
                } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ||
                           e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
                    const std::size_t which = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1;
                    // Indexing creates an entry with both triggers released if the pad has none.
                    bool& down = s.triggers[e.caxis.which][which];
                    // Relies on the right trigger's code directly following the left's.
                    const auto code = static_cast<std::uint8_t>(pad_button::kLeftTrigger + which);
                    if (!down && v >= kTriggerPress) {
                        // Recorded even when the press is stale. A trigger pulled to 0.9 before
                        // input was accepted is then already down, so holding it sends no late
                        // press, and easing it to 0.6 still sends the release.
                        down = true;
                        if (fresh) out.push_back({GamepadEvent::Kind::Button, code, true, 0.0f, pad});
                    } else if (down && v <= kTriggerRelease) {
                        down = false;
                        out.push_back({GamepadEvent::Kind::Button, code, false, 0.0f, pad});
                    }
                }
                break;
            }
            default: break;
        }
    }
    return out;
}

void GamepadInput::rumble(bool enable, float strength) {
    if (!enable || !std::isfinite(strength) || strength <= 0.0f) return;
    // The pads are visited so a later effect has its place; none is played.
    for (const auto& entry : state_->pads) static_cast<void>(entry);
}

std::size_t GamepadInput::connected() const { return state_->pads.size(); }

// A pad that is not open is reported as Other.
PadKind GamepadInput::kind(std::uintptr_t pad) const {
    const auto it = state_->pads.find(static_cast<SDL_JoystickID>(pad));
    if (it == state_->pads.end()) return {PadKind::Other};
    const Uint16 vendor = SDL_GameControllerGetVendor(it->second);
    const char* name = SDL_GameControllerName(it->second);
    // SDL gives vendor 0 when it does not know it, which becomes an absent vendor so that the name
    // decides. A null name becomes an empty view, since a string_view must not be built from null.
    return PadKind::identify(vendor != 0 ? std::optional<std::uint16_t>(vendor) : std::nullopt,
                             name != nullptr ? std::string_view(name) : std::string_view());
}

}  // namespace kx::platform
