// Builders for the structural (debug) form of error values. Format errors are
// shown to users in this form, so every reader renders its variants through
// these helpers to keep the punctuation identical everywhere:
//   Name                      a variant without payload
//   Name(a, b)                a variant with unnamed payload
//   Name { x: 1, y: 2 }       a variant or record with named fields
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace kx::formats {

class DebugStruct {
public:
    explicit DebugStruct(std::string_view name) : out_(name) {}

    // `rendered` is already in debug form (a number, a nested value, a quoted text).
    DebugStruct& field(std::string_view name, std::string_view rendered) {
        out_ += first_ ? " { " : ", ";
        first_ = false;
        out_ += name;
        out_ += ": ";
        out_ += rendered;
        return *this;
    }
    template <std::integral T>
    DebugStruct& field(std::string_view name, T value) {
        return field(name, std::string_view(fmt::format("{}", value)));
    }
    std::string finish() {
        if (!first_) out_ += " }";
        return out_;
    }

private:
    std::string out_;
    bool first_ = true;
};

class DebugTuple {
public:
    explicit DebugTuple(std::string_view name) : out_(name) {}

    DebugTuple& value(std::string_view rendered) {
        out_ += first_ ? "(" : ", ";
        first_ = false;
        out_ += rendered;
        return *this;
    }
    template <std::integral T>
    DebugTuple& value(T v) {
        return value(std::string_view(fmt::format("{}", v)));
    }
    std::string finish() {
        if (!first_) out_ += ")";
        return out_;
    }

private:
    std::string out_;
    bool first_ = true;
};

}  // namespace kx::formats
