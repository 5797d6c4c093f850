// How a release reaches the running copy, and laying it down: a macOS
// application bundle replaced whole, or a bare executable replaced together
// with the files beside it, all or nothing; development builds, which never
// update themselves; and the clean-up of earlier updates' leftovers. Every
// temporary name beside the installed copy carries the process id.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "kx/update/archive.hpp"

namespace kx::update {

// Selects the release file's extension and the system package tool.
enum class PackageKind : std::uint8_t { Deb, Rpm };

struct InstallPlan {
    // The running executable, replaced in place with its companion files.
    struct Executable {
        std::filesystem::path path;
        friend bool operator==(const Executable&, const Executable&) = default;
    };
    // The application bundle (a folder named "*.app") holding the executable.
    struct Bundle {
        std::filesystem::path path;
        friend bool operator==(const Bundle&, const Bundle&) = default;
    };
    // The Windows release, installed by its installer.
    struct Installer {
        friend bool operator==(const Installer&, const Installer&) = default;
    };
    // A Linux system package, installed by the package tool.
    struct Package {
        PackageKind kind = PackageKind::Deb;
        friend bool operator==(const Package&, const Package&) = default;
    };
    // This copy cannot update itself; the message says why.
    struct Blocked {
        std::string message;
        friend bool operator==(const Blocked&, const Blocked&) = default;
    };
    std::variant<Executable, Bundle, Installer, Package, Blocked> value;

    friend bool operator==(const InstallPlan&, const InstallPlan&) = default;
};

namespace install {

inline constexpr std::string_view kMismatch = "The download does not match this kind of install.";
inline constexpr std::string_view kReadOnly = "Tarvold's folder is read-only";
inline constexpr std::string_view kNotPackaged =
    "This copy was not installed from a system package, so it cannot update itself.";
inline constexpr std::string_view kDevelopmentBuild = "Development builds don't update themselves.";

// Where the system's package databases are looked up.
struct PackageProbe {
    std::filesystem::path dpkg_info = "/var/lib/dpkg/info";  // the "*.list" file lists
    std::filesystem::path rpm = "rpm";                       // run as `rpm -qf -- <path>`
};

// This build's plan: on Linux the system package that installed the
// executable, or Blocked.
[[nodiscard]] InstallPlan plan(const std::filesystem::path& executable);
// The plan of a copy in an ordinary folder: the nearest "*.app" ancestor as a
// Bundle, else the Executable; Blocked when that folder cannot be written.
[[nodiscard]] InstallPlan folder_plan(const std::filesystem::path& executable);
// Package(Deb) when a dpkg file list names the executable, Package(Rpm) when
// the rpm database owns it, otherwise Blocked.
[[nodiscard]] InstallPlan package_plan(const std::filesystem::path& executable, const PackageProbe& probe = {});

// True when a "CACHEDIR.TAG" file lies in the executable's folder or above.
[[nodiscard]] bool developer_build(const std::filesystem::path& executable);

// Removes what earlier updates left (saved packages and the private folders
// they were saved in, in the temporary folder,
// temporaries beside the executable, staging and old bundles beside the
// bundle), only names of those shapes that this user owns; ignores failures.
void clean_previous(const std::filesystem::path& executable);
void clean_previous(const std::filesystem::path& executable, const std::filesystem::path& temporary_folder);

// The renames of an installation, replaceable so that tests can make one
// fail; returns the errno, 0 on success. None: the system's rename.
struct InstallHooks {
    std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename = {};
};

// Lays the entries into the plan's copy; a plan without a path, or entries
// of another shape, give kMismatch. The copy is either all old or all new.
[[nodiscard]] std::expected<void, std::string> install(const InstallPlan& plan, std::span<const archive::Entry> entries,
                                                       const InstallHooks& hooks = {});

// Creates `path` afresh (never through a link, never over a file), writes
// and flushes the bytes, then sets `mode`. "Could not write {}: {}" or
// "Could not set permissions on {}: {}"; a failed file is removed.
[[nodiscard]] std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                                          std::span<const std::uint8_t> bytes, std::uint32_t mode);

// A path as text, bytes that are not UTF-8 shown as U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace install
}  // namespace kx::update
