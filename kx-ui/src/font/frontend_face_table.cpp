// The 48 frontend face slots: candidates are read within the shared byte
// budget, checked table by table, parsed, and kept for the process.
#include "kx/ui/font/frontend_face.hpp"
#include "kx/ui/font/loaded_face.hpp"

#include "font/bounded_file.hpp"
#include "font/font_candidates.hpp"

namespace kx::ui {

// Holds one lazily filled slot per family and style, and maps characters to glyphs in the faces it
// keeps. face asks candidates_ for paths and keeps the first that load accepts. Slots are guarded
// by their own once flag and share one atomic byte count, so different slots can load in parallel.
// A family text reaches its slot through frontend_face_for, and frontend_glyph applies the charset
// afterwards.
FrontendFaceTable::FrontendFaceTable(Candidates candidates) : candidates_(std::move(candidates)) {}

std::optional<CheckedFace> FrontendFaceTable::load(std::size_t family, std::size_t style,
                                                   const std::filesystem::path& path) {
    const auto size = font_files::regular_file_size(path);
    if (!size || *size < 1 || *size > kMaxFrontendFileBytes) return std::nullopt;
    // Reserve the size in the budget before reading; give it back on any refusal.
    std::uint64_t held = bytes_.load();
    do {
        // A failed exchange stores the current total in held, so this test is repeated against
        // fresh numbers. Comparing with the room left avoids overflow: with a limit of 100 and 90
        // held, a size of 20 exceeds 10 and is refused.
        if (held > kMaxFrontendFaceBytes || *size > kMaxFrontendFaceBytes - held) return std::nullopt;
    } while (!bytes_.compare_exchange_weak(held, held + *size));
    auto release = [&] { bytes_.fetch_sub(*size); };
    auto bytes = font_files::read_bounded(path, *size);
    // A file whose length changed since it was measured is refused, as the reservation would no
    // longer match it.
    if (!bytes || bytes->size() != *size) {
        release();
        return std::nullopt;
    }
    // The checks must come before from_bytes, which takes the bytes over by move.
    auto tables = check_frontend_face_tables(*bytes, family, style);
    if (!tables) {
        release();
        return std::nullopt;
    }
    auto face = LoadedFace::from_bytes(std::move(*bytes), path.string());
    if (!face) {
        release();
        return std::nullopt;
    }
    // The reservation is kept on success, because the face stays in its slot.
    return CheckedFace{std::move(face), tables->symbol_map};
}

const CheckedFace* FrontendFaceTable::face(std::size_t family, std::size_t style) {
    if (family >= kFrontendFamilies || style > 3) return nullptr;
    // Family 2 with style 1 is slot 9; the last slot is 47.
    const std::size_t slot = family * 4 + style;
    // Failure is remembered too: a slot that found no face stays empty and is not searched again.
    // If the search throws, the flag stays unset and the next call retries.
    std::call_once(once_[slot], [&] {
        if (frontend_file_on_disk(family, style).empty()) return;
        for (const auto& path : candidates_(family, style)) {
            if (auto f = load(family, style, path)) {
                slots_[slot] = std::move(f);
                return;
            }
        }
    });
    // The pointer stays valid as long as the table, since a filled slot is not changed again.
    return slots_[slot] ? &*slots_[slot] : nullptr;
}

FrontendFaceTable& frontend_faces() {
    static FrontendFaceTable table([](std::size_t family, std::size_t style) {
        const std::string on_disk = frontend_file_on_disk(family, style);
#ifdef __APPLE__
        std::vector<std::filesystem::path> out;
        for (const char* dir : {"/System/Library/Fonts/Supplemental", "/System/Library/Fonts", "/Library/Fonts"})
            out.push_back(std::filesystem::path(dir) / on_disk);
        return out;
#else
        // Both spellings are searched, for example "Arial Bold.ttf" and "arialbd.ttf". The first
        // view points into on_disk, which outlives the call.
        const std::string_view names[] = {on_disk, frontend_windows_file(family, style)};
        return font_files::font_candidates(frontend_family_name(family), names);
#endif
    });
    return table;
}

// The charset is not part of the slot, so texts differing only in charset share one face.
const CheckedFace* frontend_face_for(std::string_view family_text, FrontendFaceTable& table) {
    const auto f = parse_frontend_family(family_text);
    return f ? table.face(f->family, f->style) : nullptr;
}

const CheckedFace* frontend_face_for(std::string_view family_text) {
    return frontend_face_for(family_text, frontend_faces());
}

// Returns 0 when there is no glyph. checked.face must not be null, which load ensures.
std::uint16_t frontend_glyph(const FrontendFamily& family, const CheckedFace& checked, char32_t c) {
    const LoadedFace& face = *checked.face;
    auto own = [&](char32_t ch) -> std::uint16_t { return face.glyph_index(ch).value_or(0); };
    if (family.charset != 2) return own(c);
    if (family.family == 5) {
        if (c < 256) {
            // Symbol fonts place byte codes at 0xF000 and up, so 0x41 is tried as 0xF041, then in
            // the map, and last as plain 0x41. For 0xB7 the bullet U+2022 is tried before the
            // plain code.
            std::uint16_t g = own(0xF000 + c);
            if (g == 0 && checked.symbol_map) g = (*checked.symbol_map)[c];
            if (g == 0 && c == 0xB7) g = own(0x2022);
            return g != 0 ? g : own(c);
        }
        std::uint16_t g = own(c);
        // The character is already in the symbol range, so subtracting 0xF000 gives a map index
        // from 0 to 255.
        if (g == 0 && c >= 0xF000 && c <= 0xF0FF && checked.symbol_map) g = (*checked.symbol_map)[c - 0xF000];
        return g;
    }
    // The DejaVu Sans fallback of the Symbol set draws only the space and the bullet.
    if (c == U' ') return own(c);
    if (c == 0xB7) return own(0x2022);
    return 0;
}

}  // namespace kx::ui
