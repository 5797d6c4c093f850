// AssetStream: a bounded read/seek stream over one indexed file, for data
// decoded while it is read (sounds). The open handle is compared with the
// index around every call; once a change is seen the stream latches it and
// every later call fails with SourceChanged without touching the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "kx/assets/asset_error.hpp"
#include "kx/assets/native.hpp"
#include "kx/base/display.hpp"

namespace kx::assets {

// A byte-stream error: a category and the asset error whose text it shows.
struct StreamError {
    IoKind kind = IoKind::Other;
    AssetError error;
    friend bool operator==(const StreamError&, const StreamError&) = default;
};
inline std::string to_string(const StreamError& e) { return to_string(e.error); }
inline void PrintTo(const StreamError& e, std::ostream* os) { PrintTo(e.error, os); }

struct SeekFrom {
    enum class Whence : std::uint8_t { Start, End, Current };
    Whence whence = Whence::Start;
    std::uint64_t start_offset = 0;  // Start
    std::int64_t offset = 0;         // End, Current

    static SeekFrom start(std::uint64_t offset) { return {Whence::Start, offset, 0}; }
    static SeekFrom end(std::int64_t offset) { return {Whence::End, 0, offset}; }
    static SeekFrom current(std::int64_t offset) { return {Whence::Current, 0, offset}; }
};

inline constexpr std::string_view kStreamSeekOutOfRange = "Stream seek must stay within indexed file length";

class AssetStream {
public:
    AssetStream(AssetStream&&) noexcept = default;
    AssetStream& operator=(AssetStream&&) noexcept = default;

    // Bytes read; 0 at the end of the indexed length.
    [[nodiscard]] std::expected<std::size_t, StreamError> read(std::span<std::uint8_t> buffer);
    // The new position; never past the indexed length.
    [[nodiscard]] std::expected<std::uint64_t, StreamError> seek(SeekFrom target);

    // Zeroes the buffer, then reads into it.
    [[nodiscard]] std::expected<std::size_t, StreamError> read_zero_filled(std::span<std::uint8_t> buffer);
    // The length by seeking to the end and back.
    [[nodiscard]] std::expected<std::uint64_t, StreamError> stream_length();
    [[nodiscard]] std::expected<void, StreamError> seek_relative(std::int64_t offset);
    [[nodiscard]] std::expected<void, StreamError> rewind();

    const std::string& path() const { return path_; }
    std::uint64_t length() const { return length_; }
    std::uint64_t position() const { return position_; }
    const Fingerprint& fingerprint() const { return fingerprint_; }
    bool changed() const { return changed_; }

private:
    friend class NativeDirectory;
    AssetStream(std::string path, std::uint64_t length, Fingerprint fingerprint, FileHandle file)
        : path_(std::move(path)), length_(length), fingerprint_(fingerprint), file_(std::move(file)) {}

    [[nodiscard]] std::expected<void, StreamError> check();
    StreamError source_changed();

    std::string path_;
    std::uint64_t length_ = 0;
    Fingerprint fingerprint_;
    std::uint64_t position_ = 0;
    FileHandle file_;
    bool changed_ = false;
};

}  // namespace kx::assets

template <>
inline constexpr bool kx::base::enable_display<kx::assets::StreamError> = true;
