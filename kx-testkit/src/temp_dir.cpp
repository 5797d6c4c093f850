// Temporary folder trees for tests, removed with everything in them, even
// folders a test made unreadable.
#include "kx/testkit/temp_dir.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::testkit {

namespace fs = std::filesystem;

namespace {
// Reports the current errno, so it is meaningful only straight after the call that failed.
[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }
}  // namespace

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the same
    // string then holds the folder's real name.
    std::string pattern = (fs::temp_directory_path() / "kx-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    root_ = pattern;
}

// Uses the error_code overloads throughout, since an exception leaving a destructor would end the
// test program.
TempDir::~TempDir() {
    std::error_code ec;
    // Folders made unreadable by a test must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Rights are added when a folder is reached, before the next increment tries to enter it.
        // Links are left out because changing permissions would follow them to a target that may
        // lie outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(root_, ec);
}

// Creates missing parent folders and replaces an existing file. rel must be a relative path,
// because joining an absolute one would discard the root.
fs::path TempDir::write(std::string_view rel, std::span<const std::uint8_t> bytes) const {
    fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) fail("open " + p.string());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("write " + p.string());
    return p;
}

fs::path TempDir::write(std::string_view rel, std::string_view text) const {
    return write(rel, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Creates the file if it is missing but, unlike write, not its parent folders.
fs::path TempDir::append(std::string_view rel, std::string_view text) const {
    fs::path p = root_ / rel;
    std::ofstream out(p, std::ios::binary | std::ios::app);
    if (!out) fail("open " + p.string());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return p;
}

fs::path TempDir::mkdir(std::string_view rel) const {
    fs::path p = root_ / rel;
    fs::create_directories(p);
    return p;
}

// The target is stored as given and need not exist; a relative one is resolved from the link's own
// folder.
fs::path TempDir::symlink(std::string_view rel, const fs::path& target) const {
    fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    fs::create_symlink(target, p);
    return p;
}

fs::path TempDir::fifo(std::string_view rel) const {
    fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    if (::mkfifo(p.c_str(), 0600) != 0) fail("mkfifo " + p.string());
    return p;
}

// Sets the modification time alone: UTIME_OMIT keeps the access time as it was. Nanoseconds must
// be from 0 to 999999999. For a link, the link itself is changed and not its target.
void TempDir::set_mtime(std::string_view rel, std::int64_t seconds, std::int64_t nanoseconds) const {
    fs::path p = root_ / rel;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(nanoseconds);
    if (::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) fail("utimensat " + p.string());
}

// Works in both directions on an existing file: a larger size extends it with zero bytes.
void TempDir::truncate(std::string_view rel, std::uintmax_t size) const { fs::resize_file(root_ / rel, size); }

}  // namespace kx::testkit
