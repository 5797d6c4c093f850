// A stamp of the fonts a context holds, read without its lock: every setting
// of a context's fonts, and every new context, takes a number no context has
// had before, so a reader that keeps work done with one context's fonts can
// tell at a glance whether they are still the ones it used.
#pragma once

#include <cstdint>

#include "kx/ui/context.hpp"

namespace kx::ui {

// Never 0. Equal stamps mean the same setting of the same context's fonts;
// a stamp read before a `fonts()` call may be older than the fonts returned
// when another thread sets them in between.
std::uint64_t fonts_stamp(const Context& ctx);

}  // namespace kx::ui
