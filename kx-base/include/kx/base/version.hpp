// The version of this build of Tarvold, as its reports, menus and release
// check name it. The project's version in the top CMakeLists.txt matches it.
#pragma once

#include <string_view>

namespace kx::base {

inline constexpr std::string_view kProgramVersion = "0.2.3";

}  // namespace kx::base
