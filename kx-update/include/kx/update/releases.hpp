// The release site's client: where the latest release is found, and the
// HTTP client every request of the updater is built with.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kx/update/net.hpp"
#include "kx/update/version.hpp"

namespace kx::update {

class Releases {
public:
    // Trailing "/" removed from the site address; the user-agent "Tarvold/{version}".
    static Releases create(std::string_view base, std::string_view repository, std::string_view version);

    const std::string& base() const { return base_; }
    const std::string& repository() const { return repository_; }
    const std::string& user_agent() const { return user_agent_; }

    // Tests' own trust anchors and shorter time-outs.
    std::optional<std::filesystem::path> trust_anchors;
    net::Timeouts timeouts;

    // The client options of one request with the given redirect limit.
    net::ClientOptions client(long redirect_limit) const;

    // The newest published version from the redirect of "releases/latest";
    // none when the site points to no readable release. Failures are
    // "Could not reach {}: {}" with the host and the reason.
    [[nodiscard]] std::expected<std::optional<Version>, std::string> latest() const;

private:
    std::string base_;
    std::string repository_;
    std::string user_agent_;
};

// The version a "location" value points to: the text after its last
// "/releases/tag/", read as a version.
std::optional<Version> tagged_version(std::string_view location);

// True when every byte is a tab or visible ASCII.
bool plain_header_value(std::string_view value);

}  // namespace kx::update
