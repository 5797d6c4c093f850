// The running executable through the process's own link to it.
#include "kx/update/current_exe.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

namespace kx::update {

// Asks the kernel for the path of the running program, doubling the buffer from 4096 bytes up to 1
// MiB until the answer surely fits.
std::expected<std::filesystem::path, std::string> current_exe() {
    std::vector<char> buffer(4096);
    while (true) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::unexpected(fmt::format("Could not find the running client: {}", std::strerror(errno)));
        // readlink cuts a long path without an error and adds no NUL, so a completely filled
        // buffer counts as cut.
        if (static_cast<std::size_t>(n) < buffer.size()) return std::filesystem::path(std::string(buffer.data(), n));
        if (buffer.size() >= 1 << 20)
            return std::unexpected(std::string("Could not find the running client: the path is too long"));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace kx::update
