// The pace a moving picture is drawn at: no timer asks for frames above the
// rate of a 60 Hz display.
#pragma once

#include "kx/ui/context.hpp"

namespace kx::ui {

// One frame of a 60 Hz display, rounded up: the shortest wait a timer that
// moves something asks for.
inline constexpr Duration kDisplayFrame{0, 16'666'667};

}  // namespace kx::ui
