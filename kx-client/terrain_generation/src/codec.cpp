// LND and IMG writing, resource-name checks and the terrain identity.
#include "kx/client/terrain_generation/codec.hpp"

#include <kx/assets/path.hpp>
#include <kx/base/bytes.hpp>
#include <kx/base/expected.hpp>
#include <kx/formats/image.hpp>
#include <kx/formats/landscape.hpp>

namespace kx::client::terrain_generation {
namespace {

// Writes terrain as IMG and LND bytes and computes the digest that identifies a result. The IMG
// writer is the base: the mono encoder checks a mask and passes it on, and the landscape encoder
// joins one indexed image and three masks with header words and names. Both formats leave their
// length field zero, fill it in once the size is known, then parse their own bytes back before
// returning them. The identity hashes the request's fields together with the encoded bytes.
constexpr std::uint8_t kIdentityChooserKey[12] = {1, 0, 0, 0, 0, 160, 255, 255, 102, 60, 0, 255};
constexpr char kGeneratorTag[] = "kx-generated-terrain-v1";  // with its terminating zero: 24 bytes

// Dereferences the landscape at once, so the caller must have ruled out a null one, as
// encode_landscape does.
bool consistent(const terrain::Output& out) {
    const terrain::IndexedPlane& land = *out.landscape;
    if (land.width != 1920 || land.height != 696 || land.pixels.size() != 1'336'320) return false;
    if (out.palette.size() > 255) return false;
    const auto is = [](const terrain::MonoImage& m, std::uint16_t w, std::uint16_t h) {
        return m.width() == w && m.height() == h;
    };
    // Collision and material have one bit per pixel; the cell flags have one per 8 × 8 block,
    // since 1920 / 8 = 240 and 696 / 8 = 87.
    if (!is(out.collision, 1920, 696) || !is(out.material, 1920, 696) || !is(out.cell_flags, 240, 87)) return false;
    if (out.starting_positions.size() > 32) return false;
    for (const auto& p : out.starting_positions)
        if (p.x > 1919 || p.y > 695) return false;
    // A value equal to the palette size passes: with 3 colours, pixels 0 to 3 are accepted. The
    // limit of 255 colours keeps that highest value within a byte.
    for (std::uint8_t v : land.pixels)
        if (v > out.palette.size()) return false;
    return true;
}

// The length takes one byte, so a name over 255 bytes would have its size cut to the low eight
// bits. Names must pass validate_names first.
void put_name(std::vector<std::uint8_t>& out, const std::string& name) {
    base::put_u8(out, static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

}  // namespace

namespace codec {

[[nodiscard]] std::expected<void, std::string> validate_names(std::string_view theme, std::string_view water) {
    for (std::string_view name : {theme, water}) {
        if (auto parsed = assets::AssetPath::parse(name); !parsed) return fail(assets::to_string(parsed.error()));
        if (name.size() > kResourceNameMaxBytes) return fail("Terrain resource names exceed the LND metadata limit.");
    }
    return {};
}

[[nodiscard]] std::expected<void, std::string> validate_selection(const terrain::GenerationRequest& request) {
    return validate_names(request.theme, request.water);
}

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_mono_img(const terrain::MonoImage& image) {
    const std::size_t bytes = image.stride() * image.height();
    if (image.width() == 0 || image.height() == 0 || bytes > terrain::kMonoImageMaxBytes ||
        image.bits().size() != bytes)
        return fail("Terrain mono image has invalid dimensions or rows.");
    // Passing no palette leaves out the colour count as well as the colours, so the dimensions
    // directly follow the flags.
    return encode_img(image.width(), image.height(), kImageFlagsMono, std::nullopt, image.bits());
}

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_landscape(
    const terrain::Output& output, const terrain::GenerationRequest& request) {
    if (auto v = validate_selection(request); !v) return fail(v.error());
    if (!output.landscape) return fail("A mono preview cannot be adopted as a complete landscape.");
    if (!consistent(output)) return fail("Generated terrain has inconsistent dimensions, palette or placements.");

    std::vector<std::uint8_t> out;
    // A mask of 240 × 696 = 167,040 row bytes plus 15 bytes of IMG fields makes 167,055. The 4,096
    // is room for header words, palette, positions and names. This is only capacity; the vector
    // can still grow.
    out.reserve(1'336'320 + 3 * 167'055 + 4'096);
    for (char c : {'L', 'N', 'D'}) out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0x1A);
    base::put_u32le(out, 0);
    base::put_u32le(out, 1920);
    base::put_u32le(out, 696);
    base::put_u32le(out, static_cast<std::uint32_t>(output.cavern));
    base::put_u32le(out, static_cast<std::uint32_t>(output.starting_positions.size()));
    for (const auto& p : output.starting_positions) {
        base::put_u32le(out, p.x);
        base::put_u32le(out, p.y);
    }
    base::put_u32le(out, 0);
    auto land = encode_img(1920, 696, kImageFlagsIndexed, std::span<const terrain::Rgb>(output.palette),
                           output.landscape->pixels);
    if (!land) return fail(land.error());
    base::put_bytes(out, *land);
    // The masks carry no label, so their order alone tells them apart. Collision and material have
    // equal dimensions, so a swap would not show in the sizes.
    for (const terrain::MonoImage* mask : {&output.collision, &output.material, &output.cell_flags}) {
        auto record = encode_mono_img(*mask);
        if (!record) return fail(record.error());
        base::put_bytes(out, *record);
    }
    put_name(out, request.theme);
    put_name(out, request.water);
    if (out.size() > kLandscapeMaxBytes) return fail("Generated landscape exceeds the bounded resource limit.");
    // Offset 4 is the zero word written after the four signature bytes. The length covers the
    // whole record, signature included, so it must be stored after the last append.
    base::store_u32le(out.data() + 4, static_cast<std::uint32_t>(out.size()));
    if (auto parsed = formats::LandscapeRecord::parse(out); !parsed) return fail(parsed.error().to_string());
    return out;
}

// Serialises the request fields that enter the identity; changing their order or width changes the
// identity of equal requests. The request id is left out, so the same request under another id
// gives the same bytes.
std::vector<std::uint8_t> request_identity_bytes(const terrain::GenerationRequest& r) {
    std::vector<std::uint8_t> out;
    base::put_u32le(out, static_cast<std::uint32_t>(r.kind));
    base::put_u32le(out, static_cast<std::uint32_t>(r.mantissa_bits));
    base::put_u32le(out, r.shape_seed);
    base::put_u32le(out, r.object_seed);
    base::put_u32le(out, r.object_amount);
    base::put_u32le(out, r.short_roughness);
    base::put_u32le(out, r.long_roughness);
    base::put_u32le(out, static_cast<std::uint32_t>(r.drawing_cavern));
    for (const std::string* name : {&r.theme, &r.water}) {
        // The length prefix keeps name pairs distinct: without it, "ab" with "c" and "a" with "bc"
        // would give the same bytes.
        base::put_u32le(out, static_cast<std::uint32_t>(name->size()));
        out.insert(out.end(), name->begin(), name->end());
    }
    // This byte separates a request without a drawing from one with it. A drawing adds its size
    // and a digest of its rows, so the block stays short.
    base::put_u8(out, r.drawing ? 1 : 0);
    if (r.drawing) {
        base::put_u16le(out, r.drawing->width());
        base::put_u16le(out, r.drawing->height());
        base::put_bytes(out, base::Sha256::digest(r.drawing->bits()));
    }
    return out;
}

}  // namespace codec

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_img(
    std::uint16_t width, std::uint16_t height, std::uint16_t flags,
    std::optional<std::span<const terrain::Rgb>> palette, std::span<const std::uint8_t> pixels) {
    std::vector<std::uint8_t> out;
    const std::uint64_t total = 13 + (palette ? 2 + 3 * std::uint64_t{palette->size()} : 0) + pixels.size();
    if (total >= (std::uint64_t{1} << 32)) return fail("Terrain image is too large.");
    out.reserve(static_cast<std::size_t>(total));
    for (char c : {'I', 'M', 'G'}) out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0x1A);
    base::put_u32le(out, 0);
    base::put_u8(out, 0);
    base::put_u16le(out, flags);
    if (palette) {
        // The count has 16 bits, so a larger palette would not fit; encode_landscape allows at
        // most 255 colours.
        base::put_u16le(out, static_cast<std::uint16_t>(palette->size()));
        for (const terrain::Rgb& c : *palette) out.insert(out.end(), {c.red, c.green, c.blue});
    }
    base::put_u16le(out, width);
    base::put_u16le(out, height);
    base::put_bytes(out, pixels);
    base::store_u32le(out.data() + 4, static_cast<std::uint32_t>(out.size()));
    if (auto parsed = formats::ImageRecord::parse(out); !parsed) return fail(parsed.error().to_string());
    return out;
}

base::Sha256Digest terrain_identity(std::int32_t kind, const base::Sha256Digest& theme_digest,
                                    const terrain::GenerationRequest& request, std::span<const std::uint8_t> encoded) {
    base::Sha256 hash;
    hash.update(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(kGeneratorTag), sizeof kGeneratorTag));
    std::vector<std::uint8_t> words;
    base::put_u32le(words, 1);
    base::put_u32le(words, 1);
    // Thumbnails append the 12-byte key to the two words, giving 20 bytes instead of 8, so the
    // chooser colours count towards their identity alone.
    if (kind == terrain::kKindThumbnail)
        words.insert(words.end(), std::begin(kIdentityChooserKey), std::end(kIdentityChooserKey));
    hash.update(words);
    hash.update(theme_digest);
    hash.update(codec::request_identity_bytes(request));
    // The encoded bytes go last and need no length prefix, because everything before them has a
    // fixed size or states its own.
    hash.update(encoded);
    return hash.finish();
}

}  // namespace kx::client::terrain_generation
