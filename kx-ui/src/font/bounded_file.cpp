/*
 * Checks and reads files through POSIX calls, reporting failures as an empty optional and closing
 * the descriptor on every return path through Fd.
 */
#include "font/bounded_file.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::ui::font_files {
namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path, std::uint64_t max_bytes) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer. Checking the type with
    // fstat on the descriptor ensures that the file tested is the file read.
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return std::nullopt;
    // The spare byte leaves room to see the end: a 100-byte file fills 100 of 101 bytes, and the
    // next read returns 0 without growing the buffer.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    // The file may grow after fstat: read until the bound plus one byte.
    while (true) {
        if (got == out.size()) {
            if (out.size() > max_bytes) return std::nullopt;
            out.resize(std::min<std::uint64_t>(max_bytes + 1, out.size() * 2 + 1));
        }
        const ssize_t n = ::read(f.fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got > max_bytes) return std::nullopt;
    }
    out.resize(got);
    return out;
}

}  // namespace kx::ui::font_files
