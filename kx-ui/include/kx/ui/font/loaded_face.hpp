// An outline face parsed from a whole font file's bytes (TrueType or
// OpenType, face index 0), shared by reference count. The face owns the bytes
// for as long as anyone uses it. Safe to use from several threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kx::ui {

// Receives one glyph's outline in font units, contour by contour.
class OutlineSink {
public:
    virtual ~OutlineSink() = default;
    virtual void move_to(float x, float y) = 0;
    virtual void line_to(float x, float y) = 0;
    virtual void quad_to(float cx, float cy, float x, float y) = 0;
    virtual void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
    virtual void close() = 0;
};

class LoadedFace {
public:
    struct Impl;

    // Parses the bytes and prepares the Unicode glyph lookup (the Microsoft
    // symbol one for faces that have only that); none when either fails.
    static std::shared_ptr<const LoadedFace> from_bytes(std::vector<std::uint8_t> bytes, std::string origin = {});
    ~LoadedFace();

    std::uint16_t units_per_em() const;
    std::int16_t ascent() const;
    std::int16_t descent() const;  // negative below the baseline
    std::int16_t line_gap() const;
    // None for characters the face does not map.
    std::optional<std::uint16_t> glyph_index(char32_t c) const;
    std::uint16_t horizontal_advance(std::uint16_t glyph) const;  // font units
    // The 'kern' table's adjustment between two glyphs, font units (0 without one).
    std::int16_t kerning(std::uint16_t left, std::uint16_t right) const;
    // False when the glyph has no outline (a space) or cannot be read.
    bool outline(std::uint16_t glyph, OutlineSink& sink) const;

    // Where the bytes came from (a path), for diagnostics.
    const std::string& origin() const;
    std::size_t byte_size() const;

private:
    explicit LoadedFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kx::ui
