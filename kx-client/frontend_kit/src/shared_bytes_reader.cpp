// The shared byte buffer as an audio reader.
#include "kx/client/frontend_kit/shared_bytes_reader.hpp"

#include <algorithm>
#include <string>

#include "kx/assets/stream.hpp"

namespace kx::client::frontend {

// Reads and seeks over a byte buffer that it shares with other holders, without copying it. The
// position never passes the length, and the length never passes the buffer, which is what keeps
// the unsigned subtractions below from wrapping. share_bytes refuses a null buffer before it
// builds a reader.
SharedBytesReader::SharedBytesReader(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t length)
    // Never past the bytes there are, whatever length the holder declared.
    : bytes_(std::move(bytes)), length_(std::min<std::uint64_t>(length, bytes_ ? bytes_->size() : 0)) {}

std::expected<std::size_t, std::string> SharedBytesReader::read(std::span<std::uint8_t> buffer) {
    // At the end this gives 0, which is returned as a successful read of nothing.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length_ - position_));
    std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(position_), n, buffer.begin());
    position_ += n;
    return n;
}

std::expected<std::uint64_t, std::string> SharedBytesReader::seek(assets::SeekFrom target) {
    using W = assets::SeekFrom::Whence;
    std::uint64_t to = 0;
    if (target.whence == W::Start) {
        to = target.start_offset;
    } else {
        const std::uint64_t base = target.whence == W::End ? length_ : position_;
        if (target.offset < 0) {
            // Adding 1 before negating avoids overflow for the lowest offset, which has no
            // positive counterpart. For -5 it gives 4, then 5.
            const std::uint64_t back = static_cast<std::uint64_t>(-(target.offset + 1)) + 1;
            if (back > base) return std::unexpected(std::string(assets::kStreamSeekOutOfRange));
            to = base - back;
        } else {
            const auto ahead = static_cast<std::uint64_t>(target.offset);
            // Compared with the room left, because base plus ahead could wrap.
            if (ahead > length_ - base) return std::unexpected(std::string(assets::kStreamSeekOutOfRange));
            to = base + ahead;
        }
    }
    // Seeking exactly to the length is allowed. A failed seek leaves the position unchanged.
    if (to > length_) return std::unexpected(std::string(assets::kStreamSeekOutOfRange));
    position_ = to;
    return position_;
}

std::expected<std::unique_ptr<SharedBytesReader>, platform::AudioError> share_bytes(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t length) {
    // The limit applies to the declared length. A length of 100 over 60 bytes is accepted, and the
    // constructor cuts it to 60.
    if (length == 0 || length > kSharedBytesLimit || !bytes) return std::unexpected(platform::AudioError::SourceSize);
    return std::make_unique<SharedBytesReader>(std::move(bytes), length);
}

}  // namespace kx::client::frontend
