// Streams over indexed files. The open handle is compared with the index
// before and after every system call; a change latches, so a stream that once
// saw mixed state never yields bytes again, even if the file is restored.
#include "kx/assets/stream.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "native_fs.hpp"

namespace kx::assets {

using Kind = AssetError::Kind;

namespace {

// The kind and the nested asset error come from the same errno value, so callers must read errno
// before any other call can overwrite it.
StreamError system_error(const std::string& path, int error_number) {
    return StreamError{io_kind_from_errno(error_number), native::io_error(path, error_number)};
}

StreamError seek_out_of_range(const std::string& path) {
    return StreamError{IoKind::InvalidInput,
                       AssetError::io(path, IoKind::InvalidInput, std::string(kStreamSeekOutOfRange))};
}

}  // namespace

// Cheap refusals come first: the limit, then the lookup, then the indexed length, so a file that
// is too large is refused before it is opened. The stream takes over the open handle and gets its
// own string of the path.
std::expected<AssetStream, AssetError> NativeDirectory::open_stream(std::string_view path,
                                                                    std::uint64_t maximum) const {
    if (maximum == 0 || maximum > kStreamMaxBytes) return std::unexpected(AssetError::invalid_limits("stream bytes"));
    auto info_result = info(path);
    if (!info_result) return std::unexpected(info_result.error());
    const IndexEntry& entry = **info_result;
    // A file of exactly the maximum length is accepted.
    if (entry.length > maximum)
        return std::unexpected(AssetError::file_too_large(std::string(entry.text), entry.length, maximum));
    auto opened = open_indexed_file(*this, entry);
    if (!opened) return std::unexpected(opened.error());
    // With the handle already open, the path is checked against the index again, and then the
    // handle's own metadata. The second look catches a change made while the path was being
    // checked.
    if (auto checked = checked_path(entry.text); !checked) return std::unexpected(checked.error());
    auto again = detail::handle_metadata(opened->file.fd());
    if (!again) return std::unexpected(native::io_error(entry.text, again.error()));
    if (again->type != EntryType::File || again->fingerprint != entry.fingerprint) {
        return std::unexpected(AssetError::with_path(Kind::SourceChanged, std::string(entry.text)));
    }
    return AssetStream(std::string(entry.text), entry.length, entry.fingerprint, std::move(opened->file));
}

// Sets the latch as well as building the error, so calling it is what ends the stream's use.
StreamError AssetStream::source_changed() {
    changed_ = true;
    return StreamError{IoKind::InvalidData, AssetError::with_path(Kind::SourceChanged, path_)};
}

// Runs on both sides of each system call that reads or moves the handle. A metadata failure is
// returned without latching, so a later call asks again; a different type or fingerprint latches.
std::expected<void, StreamError> AssetStream::check() {
    if (changed_) return std::unexpected(source_changed());
    auto md = detail::handle_metadata(file_.fd());
    if (!md) return std::unexpected(system_error(path_, md.error()));
    if (md->type != EntryType::File || md->fingerprint != fingerprint_) return std::unexpected(source_changed());
    return {};
}

// May return fewer bytes than asked for, so callers loop until it returns 0. That means the
// indexed end, or an empty buffer.
std::expected<std::size_t, StreamError> AssetStream::read(std::span<std::uint8_t> buffer) {
    if (auto ok = check(); !ok) return std::unexpected(ok.error());
    // Keeps the unsigned subtraction below from wrapping round to a huge count.
    if (position_ > length_) return std::unexpected(source_changed());
    // With a length of 10, a position of 7 and a buffer of 8 bytes, the count is 3. Nothing past
    // the indexed length is ever asked for.
    const std::uint64_t count = std::min<std::uint64_t>({buffer.size(), length_ - position_, INT_MAX});
    if (count == 0) return 0;
    const ssize_t got = ::read(file_.fd(), buffer.data(), static_cast<std::size_t>(count));
    if (got < 0) return std::unexpected(system_error(path_, errno));
    // The handle has moved by now, so the position follows it before the check below can return
    // early.
    position_ += static_cast<std::uint64_t>(got);
    // When this fails, the buffer may already hold bytes from a changed file; the caller must
    // discard them.
    if (auto ok = check(); !ok) return std::unexpected(ok.error());
    if (got == 0) return std::unexpected(source_changed());  // shorter than indexed
    return static_cast<std::size_t>(got);
}

// Works out an absolute target from the start, the end or the current position, and refuses one
// outside 0 to the indexed length before the handle is touched.
std::expected<std::uint64_t, StreamError> AssetStream::seek(SeekFrom target) {
    if (auto ok = check(); !ok) return std::unexpected(ok.error());
    std::uint64_t next = 0;
    switch (target.whence) {
        case SeekFrom::Whence::Start: next = target.start_offset; break;
        case SeekFrom::Whence::End:
        case SeekFrom::Whence::Current: {
            const std::uint64_t base = target.whence == SeekFrom::Whence::End ? length_ : position_;
            if (target.offset >= 0) {
                if (__builtin_add_overflow(base, static_cast<std::uint64_t>(target.offset), &next)) {
                    return std::unexpected(seek_out_of_range(path_));
                }
            } else {
                // Negating as unsigned also works for the lowest int64 value, whose positive
                // counterpart does not fit in int64. An offset of -3 gives 3, so from a base of 10
                // the target is 7.
                const std::uint64_t back = 0 - static_cast<std::uint64_t>(target.offset);
                if (back > base) return std::unexpected(seek_out_of_range(path_));
                next = base - back;
            }
            break;
        }
    }
    // The end itself is a valid target, and a read there returns 0. lseek alone would accept
    // offsets past the end.
    if (next > length_) return std::unexpected(seek_out_of_range(path_));
    const off_t placed = ::lseek(file_.fd(), static_cast<off_t>(next), SEEK_SET);
    if (placed < 0) return std::unexpected(system_error(path_, errno));
    if (auto ok = check(); !ok) return std::unexpected(ok.error());
    if (static_cast<std::uint64_t>(placed) != next) return std::unexpected(source_changed());
    // Recorded only after the handle was placed and checked, so a refused target leaves the
    // position as it was.
    position_ = next;
    return next;
}

// Bytes past the returned count are zero, not leftovers of the caller's, even after a short read.
std::expected<std::size_t, StreamError> AssetStream::read_zero_filled(std::span<std::uint8_t> buffer) {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    return read(buffer);
}

// Goes through seek to get its checks, although the answer equals the indexed length. From
// position 4 of 10 it seeks to 10 and back to 4; at the end already, it skips the way back.
std::expected<std::uint64_t, StreamError> AssetStream::stream_length() {
    const std::uint64_t saved = position_;
    auto end = seek(SeekFrom::end(0));
    if (!end) return std::unexpected(end.error());
    if (*end != saved) {
        if (auto back = seek(SeekFrom::start(saved)); !back) return std::unexpected(back.error());
    }
    return *end;
}

std::expected<void, StreamError> AssetStream::seek_relative(std::int64_t offset) {
    auto r = seek(SeekFrom::current(offset));
    if (!r) return std::unexpected(r.error());
    return {};
}

std::expected<void, StreamError> AssetStream::rewind() {
    auto r = seek(SeekFrom::start(0));
    if (!r) return std::unexpected(r.error());
    return {};
}

}  // namespace kx::assets
