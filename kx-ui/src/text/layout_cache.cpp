// The layout identity is written field by field in a fixed little-endian
// form, so two jobs share a key exactly when every field that affects layout
// is equal. Eviction scans for the smallest stamp; it runs only when a new
// entry does not fit.
#include "kx/ui/text/layout_cache.hpp"

#include <bit>
#include <cstring>
#include <limits>
#include <random>

namespace kx::ui {
namespace {

std::size_t sat_add(std::size_t a, std::size_t b) {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}
std::size_t sat_mul(std::size_t a, std::size_t b) {
    return b != 0 && a > std::numeric_limits<std::size_t>::max() / b ? std::numeric_limits<std::size_t>::max() : a * b;
}

void put_u8(std::string& b, std::uint8_t v) { b.push_back(static_cast<char>(v)); }
void put_u32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}
void put_u64(std::string& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}
void put_f32(std::string& b, float v) { put_u32(b, std::bit_cast<std::uint32_t>(v)); }
void put_color(std::string& b, Color32 c) { put_u8(b, c.r), put_u8(b, c.g), put_u8(b, c.b), put_u8(b, c.a); }

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

}  // namespace

bool write_layout_key(std::string_view prefix, const LayoutJob& job, std::string& b) {
    b.clear();
    if (job.text.size() > kMaxKeyedTextBytes || job.sections.size() > kMaxKeyedSections) return false;
    std::size_t estimate = sat_add(job.text.size(), sat_mul(96, job.sections.size()));
    for (const LayoutSection& s : job.sections) estimate = sat_add(estimate, s.format.font_id.family.name().size());
    if (sat_add(estimate, 64) > kMaxLayoutIdentityBytes) return false;

    b.append(prefix);
    put_u64(b, job.text.size());
    b.append(job.text);
    put_f32(b, job.wrap.max_width);
    put_u64(b, job.wrap.max_rows);
    put_u8(b, job.wrap.break_anywhere ? 1 : 0);
    put_u8(b, static_cast<std::uint8_t>(job.halign));
    put_u64(b, job.sections.size());
    for (const LayoutSection& s : job.sections) {
        put_f32(b, s.leading_space);
        put_u64(b, s.byte_start);
        put_u64(b, s.byte_end);
        put_f32(b, s.format.font_id.size);
        const FontFamily& fam = s.format.font_id.family;
        put_u8(b, static_cast<std::uint8_t>(fam.kind()));
        if (fam.kind() == FontFamily::Kind::Name) {
            put_u64(b, fam.name().size());
            b.append(fam.name());
        }
        put_color(b, s.format.color);
        put_u8(b, s.format.italics ? 1 : 0);
        put_f32(b, s.format.underline.width);
        put_color(b, s.format.underline.color);
        put_f32(b, s.format.strikethrough.width);
        put_color(b, s.format.strikethrough.color);
        put_color(b, s.format.background);
    }
    return true;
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

std::size_t LayoutCache::KeyedHash::operator()(std::string_view s) const {
    std::uint64_t h = k0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = mix(h ^ w) + k1;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, s.data() + i, s.size() - i);
    return static_cast<std::size_t>(mix(h ^ tail ^ (s.size() * k1)));
}

LayoutCache::LayoutCache()
    : table_(0, [] {
          std::random_device rd;
          return KeyedHash{(std::uint64_t{rd()} << 32) | rd(), (std::uint64_t{rd()} << 32) | rd() | 1};
      }()) {}

std::shared_ptr<const Galley> LayoutCache::lookup(std::string_view key) {
    auto it = table_.find(key);
    if (it == table_.end()) return nullptr;
    it->second.stamp = ++uses_;
    return it->second.galley;
}

std::size_t LayoutCache::available() const {
    const std::size_t table = sat_add(sat_mul(41, table_.bucket_count()), 104);
    return table >= kLayoutCacheBytes ? 0 : kLayoutCacheBytes - table;
}

void LayoutCache::insert(std::string_view key, std::shared_ptr<const Galley> galley) {
    const std::size_t cost = sat_add(key.size(), galley_cost(*galley));
    if (cost > available()) return;
    while (true) {
        // The bounds count an equal key's old entry until the new one fits;
        // only then does it give way.
        if (table_.size() < kLayoutCacheEntries && sat_add(total_, cost) <= available()) {
            if (auto it = table_.find(key); it != table_.end()) {
                total_ -= it->second.cost;
                table_.erase(it);
            }
            table_.emplace(std::string(key), Entry{std::move(galley), cost, ++uses_});
            total_ += cost;
            return;
        }
        if (table_.empty()) return;
        auto oldest = table_.begin();
        for (auto it = table_.begin(); it != table_.end(); ++it)
            if (it->second.stamp < oldest->second.stamp) oldest = it;
        total_ -= oldest->second.cost;
        table_.erase(oldest);
    }
}

LayoutCache& thread_layout_cache() {
    thread_local LayoutCache cache;
    return cache;
}

}  // namespace kx::ui
