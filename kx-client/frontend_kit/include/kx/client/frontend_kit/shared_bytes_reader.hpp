// A shared, reference-counted byte buffer read as a bounded audio source
// without a copy: the bank audio, the cue byte cache and the settings
// window's sound test hand their held bytes to the decoders this way.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

#include "kx/platform/audio.hpp"

namespace kx::client::frontend {

inline constexpr std::uint64_t kSharedBytesLimit = 268'435'456;

class SharedBytesReader final : public platform::AudioReader {
public:
    SharedBytesReader(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t length);
    [[nodiscard]] std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override;
    std::uint64_t length() const { return length_; }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
};

// Fails with the source-size error when the length is 0 or past 256 MiB; the
// buffer is then released.
[[nodiscard]] std::expected<std::unique_ptr<SharedBytesReader>, platform::AudioError> share_bytes(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t length);

}  // namespace kx::client::frontend
