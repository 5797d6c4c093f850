// The release site's client: where the latest release is found, and the
// HTTP client every request of the updater is built with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kx/update/archive.hpp"
#include "kx/update/install.hpp"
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
    // Where packages and installers are saved; none: the system's temporary folder.
    std::optional<std::filesystem::path> temporary_folder;

    // The client options of one request with the given redirect limit.
    net::ClientOptions client(long redirect_limit) const;

    // The newest published version from the redirect of "releases/latest";
    // none when the site points to no readable release. Failures are
    // "Could not reach {}: {}" with the host and the reason.
    [[nodiscard]] std::expected<std::optional<Version>, std::string> latest() const;

    // "{base}/{repository}/releases/download/v{version}/{file}".
    std::string release_url(const Version& version, std::string_view file_name) const;

    // The release file, proven against the checksum file published beside
    // it before it is handed back; the release is not asked for when the
    // checksum file fails.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> download_verified(
        const Version& version, std::string_view file_name, const net::Progress& progress) const;
    // The proven macOS archive, unpacked in memory.
    [[nodiscard]] std::expected<std::vector<archive::Entry>, std::string> download(const Version& version,
                                                                                   const net::Progress& progress) const;
    // The proven Linux package or Windows installer, saved in a folder of its
    // own inside the temporary folder; the caller owns the file.
    [[nodiscard]] std::expected<std::filesystem::path, std::string> download_package(
        const Version& version, PackageKind kind, const net::Progress& progress) const;
    [[nodiscard]] std::expected<std::filesystem::path, std::string> download_installer(
        const Version& version, const net::Progress& progress) const;

private:
    [[nodiscard]] std::expected<std::filesystem::path, std::string> save(const Version& version,
                                                                         std::string_view file_name,
                                                                         std::string_view extension,
                                                                         std::string_view what,
                                                                         const net::Progress& progress) const;

    std::string base_;
    std::string repository_;
    std::string user_agent_;
};

inline constexpr std::size_t kChecksumLimit = 1'024;
inline constexpr std::size_t kReleaseLimit = 268'435'456;

inline constexpr std::string_view kChecksumNotText = "The checksum file is not text.";
inline constexpr std::string_view kChecksumMalformed = "The checksum file is malformed.";
inline constexpr std::string_view kChecksumOther = "The checksum file does not describe this download.";
inline constexpr std::string_view kChecksumMismatch = "The download does not match its published checksum.";

// Release file names: "tarvold-{}-macos-aarch64.zip",
// "tarvold-{}-linux-x86_64.{deb,rpm}", "tarvold-{}-windows-x86_64.msi".
std::string archive_file_name(const Version& version);
std::string package_file_name(const Version& version, PackageKind kind);
std::string installer_file_name(const Version& version);
// "Tarvold-update-{version}-{pid}.{extension}".
std::string saved_file_name(const Version& version, std::string_view extension);

// The digest a one-line checksum file ("{64 hex}  {name}", a line end
// allowed) publishes for `file_name`.
[[nodiscard]] std::expected<std::string, std::string> published_digest(std::span<const std::uint8_t> checksum_file,
                                                                       std::string_view file_name);
// The proof: the body's SHA-256 in lower-case hex against the published one.
[[nodiscard]] bool matches_digest(std::span<const std::uint8_t> body, std::string_view published);

// Writes a fresh file at `path`: whatever is there is removed, the file is
// created exclusively (never through a link) with 0644, written in full and
// flushed to the disk.
[[nodiscard]] std::expected<void, std::error_code> save_new_file(const std::filesystem::path& path,
                                                                 std::span<const std::uint8_t> bytes);

// A new folder only this user can enter, "Tarvold-update-XXXXXX" in `parent`.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> private_folder(const std::filesystem::path& parent);

// The version a "location" value points to: the text after its last
// "/releases/tag/", read as a version.
std::optional<Version> tagged_version(std::string_view location);

// True when every byte is a tab or visible ASCII.
bool plain_header_value(std::string_view value);

}  // namespace kx::update
