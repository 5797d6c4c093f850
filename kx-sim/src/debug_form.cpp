// Diagnostic-form builders shared by every rule error and value type.
#include "kx/sim/debug_form.hpp"

#include <fmt/format.h>

namespace kx::sim::debug {
namespace {

// Indents every line after the first, so a nested pretty value lines up
// under the field that holds it.
std::string indent_nested(const std::string& text) {
    // The result gains four characters per newline, the last one included, so "a\nb" comes out as
    // "a\n    b". The reserve covers text without newlines, and longer results simply grow.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out.push_back(c);
        if (c == '\n') out += "    ";
    }
    return out;
}

}  // namespace

std::string unit(std::string_view name) { return std::string(name); }

std::string tuple(std::string_view name, std::string value, bool pretty) {
    if (!pretty) return fmt::format("{}({})", name, value);
    return fmt::format("{}(\n    {},\n)", name, indent_nested(value));
}

std::string fields(std::string_view name, std::initializer_list<Field> list, bool pretty) {
    std::string out(name);
    // An empty list gives the bare name without braces, the same text unit returns.
    if (list.size() == 0) return out;
    if (pretty) {
        out += " {\n";
        for (const auto& [field, text] : list) out += fmt::format("    {}: {},\n", field, indent_nested(text));
        out += "}";
        return out;
    }
    out += " { ";
    bool first = true;
    for (const auto& [field, text] : list) {
        if (!first) out += ", ";
        first = false;
        out += fmt::format("{}: {}", field, text);
    }
    out += " }";
    return out;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    // The unsigned type keeps bytes of 0x80 and above out of the control range tested below. They
    // are copied unchanged, so UTF-8 sequences survive whole.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += fmt::format("\\u{{{:x}}}", c);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out += "\"";
    return out;
}

}  // namespace kx::sim::debug
