// The one fmt formatter of display texts: a type whose display text comes from
// to_string() (a member, or a free function found by argument-dependent
// lookup) opts in once, beside its declaration, at global scope:
//
//   template <> inline constexpr bool kx::base::enable_display<kx::formats::ArchiveError> = true;
//
// and then `fmt::format("{}", error)` and `error.to_string()` agree, with the
// width, fill and alignment of a string.
#pragma once

#include <string_view>

#include <fmt/format.h>

namespace kx::base {

template <class T>
inline constexpr bool enable_display = false;

template <class T>
concept Displayable = enable_display<T>;

// The display text of a value that opted in.
template <Displayable T>
auto display_text(const T& value) {
    if constexpr (requires { value.to_string(); }) {
        return value.to_string();
    } else {
        return to_string(value);
    }
}

}  // namespace kx::base

template <kx::base::Displayable T>
struct fmt::formatter<T> : fmt::formatter<std::string_view> {
    template <class Context>
    auto format(const T& value, Context& context) const {
        const auto text = kx::base::display_text(value);
        return fmt::formatter<std::string_view>::format(std::string_view(text), context);
    }
};
