// Outline faces over FreeType. FreeType objects are not safe for concurrent
// use, so every face has its own library instance and one mutex around it.
#include "kx/ui/font/loaded_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <mutex>

namespace kx::ui {

struct LoadedFace::Impl {
    // FreeType reads a memory face straight from this buffer without copying it, so the bytes must
    // stay in place and unchanged while the face is open. The destructor body closes the face
    // before the members are destroyed.
    std::vector<std::uint8_t> bytes;
    std::string origin;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Read once at load, so its getter needs neither FreeType nor the lock.
    std::int16_t line_gap = 0;
    mutable std::mutex mutex;

    // The face belongs to the library and goes first. The null checks cover a load that stopped
    // half way.
    ~Impl() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

LoadedFace::LoadedFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoadedFace::~LoadedFace() = default;

// Returns null on each failure, and the Impl destructor then releases whatever was already opened.
// Index 0 picks the first face of a collection.
std::shared_ptr<const LoadedFace> LoadedFace::from_bytes(std::vector<std::uint8_t> bytes, std::string origin) {
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    impl->origin = std::move(origin);
    if (impl->bytes.empty() || FT_Init_FreeType(&impl->library) != 0) return nullptr;
    if (FT_New_Memory_Face(impl->library, impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()), 0,
                           &impl->face) != 0) {
        return nullptr;
    }
    if (!FT_IS_SCALABLE(impl->face)) return nullptr;
    // The Unicode map is preferred and the symbol map is the fallback. The choice stays with the
    // face, and glyph_index looks characters up in it.
    if (FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE) != 0 &&
        FT_Select_Charmap(impl->face, FT_ENCODING_MS_SYMBOL) != 0) {
        return nullptr;
    }
    // A font without this table keeps a line gap of 0.
    if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(impl->face, FT_SFNT_HHEA)))
        impl->line_gap = static_cast<std::int16_t>(hhea->Line_Gap);
    return std::shared_ptr<const LoadedFace>(new LoadedFace(std::move(impl)));
}

// This and the two getters below return font design units. They read fields set when the face was
// opened, which no method here changes, so they take no lock.
std::uint16_t LoadedFace::units_per_em() const { return impl_->face->units_per_EM; }
std::int16_t LoadedFace::ascent() const { return static_cast<std::int16_t>(impl_->face->ascender); }
std::int16_t LoadedFace::descent() const { return static_cast<std::int16_t>(impl_->face->descender); }
std::int16_t LoadedFace::line_gap() const { return impl_->line_gap; }
const std::string& LoadedFace::origin() const { return impl_->origin; }
std::size_t LoadedFace::byte_size() const { return impl_->bytes.size(); }

std::optional<std::uint16_t> LoadedFace::glyph_index(char32_t c) const {
    std::lock_guard lock(impl_->mutex);
    const FT_UInt g = FT_Get_Char_Index(impl_->face, static_cast<FT_ULong>(c));
    // A missing glyph and an index too large for 16 bits both come back as no glyph.
    if (g == 0 || g > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(g);
}

// The unscaled flag gives the advance in font units, the same measure as units_per_em. A failed
// lookup gives 0.
std::uint16_t LoadedFace::horizontal_advance(std::uint16_t glyph) const {
    std::lock_guard lock(impl_->mutex);
    FT_Fixed advance = 0;
    if (FT_Get_Advance(impl_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    return static_cast<std::uint16_t>(advance);
}

// FreeType answers here from the font's kern table, not from GPOS pairs. A negative value moves
// the pair closer together.
std::int16_t LoadedFace::kerning(std::uint16_t left, std::uint16_t right) const {
    std::lock_guard lock(impl_->mutex);
    if (!FT_HAS_KERNING(impl_->face)) return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(impl_->face, left, right, FT_KERNING_UNSCALED, &k) != 0) return 0;
    return static_cast<std::int16_t>(k.x);
}

// The lock is held while the sink is called, so a sink must not call a locking method of the same
// face: the mutex is not recursive. A glyph without contours, such as a space, returns false with
// the sink untouched.
bool LoadedFace::outline(std::uint16_t glyph, OutlineSink& sink) const {
    std::lock_guard lock(impl_->mutex);
    if (FT_Load_Glyph(impl_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = impl_->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0) return false;

    // FreeType reports where a contour starts but not where it ends. The flag lets the next
    // move_to close the contour before it.
    struct State {
        OutlineSink* sink;
        bool open = false;
    } state{&sink};
    FT_Outline_Funcs funcs{};
    // The callbacks capture nothing, as they must convert to plain function pointers; the state
    // travels through the user pointer. Returning 0 lets the decomposition go on.
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* s = static_cast<State*>(user);
        if (s->open) s->sink->close();
        s->sink->move_to(static_cast<float>(to->x), static_cast<float>(to->y));
        s->open = true;
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<State*>(user)->sink->line_to(static_cast<float>(to->x), static_cast<float>(to->y));
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<State*>(user)->sink->quad_to(static_cast<float>(c->x), static_cast<float>(c->y),
                                                 static_cast<float>(to->x), static_cast<float>(to->y));
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<State*>(user)->sink->cubic_to(static_cast<float>(c1->x), static_cast<float>(c1->y),
                                                  static_cast<float>(c2->x), static_cast<float>(c2->y),
                                                  static_cast<float>(to->x), static_cast<float>(to->y));
        return 0;
    };
    // After a failure the sink may already hold some segments, so its contents count only when the
    // result is true.
    if (FT_Outline_Decompose(&slot->outline, &funcs, &state) != 0) return false;
    // No further move_to follows the last contour, so it is closed here.
    if (state.open) sink.close();
    return true;
}

}  // namespace kx::ui
