// The one builder of structural forms, compact and pretty.
#include "kx/base/debug_form.hpp"

#include "kx/base/check.hpp"

namespace kx::base {
namespace {

// Indents every line after the first, so a nested pretty value lines up
// under the entry that holds it.
std::string indent_nested(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out.push_back(c);
        // Only text after a newline is shifted, since finish() has already indented the first
        // line. Each enclosing pretty form repeats this, so depth adds up at four spaces a level.
        if (c == '\n') out += "    ";
    }
    return out;
}

}  // namespace

DebugForm& DebugForm::field(std::string_view name, std::string_view rendered) {
    // finish() prints names or leaves them out by shape alone, so entries of the two kinds must
    // not mix in one form.
    KX_CHECK(shape_ == Shape::Record, "a named field belongs in a record form");
    entries_.emplace_back(name, rendered);
    return *this;
}

DebugForm& DebugForm::value(std::string_view rendered) {
    KX_CHECK(shape_ == Shape::Tuple, "an unnamed value belongs in a tuple form");
    // The empty name only fills the pair; finish() never prints it for a tuple.
    entries_.emplace_back(std::string(), rendered);
    return *this;
}

std::string DebugForm::finish() const {
    std::string out = name_;
    // Without entries the bare name is the whole form, with no brackets in either layout.
    if (entries_.empty()) return out;
    const bool record = shape_ == Shape::Record;
    if (pretty_) {
        out += record ? " {\n" : "(\n";
        for (const auto& [name, text] : entries_) {
            out += "    ";
            if (record) {
                out += name;
                out += ": ";
            }
            out += indent_nested(text);
            // The pretty layout ends every entry with a comma, the last included: name "A" with
            // value "1" gives "A(", then "    1,", then ")" on lines of their own.
            out += ",\n";
        }
        out += record ? "}" : ")";
        return out;
    }
    out += record ? " { " : "(";
    bool first = true;
    for (const auto& [name, text] : entries_) {
        // The compact layout puts commas only between entries: record "P" with x = 1 and y = 2
        // gives "P { x: 1, y: 2 }".
        if (!first) out += ", ";
        first = false;
        if (record) {
            out += name;
            out += ": ";
        }
        out += text;
    }
    out += record ? " }" : ")";
    return out;
}

std::string debug_tuple(std::string_view name, std::string_view rendered, bool pretty) {
    return DebugForm::tuple(name, pretty).value(rendered).finish();
}

std::string debug_record(std::string_view name, std::initializer_list<DebugField> fields, bool pretty) {
    DebugForm form = DebugForm::record(name, pretty);
    for (const auto& [field, text] : fields) form.field(field, text);
    return form.finish();
}

}  // namespace kx::base
