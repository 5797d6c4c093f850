// The process's outline fonts for layout and rasterising: adapters over the
// loaded faces of font discovery and over the checked frontend faces. One
// adapter per face (and per frontend family and charset) is kept for the
// process, with the glyph bounds it has measured.
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "kx/ui/font/font_discovery.hpp"
#include "kx/ui/font/frontend_face.hpp"
#include "kx/ui/font/frontend_font.hpp"
#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/text/font_services.hpp"

namespace kx::ui {
namespace {

class SinkBridge final : public OutlineSink {
public:
    explicit SinkBridge(PathSink& s) : s_(s) {}
    void move_to(float x, float y) override { s_.move_to(x, y); }
    void line_to(float x, float y) override { s_.line_to(x, y); }
    void quad_to(float cx, float cy, float x, float y) override { s_.quad_to(cx, cy, x, y); }
    void cubic_to(float a, float b, float c, float d, float x, float y) override { s_.cubic_to(a, b, c, d, x, y); }
    void close() override { s_.close(); }

private:
    PathSink& s_;
};

class BoundsOf final : public PathSink {
public:
    GlyphBounds b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    void add(float x, float y) {
        b.x_min = std::min(b.x_min, x), b.y_min = std::min(b.y_min, y);
        b.x_max = std::max(b.x_max, x), b.y_max = std::max(b.y_max, y);
    }
    void move_to(float x, float y) override { add(x, y); }
    void line_to(float x, float y) override { add(x, y); }
    void quad_to(float cx, float cy, float x, float y) override { add(cx, cy), add(x, y); }
    void cubic_to(float a, float b2, float c, float d, float x, float y) override { add(a, b2), add(c, d), add(x, y); }
    void close() override {}
};

// Values measured once per 16-bit key, in pages of 256 made on first use. A
// measured entry is never written again, so readers that see its flag set
// read it without the lock; the lock is taken only to measure.
template <class T>
class MeasuredOnce {
public:
    template <class Measure>
    T get(std::uint16_t key, Measure&& measure) const {
        const Page* page = pages_[key >> 8].load(std::memory_order_acquire);
        if (page != nullptr) {
            const Entry& e = page->entries[key & 0xFF];
            if (e.measured.load(std::memory_order_acquire)) return e.value;
        }
        std::lock_guard lock(mutex_);
        std::unique_ptr<Page>& owned = owned_[key >> 8];
        if (!owned) {
            owned = std::make_unique<Page>();
            pages_[key >> 8].store(owned.get(), std::memory_order_release);
        }
        Entry& e = owned->entries[key & 0xFF];
        if (!e.measured.load(std::memory_order_relaxed)) {
            e.value = measure();
            e.measured.store(true, std::memory_order_release);
        }
        return e.value;
    }

private:
    struct Entry {
        std::atomic<bool> measured{false};
        T value{};
    };
    struct Page {
        std::array<Entry, 256> entries;
    };
    mutable std::mutex mutex_;
    mutable std::array<std::atomic<const Page*>, 256> pages_{};
    mutable std::array<std::unique_ptr<Page>, 256> owned_;
};

// Kerning of glyph pairs, remembered in a direct-mapped table: a text uses
// few pairs and asks for each again and again. A slot holds one pair and its
// value in one word, so a reader sees a whole entry or none; a pair that
// meets another in its slot is looked up again, which only costs time.
class KerningMemo {
public:
    template <class Measure>
    std::int16_t get(std::uint16_t left, std::uint16_t right, Measure&& measure) const {
        const std::uint32_t pair = (std::uint32_t{left} << 16) | right;
        std::atomic<std::uint64_t>& slot = slots_[slot_of(pair)];
        const std::uint64_t seen = slot.load(std::memory_order_relaxed);
        if ((seen & kFilledBit) != 0 && static_cast<std::uint32_t>(seen >> 16) == pair)
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(seen));
        const std::int16_t value = measure();
        slot.store(kFilledBit | (std::uint64_t{pair} << 16) | static_cast<std::uint16_t>(value),
                   std::memory_order_relaxed);
        return value;
    }

private:
    static constexpr std::size_t kSlots = 4096;
    static constexpr std::uint64_t kFilledBit = std::uint64_t{1} << 63;
    static std::size_t slot_of(std::uint32_t pair) { return (pair * 0x9E3779B1u) >> 20; }

    mutable std::array<std::atomic<std::uint64_t>, kSlots> slots_{};
};

class LoadedOutline final : public OutlineFont {
public:
    LoadedOutline(FacePtr face, std::optional<FrontendFamily> frontend, const CheckedFace* checked)
        : face_(std::move(face)), frontend_(frontend), checked_(checked) {}

    std::optional<float> units_per_em() const override {
        const std::uint16_t u = face_->units_per_em();
        return u == 0 ? std::nullopt : std::optional<float>(static_cast<float>(u));
    }
    float ascent() const override { return face_->ascent(); }
    float descent() const override { return face_->descent(); }
    float line_gap() const override { return face_->line_gap(); }
    // Characters of the first plane and glyph advances and bounds are looked
    // up in the face once each.
    std::uint16_t glyph(char32_t c) const override {
        if (c > 0xFFFF) return find_glyph(c);
        return glyphs_.get(static_cast<std::uint16_t>(c), [&] { return find_glyph(c); });
    }
    float advance(std::uint16_t g) const override {
        return advances_.get(g, [&] { return static_cast<float>(face_->horizontal_advance(g)); });
    }
    float kerning(std::uint16_t l, std::uint16_t r) const override {
        return kerning_.get(l, r, [&] { return face_->kerning(l, r); });
    }
    std::optional<GlyphBounds> bounds(std::uint16_t g) const override {
        return bounds_.get(g, [&] {
            BoundsOf b;
            SinkBridge bridge(b);
            std::optional<GlyphBounds> out;
            if (face_->outline(g, bridge) && std::isfinite(b.b.x_min)) out = b.b;
            return out;
        });
    }
    bool outline(std::uint16_t g, PathSink& sink) const override {
        SinkBridge bridge(sink);
        return face_->outline(g, bridge);
    }
    const void* face_identity() const override { return face_.get(); }

private:
    std::uint16_t find_glyph(char32_t c) const {
        if (frontend_ && checked_) return frontend_glyph(*frontend_, *checked_, c);
        return face_->glyph_index(c).value_or(0);
    }

    FacePtr face_;
    std::optional<FrontendFamily> frontend_;
    const CheckedFace* checked_;
    MeasuredOnce<std::uint16_t> glyphs_;
    MeasuredOnce<float> advances_;
    MeasuredOnce<std::optional<GlyphBounds>> bounds_;
    KerningMemo kerning_;
};

std::mutex& adapters_mutex() {
    static std::mutex m;
    return m;
}

OutlineFontPtr adapter_for(const FacePtr& face) {
    if (!face) return nullptr;
    static std::map<const LoadedFace*, OutlineFontPtr> adapters;
    std::lock_guard lock(adapters_mutex());
    auto& slot = adapters[face.get()];
    if (!slot) slot = std::make_shared<LoadedOutline>(face, std::nullopt, nullptr);
    return slot;
}

OutlineFontPtr frontend_adapter(const FrontendFamily& f) {
    const CheckedFace* checked = frontend_faces().face(f.family, f.style);
    if (!checked || !checked->face) return nullptr;
    static std::map<std::string, OutlineFontPtr> adapters;
    const std::string key = frontend_family_text(f);
    std::lock_guard lock(adapters_mutex());
    auto& slot = adapters[key];
    if (!slot) slot = std::make_shared<LoadedOutline>(checked->face, f, checked);
    return slot;
}

}  // namespace

OutlineResolver system_outline_resolver() {
    static std::once_flag once;
    std::call_once(once, [] {
        set_frontend_face_lookup([](std::string_view family, bool) -> FacePtr {
            const CheckedFace* f = frontend_face_for(family);
            return f ? f->face : nullptr;
        });
    });
    return [](const FontFamily& family, bool italic) -> OutlineFontPtr {
        if (family.kind() == FontFamily::Kind::Name && family.name().starts_with("kx-frontend/")) {
            const auto f = parse_frontend_family(family.name());
            return f ? frontend_adapter(*f) : nullptr;
        }
        return adapter_for(face_for_family(family, italic));
    };
}

FrontendFontSources system_frontend_font_sources() {
    FrontendFontSources s;
    s.outline = [](std::size_t family, std::size_t style, std::uint8_t charset) -> OutlineFontPtr {
        return frontend_adapter({family, style, charset});
    };
    s.system_bitmap = [] { return load_system_bitmap_face(); };
    s.ms_sans_serif_bitmap = [] { return load_ms_sans_serif_bitmap_face(); };
    return s;
}

}  // namespace kx::ui
