// The writer every canonical projection of a match goes through: one byte
// stream of little-endian fields with no padding, and, when the caller asks
// for it, a field map naming every byte range ("schema.version",
// "cpu.words[3]"). The stream never depends on whether names are recorded:
// a run that does not record formats no name at all, so a periodic snapshot
// pays only for its bytes, while a replay check can still say which field
// differed first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kx/base/sha256.hpp"

namespace kx::replay {

// One entry of the field map: the name and the byte range it covers.
struct ProjectionField {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    friend bool operator==(const ProjectionField&, const ProjectionField&) = default;
};

class ProjectionWriter {
public:
    // `reserve` bytes are reserved up front (the caller's expected size).
    explicit ProjectionWriter(bool recording, std::size_t reserve = 0) : recording_(recording) {
        bytes_.reserve(reserve);
    }
    // Writes into `buffer`, emptied first: its storage is reused.
    ProjectionWriter(bool recording, std::vector<std::uint8_t> buffer, std::size_t reserve)
        : recording_(recording), bytes_(std::move(buffer)) {
        bytes_.clear();
        bytes_.reserve(reserve);
    }

    // A writer that digests its stream instead of keeping it: the stream
    // passes through the buffer into `digest`, and long fields (the
    // landscape's planes) are hashed where they lie, never copied. Its
    // `bytes()` hold only what is not hashed yet; `finish_digest` hashes them.
    ProjectionWriter(base::Sha256& digest, std::vector<std::uint8_t> buffer)
        : recording_(false), bytes_(std::move(buffer)), digest_(&digest) {
        bytes_.clear();
    }

    // A writer that keeps the stream but leaves its long fields (the
    // landscape's planes) where they lie: `bytes()` hold the rest, and
    // `stream_pieces()` the whole stream in order. What those fields lie in
    // must stay unchanged while the pieces are read.
    struct LeaveLongFields {};
    ProjectionWriter(LeaveLongFields, std::vector<std::uint8_t> buffer, std::size_t reserve)
        : recording_(false), bytes_(std::move(buffer)), leave_long_(true) {
        bytes_.clear();
        bytes_.reserve(reserve);
    }

    bool recording() const { return recording_; }
    // The stream so far (the small fields still staged are moved in first).
    const std::vector<std::uint8_t>& bytes() const {
        flush();
        return bytes_;
    }
    std::size_t size() const { return elsewhere_ + bytes_.size() + staged_; }
    const std::vector<ProjectionField>& fields() const { return fields_; }
    std::vector<std::uint8_t> take_bytes() {
        flush();
        return std::move(bytes_);
    }
    std::vector<ProjectionField> take_fields() { return std::move(fields_); }

    // Appends bytes that belong to the field just entered.
    void append(std::span<const std::uint8_t> bytes) {
        flush();
        if (bytes.size() >= kLeftInPlace && digest_ != nullptr) {
            hash_buffer();
            digest_->update(bytes);
            elsewhere_ += bytes.size();
            return;
        }
        if (bytes.size() >= kLeftInPlace && leave_long_) {
            left_.push_back({bytes_.size(), bytes});
            elsewhere_ += bytes.size();
            return;
        }
        // Copied in place: a resize would first zero the terrain's rows.
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    // The stream in order: runs of `bytes()` and the long fields left in
    // place between them.
    std::vector<std::span<const std::uint8_t>> stream_pieces() const;
    // A digesting writer hashes what is left: its digest then holds the
    // whole stream.
    void finish_digest() {
        flush();
        if (digest_ != nullptr) hash_buffer();
    }
    // Appends the low N bytes of `value`, least significant first.
    template <std::size_t N>
    void append_le(std::uint64_t value) {
        // A snapshot appends thousands of these: they are stored into a
        // small stage, which goes into the stream in one copy when it is
        // full or the stream is read.
        if (staged_ + N > stage_.size()) [[unlikely]]
            flush();
        for (std::size_t i = 0; i < N; ++i) stage_[staged_ + i] = static_cast<std::uint8_t>(value >> (8 * i));
        staged_ += N;
    }
    // Enters a field at the current end; only while recording.
    void enter(std::string name, std::uint64_t length) {
        fields_.push_back(ProjectionField{std::move(name), size(), length});
    }

private:
    static constexpr std::size_t kLeftInPlace = 16384;

    void hash_buffer() {
        digest_->update(bytes_);
        elsewhere_ += bytes_.size();
        bytes_.clear();
    }
    // A writer belongs to one thread: reading its stream may move the stage in.
    void flush() const {
        bytes_.insert(bytes_.end(), stage_.begin(), stage_.begin() + static_cast<std::ptrdiff_t>(staged_));
        staged_ = 0;
    }

    bool recording_;
    mutable std::vector<std::uint8_t> bytes_;
    mutable std::array<std::uint8_t, 512> stage_;
    mutable std::size_t staged_ = 0;
    std::vector<ProjectionField> fields_;
    base::Sha256* digest_ = nullptr;
    std::size_t elsewhere_ = 0;  // stream bytes hashed or left in place, not in `bytes_`
    // A long field left in place, and how much of `bytes_` comes before it.
    struct LeftField {
        std::size_t after;
        std::span<const std::uint8_t> bytes;
    };
    bool leave_long_ = false;
    std::vector<LeftField> left_;
};

// A field under a fixed name: the name is copied only while recording.
void record_projection_field(ProjectionWriter& writer, std::string_view name, std::span<const std::uint8_t> bytes);
// A field under a name the caller formed; it is moved into the map while
// recording and dropped otherwise.
void record_projection_field_owned(ProjectionWriter& writer, std::string name, std::span<const std::uint8_t> bytes);

// A formatted field name (an indexed or prefixed one), or an empty text
// without formatting anything when the writer does not record: the fast path.
template <class... Args>
[[gnu::noinline]] std::string format_field_name(fmt::format_string<Args...> pattern, Args&&... args) {
    return fmt::format(pattern, std::forward<Args>(args)...);
}
template <class... Args>
[[gnu::always_inline]] inline std::string field_name(const ProjectionWriter& writer,
                                                     fmt::format_string<Args...> pattern, Args&&... args) {
    if (!writer.recording()) [[likely]]
        return {};
    return format_field_name<Args...>(pattern, std::forward<Args>(args)...);
}

// A field's name as the typed appends take it: a fixed text (never copied
// unless recorded) or a name already formed with `field_name`.
class FieldName {
public:
    template <std::size_t N>
    FieldName(const char (&fixed)[N]) : fixed_(fixed, N - 1) {}  // NOLINT: literals are names
    // A formed name is borrowed, not moved: the temporary it is lives to the
    // end of the call that writes the field, and an unnamed run forms none.
    FieldName(std::string&& owned) : owned_(&owned) {}  // NOLINT
    // A fixed name held elsewhere (a table of suffixes), as a literal is.
    static FieldName fixed(std::string_view name) { return FieldName(name, 0); }

    // Enters the field of `length` bytes at the writer's end, while it
    // records; the test stays inline so that an unnamed run pays nothing.
    void enter(ProjectionWriter& writer, std::uint64_t length) && {
        if (writer.recording()) [[unlikely]]
            std::move(*this).record(writer, length);
    }

private:
    void record(ProjectionWriter& writer, std::uint64_t length) &&;
    FieldName(std::string_view fixed, int) : fixed_(fixed) {}

    std::string_view fixed_;
    std::string* owned_ = nullptr;
};

// Typed appends: each value by explicit little-endian byte stores.
template <std::size_t N>
[[gnu::always_inline]] inline void put_le(ProjectionWriter& writer, FieldName name, std::uint64_t value) {
    std::move(name).enter(writer, N);
    writer.append_le<N>(value);
}
[[gnu::always_inline]] inline void put_u8(ProjectionWriter& writer, FieldName name, std::uint8_t value) {
    put_le<1>(writer, std::move(name), value);
}
// One byte, 1 or 0.
[[gnu::always_inline]] inline void put_flag(ProjectionWriter& writer, FieldName name, bool value) {
    put_le<1>(writer, std::move(name), value ? 1 : 0);
}
[[gnu::always_inline]] inline void put_u32(ProjectionWriter& writer, FieldName name, std::uint32_t value) {
    put_le<4>(writer, std::move(name), value);
}
// A signed value as its two's-complement bits.
[[gnu::always_inline]] inline void put_i32(ProjectionWriter& writer, FieldName name, std::int32_t value) {
    put_le<4>(writer, std::move(name), static_cast<std::uint32_t>(value));
}
[[gnu::always_inline]] inline void put_u64(ProjectionWriter& writer, FieldName name, std::uint64_t value) {
    put_le<8>(writer, std::move(name), value);
}
inline void put_bytes(ProjectionWriter& writer, FieldName name, std::span<const std::uint8_t> bytes) {
    std::move(name).enter(writer, bytes.size());
    writer.append(bytes);
}

// A run of 32-bit fields "{prefix}.{suffix}", the shape of most sub-records.
inline void put_named_i32(ProjectionWriter& writer, std::string_view prefix,
                          std::initializer_list<std::pair<std::string_view, std::int32_t>> fields) {
    if (!writer.recording()) {
        for (const auto& field : fields) writer.append_le<4>(static_cast<std::uint32_t>(field.second));
        return;
    }
    for (const auto& [suffix, value] : fields) put_i32(writer, field_name(writer, "{}.{}", prefix, suffix), value);
}

// The index of the field that holds byte `position` of the stream; none past
// its end. Positions are bytes, never words: fields of 1, 8, 16 and 32 bytes
// lie between the 4-byte ones.
std::optional<std::size_t> field_at(std::span<const ProjectionField> fields, std::uint64_t position);

}  // namespace kx::replay
