#include "kx/replay/projection_writer.hpp"

#include <algorithm>

namespace kx::replay {

namespace {

template <std::size_t N, class T>
std::array<std::uint8_t, N> little_endian(T value) {
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
}

}  // namespace

void record_projection_field(ProjectionWriter& writer, std::string_view name, std::span<const std::uint8_t> bytes) {
    if (writer.recording()) writer.enter(std::string(name), bytes.size());
    writer.append(bytes);
}

void record_projection_field_owned(ProjectionWriter& writer, std::string name, std::span<const std::uint8_t> bytes) {
    if (writer.recording()) writer.enter(std::move(name), bytes.size());
    writer.append(bytes);
}

void put_u8(ProjectionWriter& writer, FieldName name, std::uint8_t value) {
    const std::array<std::uint8_t, 1> b{value};
    std::move(name).record(writer, b);
}

void put_flag(ProjectionWriter& writer, FieldName name, bool value) { put_u8(writer, std::move(name), value ? 1 : 0); }

void put_u32(ProjectionWriter& writer, FieldName name, std::uint32_t value) {
    std::move(name).record(writer, little_endian<4>(value));
}

void put_i32(ProjectionWriter& writer, FieldName name, std::int32_t value) {
    put_u32(writer, std::move(name), static_cast<std::uint32_t>(value));
}

void put_u64(ProjectionWriter& writer, FieldName name, std::uint64_t value) {
    std::move(name).record(writer, little_endian<8>(value));
}

void put_bytes(ProjectionWriter& writer, FieldName name, std::span<const std::uint8_t> bytes) {
    std::move(name).record(writer, bytes);
}

std::optional<std::size_t> field_at(std::span<const ProjectionField> fields, std::uint64_t position) {
    // The fields are contiguous and in stream order: the last one starting at
    // or before the position holds it, unless the stream ends before it.
    const auto after = std::ranges::upper_bound(fields, position, {}, &ProjectionField::offset);
    if (after == fields.begin()) return std::nullopt;
    const auto holder = std::prev(after);
    if (position - holder->offset >= holder->length) return std::nullopt;
    return static_cast<std::size_t>(holder - fields.begin());
}

}  // namespace kx::replay
