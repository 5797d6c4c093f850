// The layout identity is written field by field in a fixed little-endian
// form, so two jobs share a key exactly when every field that affects layout
// is equal. The entries are linked in the order of use, so eviction takes the
// least recently used at once; it runs only when a new entry does not fit.
#include "kx/ui/text/layout_cache.hpp"

#include <bit>
#include <cstring>
#include <limits>
#include <random>
#include <span>

namespace kx::ui {
namespace {

std::size_t sat_add(std::size_t a, std::size_t b) {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}
std::size_t sat_mul(std::size_t a, std::size_t b) {
    return b != 0 && a > std::numeric_limits<std::size_t>::max() / b ? std::numeric_limits<std::size_t>::max() : a * b;
}

// Writes little-endian fields into a buffer sized beforehand.
class KeyWriter {
public:
    explicit KeyWriter(char* p) : p_(p) {}
    void u8(std::uint8_t v) { *p_++ = static_cast<char>(v); }
    void u32(std::uint32_t v) { put(v); }
    void u64(std::uint64_t v) { put(v); }
    void f32(float v) { put(std::bit_cast<std::uint32_t>(v)); }
    void color(Color32 c) {
        const char bytes[4] = {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b),
                               static_cast<char>(c.a)};
        std::memcpy(p_, bytes, 4);
        p_ += 4;
    }
    void text(std::string_view t) {
        if (!t.empty()) std::memcpy(p_, t.data(), t.size());
        p_ += t.size();
    }
    char* at() const { return p_; }

private:
    template <class T>
    void put(T v) {
        if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
        std::memcpy(p_, &v, sizeof v);
        p_ += sizeof v;
    }
    char* p_;
};

// The bytes of one section's record, without a family name.
constexpr std::size_t kSectionBytes = 4 + 8 + 8 + 4 + 1 + 4 + 1 + 4 + 4 + 4 + 4 + 4;

__extension__ typedef unsigned __int128 u128;

// The folded 128-bit product of two words.
std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    const u128 r = static_cast<u128>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

std::uint64_t word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
    return w;
}

}  // namespace

namespace {

bool write_key(std::string_view prefix, std::string_view text, const TextWrapping& wrap, HorizontalAlign halign,
               std::span<const LayoutSection> sections, std::string& b) {
    b.clear();
    if (text.size() > kMaxKeyedTextBytes || sections.size() > kMaxKeyedSections) return false;
    std::size_t estimate = sat_add(text.size(), sat_mul(96, sections.size()));
    for (const LayoutSection& s : sections) estimate = sat_add(estimate, s.format.font_id.family.name().size());
    if (sat_add(estimate, 64) > kMaxLayoutIdentityBytes) return false;

    std::size_t size = prefix.size() + 8 + text.size() + 4 + 8 + 1 + 1 + 8 + kSectionBytes * sections.size();
    for (const LayoutSection& s : sections)
        if (s.format.font_id.family.kind() == FontFamily::Kind::Name) size += 8 + s.format.font_id.family.name().size();
    // Every byte is written below, so the buffer is not cleared first.
    b.resize_and_overwrite(size, [&](char* p, std::size_t) {
        KeyWriter w(p);
        w.text(prefix);
        w.u64(text.size());
        w.text(text);
        w.f32(wrap.max_width);
        w.u64(wrap.max_rows);
        w.u8(wrap.break_anywhere ? 1 : 0);
        w.u8(static_cast<std::uint8_t>(halign));
        w.u64(sections.size());
        for (const LayoutSection& s : sections) {
            w.f32(s.leading_space);
            w.u64(s.byte_start);
            w.u64(s.byte_end);
            w.f32(s.format.font_id.size);
            const FontFamily& fam = s.format.font_id.family;
            w.u8(static_cast<std::uint8_t>(fam.kind()));
            if (fam.kind() == FontFamily::Kind::Name) {
                w.u64(fam.name().size());
                w.text(fam.name());
            }
            w.color(s.format.color);
            w.u8(s.format.italics ? 1 : 0);
            w.f32(s.format.underline.width);
            w.color(s.format.underline.color);
            w.f32(s.format.strikethrough.width);
            w.color(s.format.strikethrough.color);
            w.color(s.format.background);
        }
        return static_cast<std::size_t>(w.at() - p);
    });
    return true;
}

}  // namespace

bool write_layout_key(std::string_view prefix, const LayoutJob& job, std::string& b) {
    return write_key(prefix, job.text, job.wrap, job.halign, job.sections, b);
}

bool write_simple_layout_key(std::string_view text, const TextFormat& format, float wrap_width, std::string& b,
                             std::string_view prefix) {
    // The section is built on the stack over the format's copy; the job it
    // stands for is LayoutJob::simple's.
    const LayoutSection section{0.0f, 0, text.size(), format};
    TextWrapping wrap;
    wrap.max_width = wrap_width;
    return write_key(prefix, text, wrap, HorizontalAlign::Min, std::span<const LayoutSection>(&section, 1), b);
}

std::size_t galley_cost(const Galley& g) {
    std::size_t c = 240;
    if (g.job) {
        c = sat_add(c, g.job->text.capacity());
        c = sat_add(c, sat_mul(88, g.job->sections.capacity()));
        for (const LayoutSection& s : g.job->sections)
            if (s.format.font_id.family.kind() == FontFamily::Kind::Name)
                c = sat_add(c, s.format.font_id.family.name().size() + 16);
    }
    if (g.identity) c = sat_add(c, g.identity->size() + 16);
    c = sat_add(c, sat_mul(88, g.glyphs.capacity()));
    c = sat_add(c, sat_mul(8, g.positions.capacity()));
    c = sat_add(c, sat_mul(64, g.rows.capacity()));
    for (const PlacedGlyph& pg : g.glyphs)
        if (pg.font_id.family.kind() == FontFamily::Kind::Name) c = sat_add(c, pg.font_id.family.name().size() + 16);
    return c;
}

// Sixteen bytes per multiplication, each pair of words folded with the key
// into a running value; two running values take alternate blocks, so their
// multiplications overlap instead of waiting on each other. The tail is read
// as two zero-padded words.
std::uint64_t KeyedHash::operator()(std::string_view s) const {
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t h = k0 ^ fold(n ^ k1, k0);
    std::uint64_t g = k1 ^ fold(n ^ k0, k1);
    for (; n >= 32; n -= 32, p += 32) {
        h = fold(word(p) ^ k1, word(p + 8) ^ h);
        g = fold(word(p + 16) ^ k0, word(p + 24) ^ g);
    }
    if (n >= 16) {
        h = fold(word(p) ^ k1, word(p + 8) ^ h);
        n -= 16;
        p += 16;
    }
    char tail[16] = {};
    if (n != 0) std::memcpy(tail, p, n);
    g = fold(word(tail) ^ k0, word(tail + 8) ^ g);
    return fold(h ^ k0, fold(g ^ k1, s.size() ^ k0));
}

KeyedHash KeyedHash::seeded() {
    std::random_device rd;
    return {(std::uint64_t{rd()} << 32) | rd(), (std::uint64_t{rd()} << 32) | rd() | 1};
}

LayoutCache::LayoutCache() : hash_(KeyedHash::seeded()) {}

std::size_t LayoutCache::slot_of(std::string_view key, std::uint64_t hash) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = static_cast<std::size_t>(hash) & mask;; s = (s + 1) & mask) {
        const std::uint32_t v = slots_[s];
        if (v == 0) return kNone;
        const Entry& e = entries_[v - 1];
        if (e.hash == hash && e.key == key) return s;
    }
}

// Empties a slot by shifting back the later members of its probe run that
// may move, then fills the freed entry with the last one.
void LayoutCache::remove_slot(std::size_t slot) {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t removed = slots_[slot] - 1;
    std::size_t hole = slot;
    for (std::size_t j = (slot + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
        const std::size_t h = static_cast<std::size_t>(entries_[slots_[j] - 1].hash) & mask;
        const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
        if (!stays) {
            slots_[hole] = slots_[j];
            hole = j;
        }
    }
    slots_[hole] = 0;
    total_ -= entries_[removed].cost;
    unlink(removed);
    const auto last = static_cast<std::uint32_t>(entries_.size() - 1);
    if (removed != last) {
        const std::size_t moved = slot_of(entries_[last].key, entries_[last].hash);
        entries_[removed] = std::move(entries_[last]);
        slots_[moved] = removed + 1;
        // Its neighbours in the order of use now find it at its new place.
        const Entry& e = entries_[removed];
        (e.newer == kNoEntry ? newest_ : entries_[e.newer].older) = removed;
        (e.older == kNoEntry ? oldest_ : entries_[e.older].newer) = removed;
    }
    entries_.pop_back();
}

void LayoutCache::unlink(std::uint32_t e) {
    Entry& entry = entries_[e];
    (entry.newer == kNoEntry ? newest_ : entries_[entry.newer].older) = entry.older;
    (entry.older == kNoEntry ? oldest_ : entries_[entry.older].newer) = entry.newer;
    entry.newer = entry.older = kNoEntry;
}

void LayoutCache::link_newest(std::uint32_t e) {
    Entry& entry = entries_[e];
    entry.newer = kNoEntry;
    entry.older = newest_;
    (newest_ == kNoEntry ? oldest_ : entries_[newest_].newer) = e;
    newest_ = e;
}

void LayoutCache::grow() {
    const std::size_t n = slots_.empty() ? 64 : slots_.size() * 2;
    slots_.assign(n, 0u);
    const std::size_t mask = n - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        std::size_t s = static_cast<std::size_t>(entries_[e].hash) & mask;
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = static_cast<std::uint32_t>(e + 1);
    }
}

std::shared_ptr<const Galley> LayoutCache::lookup(std::string_view key) {
    const std::size_t s = slot_of(key, hash_(key));
    if (s == kNone) return nullptr;
    const std::uint32_t e = slots_[s] - 1;
    if (e != newest_) {
        unlink(e);
        link_newest(e);
    }
    return entries_[e].galley;
}

std::size_t LayoutCache::available() const {
    const std::size_t table = sat_add(sat_mul(41, slots_.size() / 2), 104);
    return table >= kLayoutCacheBytes ? 0 : kLayoutCacheBytes - table;
}

void LayoutCache::insert(std::string_view key, std::shared_ptr<const Galley> galley) {
    const std::size_t cost = sat_add(key.size(), galley_cost(*galley));
    if (cost > available()) return;
    const std::uint64_t hash = hash_(key);
    while (true) {
        // The bounds count an equal key's old entry until the new one fits;
        // only then does it give way.
        if (entries_.size() < kLayoutCacheEntries && sat_add(total_, cost) <= available()) {
            if (const std::size_t s = slot_of(key, hash); s != kNone) remove_slot(s);
            if ((entries_.size() + 1) * 2 > slots_.size()) grow();
            const std::size_t mask = slots_.size() - 1;
            std::size_t s = static_cast<std::size_t>(hash) & mask;
            while (slots_[s] != 0) s = (s + 1) & mask;
            entries_.push_back(Entry{std::string(key), hash, std::move(galley), cost});
            slots_[s] = static_cast<std::uint32_t>(entries_.size());
            link_newest(static_cast<std::uint32_t>(entries_.size() - 1));
            total_ += cost;
            return;
        }
        if (entries_.empty()) return;
        remove_slot(slot_of(entries_[oldest_].key, entries_[oldest_].hash));
    }
}

LayoutCache& thread_layout_cache() {
    thread_local LayoutCache cache;
    return cache;
}

}  // namespace kx::ui
