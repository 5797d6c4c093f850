// Builders of the diagnostic form of rule values: a bare variant name, a
// tuple variant `Name(value)`, or named fields `Name { a: 1, b: 2 }`. The
// pretty mode writes one field per line, indented by four spaces, with a
// trailing comma; nested values are indented along with their field.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace kx::sim::debug {

using Field = std::pair<std::string_view, std::string>;

std::string unit(std::string_view name);
std::string tuple(std::string_view name, std::string value, bool pretty);
std::string fields(std::string_view name, std::initializer_list<Field> list, bool pretty);
// A string value, quoted and escaped.
std::string quoted(std::string_view text);

template <std::integral T>
std::string value(T v) {
    if constexpr (std::is_same_v<T, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_signed_v<T>) {
        return std::to_string(static_cast<long long>(v));
    } else {
        return std::to_string(static_cast<unsigned long long>(v));
    }
}

}  // namespace kx::sim::debug

namespace kx::sim {

// Visitor built from lambdas, for the variant-based rule errors.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Rule errors carry this tag; it gives them a fmt formatter (the message form).
template <class T>
concept RuleError = requires { typename T::rule_error_tag; };

}  // namespace kx::sim
