// Whole-file reads through the index. The file is checked before, during and
// after the transfer (length, one extra byte, fingerprint of the open handle,
// the path once more), so a file that changes while it is read is reported as
// SourceChanged instead of yielding mixed bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>

#include "kx/assets/native.hpp"
#include "native_fs.hpp"

namespace kx::assets {

using Kind = AssetError::Kind;

std::expected<AssetBytes, AssetError> NativeDirectory::read(std::string_view path) const try {
    auto info_result = info(path);
    if (!info_result) return std::unexpected(info_result.error());
    const IndexEntry& entry = **info_result;
    auto opened = open_indexed_file(*this, entry);
    if (!opened) return std::unexpected(opened.error());
    const int fd = opened->file.fd();
    auto changed = [&] { return std::unexpected(AssetError::with_path(Kind::SourceChanged, entry.text)); };

    const std::uint64_t size = opened->metadata.fingerprint.size;
    if (size > limits_.file_bytes) return std::unexpected(AssetError::file_too_large(entry.text, size, limits_.file_bytes));

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t want = std::min<std::size_t>(bytes.size() - done, INT_MAX);
        const ssize_t got = ::read(fd, bytes.data() + done, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(native::io_error(entry.text, errno));
        }
        if (got == 0) return changed();  // shorter than when it was opened
        done += static_cast<std::size_t>(got);
    }
    while (true) {
        std::uint8_t extra = 0;
        const ssize_t got = ::read(fd, &extra, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(native::io_error(entry.text, errno));
        if (got > 0) return changed();  // grew while being read
        break;
    }
    auto after = detail::handle_metadata(fd);
    if (!after) return std::unexpected(native::io_error(entry.text, after.error()));
    if (after->fingerprint != entry.fingerprint) return changed();
    if (auto checked = checked_path(entry.text); !checked) return std::unexpected(checked.error());
    return AssetBytes{entry.text, entry.length, std::move(bytes)};
} catch (const std::bad_alloc&) {
    return std::unexpected(AssetError::allocation_failed());
}

std::shared_ptr<const std::vector<std::uint8_t>> read_shared_asset(const std::shared_ptr<const NativeDirectory>& directory,
                                                                   std::string_view path) {
    if (!directory) return nullptr;
    auto result = directory->read(path);
    if (!result) return nullptr;
    try {
        return std::make_shared<const std::vector<std::uint8_t>>(std::move(result->bytes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace kx::assets
