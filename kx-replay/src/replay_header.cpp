/*
 * Turns replay inputs into canonical forms: a SHA-256 digest of bytes, named projection fields for
 * an image view, and a flat word array for a world configuration. Field and word order is part of
 * each result, so reordering changes whatever is derived from it.
 */
#include "kx/replay/replay_header.hpp"

namespace kx::replay {

// A header digests every prepared sprite apart: one hasher per thread, reset
// by each digest, spares a digest context for each of them.
base::Sha256Digest sha256_digest(std::span<const std::uint8_t> bytes) {
    thread_local base::Sha256 hasher;
    hasher.update(bytes);
    return hasher.finish();
}

void project_image_view(ProjectionWriter& w, std::string_view prefix, const ImageView& v) {
    put_u32(w, field_name(w, "{}.width", prefix), v.width);
    put_u32(w, field_name(w, "{}.height", prefix), v.height);
    put_u64(w, field_name(w, "{}.stride", prefix), v.stride);
    put_i32(w, field_name(w, "{}.clip.{}", prefix, "left"), v.left);
    put_i32(w, field_name(w, "{}.clip.{}", prefix, "top"), v.top);
    put_i32(w, field_name(w, "{}.clip.{}", prefix, "right"), v.right);
    put_i32(w, field_name(w, "{}.clip.{}", prefix, "bottom"), v.bottom);
    // The byte count goes in ahead of the rows, so the stream itself tells where they end.
    put_u64(w, field_name(w, "{}.row_bytes", prefix), v.rows.size());
    put_bytes(w, field_name(w, "{}.rows", prefix), v.rows);
}

WorldWords project_world_configuration(const WorldConfiguration& c) {
    // Each settings index appears once: word 0 takes settings[4] and word 3 takes settings[0].
    constexpr std::array<std::size_t, 8> kSettingOrder{4, 5, 6, 0, 2, 1, 3, 7};
    WorldWords words{};
    std::size_t i = 0;
    for (const std::size_t b : kSettingOrder) words[i++] = c.settings[b];
    for (const std::uint32_t word : c.table) words[i++] = word;
    for (const auto& row : c.rows)
        for (const std::uint8_t byte : row) words[i++] = byte;
    return words;
}

}  // namespace kx::replay
