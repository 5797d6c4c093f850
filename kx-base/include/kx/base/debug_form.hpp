// The structural (debug) form of values, shared by every library's errors and
// records so that the punctuation is the same everywhere:
//   Name                      a variant without payload
//   Name(a, b)                a variant with unnamed payload
//   Name { x: 1, y: 2 }       a variant or record with named fields
// The pretty layout writes one entry per line, indented by four spaces, with a
// trailing comma; a nested value's own lines are indented with its entry:
//   Name {
//       x: 1,
//       inner: Inner(
//           2,
//       ),
//   }
// Texts inside a form are quoted with debug_quoted (debug_text.hpp).
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kx/base/debug_text.hpp"

namespace kx::base {

// An integer in the structural form: decimal, bool as true/false.
template <std::integral T>
std::string debug_value(T v) {
    static_assert(!std::is_same_v<T, char>, "a char is shown with debug_char, not as a number");
    if constexpr (std::is_same_v<T, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_signed_v<T>) {
        return std::to_string(static_cast<long long>(v));
    } else {
        return std::to_string(static_cast<unsigned long long>(v));
    }
}

// Builds one form. Start it with record() (named fields) or tuple()
// (unnamed values); an entry of the other kind is a programming error.
class DebugForm {
public:
    static DebugForm record(std::string_view name, bool pretty = false) { return {name, Shape::Record, pretty}; }
    static DebugForm tuple(std::string_view name, bool pretty = false) { return {name, Shape::Tuple, pretty}; }

    // `rendered` is already in structural form (a number, a nested form, a
    // quoted text).
    DebugForm& field(std::string_view name, std::string_view rendered);
    template <std::integral T>
    DebugForm& field(std::string_view name, T v) {
        return field(name, std::string_view(debug_value(v)));
    }
    DebugForm& value(std::string_view rendered);
    template <std::integral T>
    DebugForm& value(T v) {
        return value(std::string_view(debug_value(v)));
    }

    // The finished form; a form without entries is its bare name.
    std::string finish() const;

private:
    enum class Shape { Record, Tuple };
    DebugForm(std::string_view name, Shape shape, bool pretty) : name_(name), shape_(shape), pretty_(pretty) {}

    std::string name_;
    Shape shape_;
    bool pretty_;
    std::vector<std::pair<std::string, std::string>> entries_;  // field name (empty in a tuple), rendered value
};

// Shorthands for the common one-call shapes.
using DebugField = std::pair<std::string_view, std::string>;
inline std::string debug_unit(std::string_view name) { return std::string(name); }
std::string debug_tuple(std::string_view name, std::string_view rendered, bool pretty = false);
std::string debug_record(std::string_view name, std::initializer_list<DebugField> fields, bool pretty = false);

}  // namespace kx::base
