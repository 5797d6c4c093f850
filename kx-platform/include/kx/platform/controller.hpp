// Game controllers over SDL2's GameController layer: every pad's buttons,
// left stick and disconnection as a small fixed vocabulary of events, each
// tagged with the pad it came from, plus which family a pad belongs to so
// the pages can name its buttons. The only user of SDL's controller API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::platform {

// Controller button codes; the saved controls name them with `kPadButtonNames`.
namespace pad_button {
inline constexpr std::uint8_t kDown = 0, kUp = 1, kSouth = 2, kEast = 3, kLeft = 4, kRight = 5, kNorth = 6,
                              kWest = 7, kLeftShoulder = 8, kRightShoulder = 9, kLeftTrigger = 10,
                              kRightTrigger = 11, kStart = 12, kSelect = 13;
inline constexpr std::uint8_t kCount = 14;
}  // namespace pad_button

// Axis codes: the left stick's X is 1 and its Y 0 (up positive).
namespace pad_axis {
inline constexpr std::uint8_t kY = 0, kX = 1;
}

// One pad event: a mapped button going down or up, a left-stick axis moving
// (-1.0 to 1.0), or the pad going away.
struct GamepadEvent {
    enum class Kind : std::uint8_t { Button = 0, Axis = 1, Disconnected = 2 };
    Kind kind = Kind::Button;
    std::uint8_t code = 0;
    bool pressed = false;
    float value = 0.0f;
    std::uintptr_t pad = 0;
    bool operator==(const GamepadEvent&) const = default;
};

struct PadKind {
    enum Value : std::uint8_t { PlayStation = 0, Other = 1 };
    Value value = Other;
    bool operator==(const PadKind&) const = default;

    // PlayStation for Sony's vendor identity or a name that says so.
    static PadKind identify(std::optional<std::uint16_t> vendor, std::string_view name);
};

// The opened controller layer. Events stamped before the ignore instant are
// delivered only as releases and disconnections, so a press made while the
// program did not accept input never acts later.
class GamepadInput {
public:
    static constexpr std::size_t kPollLimit = 64;

    // Opens the layer and every pad present; the layer's text on failure.
    [[nodiscard]] static std::expected<GamepadInput, std::string> open();

    GamepadInput(GamepadInput&&) noexcept;
    GamepadInput& operator=(GamepadInput&&) noexcept;
    ~GamepadInput();

    // At most 64 events in arrival order; the rest wait for the next poll.
    std::vector<GamepadEvent> poll_events(bool accept);
    // Visits the connected pads; no effect is played.
    void rumble(bool enable, float strength);
    // The family of a connected pad; Other for a pad that is gone.
    PadKind kind(std::uintptr_t pad) const;
    // How many pads are connected now.
    std::size_t connected() const;

private:
    struct State;
    explicit GamepadInput(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace kx::platform
