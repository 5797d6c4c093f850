// The latest-release request and its reading.
#include "kx/update/releases.hpp"

#include <fmt/format.h>

namespace kx::update {

Releases Releases::create(std::string_view base, std::string_view repository, std::string_view version) {
    Releases r;
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    r.base_ = std::string(base);
    r.repository_ = std::string(repository);
    r.user_agent_ = fmt::format("Tarvold/{}", version);
    return r;
}

net::ClientOptions Releases::client(long redirect_limit) const {
    return {user_agent_, redirect_limit, trust_anchors, timeouts};
}

bool plain_header_value(std::string_view value) {
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (b != '\t' && (b < 0x20 || b > 0x7E)) return false;
    }
    return true;
}

std::optional<Version> tagged_version(std::string_view location) {
    constexpr std::string_view kTag = "/releases/tag/";
    const std::size_t at = location.rfind(kTag);
    if (at == std::string_view::npos) return std::nullopt;
    return Version::parse(location.substr(at + kTag.size()));
}

std::expected<std::optional<Version>, std::string> Releases::latest() const {
    const std::string url = fmt::format("{}/{}/releases/latest", base_, repository_);
    auto unreachable = [&](std::string_view reason) {
        return std::unexpected(fmt::format("Could not reach {}: {}", net::host_of(url), reason));
    };
    const auto response = net::get(client(0), {url});
    if (!response) return unreachable(response.error());
    const long status = response->status;
    if (status >= 300 && status <= 399) {
        if (!response->location || !plain_header_value(*response->location))
            return unreachable("a redirect without a location");
        return tagged_version(*response->location);
    }
    if (status == 200 || status == 404) return std::optional<Version>();
    return unreachable(fmt::format("HTTP {}", status));
}

}  // namespace kx::update
