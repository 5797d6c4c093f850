// This build is not the Windows release, so no installer runs here.
#include "kx/update/msi.hpp"

namespace kx::update::msi {

std::expected<void, std::string> run_installer(const std::filesystem::path&) {
    return std::unexpected(std::string(kNotWindows));
}

}  // namespace kx::update::msi
