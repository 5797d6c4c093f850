// The release version: three numbers compared major first, read from a tag
// such as "v0.3.0" and written as "0.3.0".
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/base/version.hpp"

namespace kx::update {

// The version this build is; also the running version the check compares.
inline constexpr std::string_view kRunningVersion = base::kProgramVersion;

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;

    // One optional lower-case "v", then exactly three dot-separated decimal
    // numbers without leading zeros, each fitting 32 bits; nothing else.
    static std::optional<Version> parse(std::string_view text);
    std::string to_string() const;

    friend auto operator<=>(const Version&, const Version&) = default;
};

}  // namespace kx::update
