// The version grammar of release tags.
#include "kx/update/version.hpp"

#include <fmt/format.h>

namespace kx::update {

namespace {

std::optional<std::uint32_t> version_number(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    if (piece.size() > 1 && piece.front() == '0') return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFF'FFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
    if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    std::uint32_t numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::size_t dot = text.find('.');
        const bool last = i == 2;
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        const auto number = version_number(text.substr(0, dot));
        if (!number) return std::nullopt;
        numbers[i] = *number;
        text = last ? std::string_view{} : text.substr(dot + 1);
    }
    return Version{numbers[0], numbers[1], numbers[2]};
}

std::string Version::to_string() const { return fmt::format("{}.{}.{}", major, minor, patch); }

}  // namespace kx::update
