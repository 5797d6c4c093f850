// A temporary folder tree for tests: files, folders, symbolic links, FIFOs and
// chosen modification times. Removed with everything in it when destroyed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace kx::testkit {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(std::string_view rel) const { return root_ / rel; }

    // Creates missing parent folders. Returns the full path.
    std::filesystem::path write(std::string_view rel, std::span<const std::uint8_t> bytes) const;
    std::filesystem::path write(std::string_view rel, std::string_view text) const;
    std::filesystem::path append(std::string_view rel, std::string_view text) const;
    std::filesystem::path mkdir(std::string_view rel) const;
    std::filesystem::path symlink(std::string_view rel, const std::filesystem::path& target) const;
    std::filesystem::path fifo(std::string_view rel) const;
    void set_mtime(std::string_view rel, std::int64_t seconds, std::int64_t nanoseconds = 0) const;
    void truncate(std::string_view rel, std::uintmax_t size) const;

private:
    std::filesystem::path root_;
};

}  // namespace kx::testkit
