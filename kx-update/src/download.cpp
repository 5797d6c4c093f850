// Release files: the checksum proof, held whole in memory and hashed before
// anything of the release is saved or unpacked, and the saving of packages
// and installers into a private folder of their own.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/base/sha256.hpp"
#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"
#include "kx/update/releases.hpp"

namespace kx::update {

namespace fs = std::filesystem;

namespace {

// Fetches release files and lets their bytes go further once their SHA-256 matches the published
// one. download_verified gets the small checksum file first, takes the digest from it, then
// fetches the body and compares. download passes the proven bytes to the zip reader, while
// download_package and download_installer go through save, which writes them into a fresh private
// folder. The caller receives the path and the folder stays behind, under a name that
// clean_previous in install.cpp recognises later.
std::string_view without_trailing_white_space(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();)
        if (!base::is_unicode_white_space(base::utf8_next(text, pos))) end = pos;
    return text.substr(0, end);
}

bool lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string process_id() { return std::to_string(static_cast<long long>(::getpid())); }

// Reads errno, so it must be called before any other system call can change it.
std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::string archive_file_name(const Version& version) {
    return fmt::format("tarvold-{}-{}.{}", version.to_string(), "macos-aarch64", "zip");
}
std::string package_file_name(const Version& version, PackageKind kind) {
    return fmt::format("tarvold-{}-linux-x86_64.{}", version.to_string(), kind == PackageKind::Deb ? "deb" : "rpm");
}
std::string installer_file_name(const Version& version) {
    return fmt::format("tarvold-{}-windows-x86_64.msi", version.to_string());
}
// The prefix and the extension are what clean_previous looks for, so a change here needs the same
// change there.
std::string saved_file_name(const Version& version, std::string_view extension) {
    return fmt::format("Tarvold-update-{}-{}.{}", version.to_string(), process_id(), extension);
}

// Accepts one line of the form digest, two spaces, file name. Trailing white space is cut, so a
// final newline does no harm, while a second line would become part of the name and fail the
// comparison.
std::expected<std::string, std::string> published_digest(std::span<const std::uint8_t> checksum_file,
                                                         std::string_view file_name) {
    const std::string_view text(reinterpret_cast<const char*>(checksum_file.data()), checksum_file.size());
    if (!base::utf8_valid(text)) return std::unexpected(std::string(kChecksumNotText));
    const std::string_view line = without_trailing_white_space(text);
    const std::size_t gap = line.find("  ");
    if (gap == std::string_view::npos) return std::unexpected(std::string(kChecksumMalformed));
    const std::string_view digest = line.substr(0, gap);
    const std::string_view name = line.substr(gap + 2);
    // The name must match as well, so a valid checksum file for another version or platform proves
    // nothing about this one.
    if (name != file_name || digest.size() != 64) return std::unexpected(std::string(kChecksumOther));
    for (const char c : digest)
        if (!lower_hex(c)) return std::unexpected(std::string(kChecksumOther));
    return std::string(digest);
}

// Compares hexadecimal text exactly, letter case included; published_digest has already refused
// upper-case digits.
bool matches_digest(std::span<const std::uint8_t> body, std::string_view published) {
    const base::Sha256Digest digest = base::Sha256::digest(body);
    return base::to_hex(digest) == published;
}

std::string Releases::release_url(const Version& version, std::string_view file_name) const {
    return fmt::format("{}/{}/releases/download/v{}/{}", base_, repository_, version.to_string(), file_name);
}

std::expected<std::vector<std::uint8_t>, std::string> Releases::download_verified(const Version& version,
                                                                                  std::string_view file_name,
                                                                                  const net::Progress& progress) const {
    const std::string url = release_url(version, file_name);
    const std::string checksum_url = fmt::format("{}.sha256", url);
    // The checksum comes first, so a missing or unusable one ends the attempt before the large
    // download starts.
    const auto checksum = net::fetch(client(net::kRedirectLimit), checksum_url, kChecksumLimit, {});
    if (!checksum) return std::unexpected(checksum.error());
    const auto digest = published_digest(*checksum, file_name);
    if (!digest) return std::unexpected(digest.error());
    auto body = net::fetch(client(net::kRedirectLimit), url, kReleaseLimit, progress);
    if (!body) return std::unexpected(body.error());
    if (!matches_digest(*body, *digest)) return std::unexpected(std::string(kChecksumMismatch));
    return body;
}

std::expected<std::vector<archive::Entry>, std::string> Releases::download(const Version& version,
                                                                           const net::Progress& progress) const {
    const auto bytes = download_verified(version, archive_file_name(version), progress);
    if (!bytes) return std::unexpected(bytes.error());
    // Unpacking begins after the digest has matched, so the zip reader is not run on bytes that
    // failed the proof.
    auto entries = archive::read(*bytes);
    if (!entries) return std::unexpected(fmt::format("The downloaded archive is malformed: {}.", entries.error()));
    return entries;
}

std::expected<fs::path, std::string> Releases::save(const Version& version, std::string_view file_name,
                                                    std::string_view extension, std::string_view what,
                                                    const net::Progress& progress) const {
    const auto bytes = download_verified(version, file_name, progress);
    if (!bytes) return std::unexpected(bytes.error());
    auto fail = [&](const std::error_code& error) {
        return std::unexpected(fmt::format("Could not save the {}: {}", what, error.message()));
    };
    std::error_code error;
    // error stays clear when a folder was set by the caller, so the check below concerns just the
    // system lookup.
    const fs::path temporary = temporary_folder ? *temporary_folder : fs::temp_directory_path(error);
    if (error) return fail(error);
    // A root tool reads the file later: it lies in a folder no one else can
    // enter, so nobody can swap it between the proof and the install.
    const auto folder = private_folder(temporary);
    if (!folder) return fail(folder.error());
    const fs::path path = *folder / saved_file_name(version, extension);
    if (auto saved = save_new_file(path, *bytes); !saved) {
        // The removal writes its own result into error, which is why the message is built from
        // saved.error() instead.
        fs::remove_all(*folder, error);
        return fail(saved.error());
    }
    return path;
}

std::expected<fs::path, std::string> Releases::download_package(const Version& version, PackageKind kind,
                                                                const net::Progress& progress) const {
    return save(version, package_file_name(version, kind), kind == PackageKind::Deb ? "deb" : "rpm", "package",
                progress);
}

std::expected<fs::path, std::string> Releases::download_installer(const Version& version,
                                                                  const net::Progress& progress) const {
    return save(version, installer_file_name(version), "msi", "installer", progress);
}

// Writes a new file and reports success once the data is synced and the descriptor closed. On
// failure a partial file can remain, and save removes it together with its folder.
std::expected<void, std::error_code> save_new_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    ::unlink(path.c_str());
    // O_EXCL insists on creating the file, so an entry that appears after the unlink, even a link,
    // makes the open fail instead of being written through.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(last_error());
    auto fail = [&](std::error_code error) {
        ::close(fd);
        return std::unexpected(error);
    };
    // macOS rejects a single write of more than INT_MAX bytes, so larger bodies go out in several
    // calls.
    constexpr std::size_t kMaxWrite = 2'147'483'647;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min(bytes.size() - done, kMaxWrite));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(last_error());
        }
        // A write that makes no progress would otherwise repeat this loop forever.
        if (n == 0) return fail(std::make_error_code(std::errc::io_error));
        done += static_cast<std::size_t>(n);
    }
#if defined(__APPLE__)
    // On macOS fsync may leave data in the drive's cache; F_FULLFSYNC flushes that too, and fsync
    // is the fallback where the file system does not support it.
    if (::fcntl(fd, F_FULLFSYNC) != 0 && ::fsync(fd) != 0) return fail(last_error());
#else
    if (::fsync(fd) != 0) return fail(last_error());
#endif
    if (::close(fd) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<fs::path, std::error_code> private_folder(const fs::path& parent) {
    std::string pattern = (parent / "Tarvold-update-XXXXXX").string();
    // mkdtemp creates the folder with mode 0700 and replaces the six X characters in place, so
    // pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(last_error());
    return fs::path(pattern);
}

}  // namespace kx::update
