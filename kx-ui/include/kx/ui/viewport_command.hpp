// Commands to the native window that pages queue during a frame; the context
// only keeps them in order and hands them to the host.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {

struct ViewportCommand {
    struct Close {};
    struct Title {
        std::string title;
    };
    struct InnerSize {
        Vec2 size;
    };  // points
    struct Fullscreen {
        bool on = false;
    };
    struct PickFile {
        std::string title;
        std::string filter_name;
        std::vector<std::string> extensions;
        std::optional<std::string> start_folder;
    };
    struct PickFolder {
        std::string title;
        std::optional<std::string> start_folder;
    };
    struct CursorGrab {
        bool on = false;
    };

    std::variant<Close, Title, InnerSize, Fullscreen, PickFile, PickFolder, CursorGrab> value;
};

}  // namespace kx::ui
