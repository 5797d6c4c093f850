/*
 * Appends named byte fields to a projection stream and maps a stream position back to its field.
 * The recording helpers enter a name and length before the bytes, and build the name only while
 * the writer records. Together the recorded fields form the contiguous list that the position
 * search needs.
 */
#include "kx/replay/projection_writer.hpp"

#include <algorithm>

namespace kx::replay {

void record_projection_field(ProjectionWriter& writer, std::string_view name, std::span<const std::uint8_t> bytes) {
    if (writer.recording()) writer.enter(std::string(name), bytes.size());
    writer.append(bytes);
}

void record_projection_field_owned(ProjectionWriter& writer, std::string name, std::span<const std::uint8_t> bytes) {
    if (writer.recording()) writer.enter(std::move(name), bytes.size());
    writer.append(bytes);
}

void FieldName::record(ProjectionWriter& writer, std::uint64_t length) && {
    // An owned name is moved out, hence the rvalue qualifier; a fixed one is copied.
    writer.enter(owned_ != nullptr ? std::move(*owned_) : std::string(fixed_), length);
}

std::vector<std::span<const std::uint8_t>> ProjectionWriter::stream_pieces() const {
    flush();
    const std::span<const std::uint8_t> kept(bytes_);
    std::vector<std::span<const std::uint8_t>> pieces;
    // Worst case: a kept run before each left field and one after the last.
    pieces.reserve(2 * left_.size() + 1);
    std::size_t from = 0;
    for (const LeftField& f : left_) {
        if (f.after > from) pieces.push_back(kept.subspan(from, f.after - from));
        pieces.push_back(f.bytes);
        from = f.after;
    }
    if (kept.size() > from) pieces.push_back(kept.subspan(from));
    return pieces;
}

std::optional<std::size_t> field_at(std::span<const ProjectionField> fields, std::uint64_t position) {
    // The fields are contiguous and in stream order: the last one starting at
    // or before the position holds it, unless the stream ends before it.
    const auto after = std::ranges::upper_bound(fields, position, {}, &ProjectionField::offset);
    if (after == fields.begin()) return std::nullopt;
    const auto holder = std::prev(after);
    // Of fields sharing an offset the last wins, so empty ones are passed over.
    if (position - holder->offset >= holder->length) return std::nullopt;
    return static_cast<std::size_t>(holder - fields.begin());
}

}  // namespace kx::replay
