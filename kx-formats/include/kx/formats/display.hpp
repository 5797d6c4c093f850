// fmt support for the readers' error types: each error formats as its own
// display text, so `fmt::format("{}", error)` and `error.to_string()` agree.
#pragma once

#include <string_view>

#include <fmt/format.h>

#define KX_FORMATS_DISPLAY(Type)                                                    \
    template <>                                                                     \
    struct fmt::formatter<Type> : fmt::formatter<std::string_view> {                \
        auto format(const Type& value, fmt::format_context& ctx) const {            \
            return fmt::formatter<std::string_view>::format(value.to_string(), ctx); \
        }                                                                           \
    }
