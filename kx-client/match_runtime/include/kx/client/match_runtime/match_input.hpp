// What the controls pass and the running match exchange: the gameplay input
// commands, the match actions, the weapon palette's and the chat's lines, the
// weapon panel's slide and the match view's pointer options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kx::client::desktop {

// One gameplay input command for the running match: a control pressed or
// released, a classic shortcut, the classic charge (1 start, 0 release), a
// cancel that lets every control go, or the mouse's aim direction (-1, 0 or
// +1 as a signed byte). The identity is the gathering's running number.
struct InputCommand {
    enum class Kind : std::uint8_t { Press = 0, Release = 1, Shortcut = 2, ClassicCharge = 3, Cancel = 4, MouseAim = 5 };
    Kind kind = Kind::Press;
    std::uint8_t code = 0;
    std::uint64_t identity = 0;
    bool operator==(const InputCommand&) const = default;
};

// What the controls pass asks the running match to do besides its commands:
// a completed cheat word (its number 1..7) or a spent rope's capability.
struct MatchAction {
    enum class Kind : std::uint8_t { CheatWord = 0, Capability = 1, Weapon = 2 };  // Weapon: a palette slot
    Kind kind = Kind::CheatWord;
    std::uint32_t value = 0;
    bool operator==(const MatchAction&) const = default;
};

// One weapon of a running match's palette: its name, its stock (none unknown,
// negative unlimited), whether it can be chosen now, and its palette slot 1
// to 48 (slot s lies in function-key column (s - 1) / 4 + 1).
struct PaletteEntry {
    std::string name;
    std::optional<std::int32_t> stock;
    bool available = false;
    std::uint8_t slot = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// One line of a running match's chat and its kind (0 to 4), which colours it.
struct ChatLine {
    std::string text;
    std::uint8_t kind = 0;
    bool operator==(const ChatLine&) const = default;
};

// The weapon panel's slide as the running match reports it.
struct PaletteSlide {
    bool sliding = false;
    std::uint32_t fraction = 0;  // 16.16, 65536 fully in
    bool operator==(const PaletteSlide&) const = default;
};

// The match view's pointer options as the controls pass decides them each
// frame: the mouse moves the camera, the pointer is drawn, the screen edges pan.
struct WorldPointerOptions {
    bool mouse_camera = false;
    bool show_pointer = false;
    bool edge_pan = false;
    bool operator==(const WorldPointerOptions&) const = default;
};

}  // namespace kx::client::desktop
