// The terrain family file: magic, version, five card records and the SHA-256
// of everything before it. Every field is checked against the bytes left
// before the checksum before it is read.
#include "kx/client/terrain_editor/family.hpp"

#include <cstring>

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/sha256.hpp"
#include "kx/base/utf8.hpp"

#include "record_reader.hpp"

namespace kx::client::terrain_editor {

namespace {

// Packs a TerrainFamily, its cards and their pictures, into one checksummed buffer and restores
// it. Both directions walk the cards in index order and treat the fields in the same sequence,
// with a picture slot paired to each card by index. No card count is stored, so the size of the
// cards array is part of the format. Settings are validated on the way out and again on the way
// in, and the first failure abandons the whole family.
constexpr std::size_t kChecksumBytes = 32;
constexpr std::size_t kMaxBody = kTerrainFamilyMaxBytes - kChecksumBytes;  // 2,097,120
constexpr std::uint16_t kFullWidth = 1920;
constexpr std::uint16_t kFullHeight = 696;
constexpr std::uint16_t kThumbWidth = 160;
constexpr std::uint16_t kThumbHeight = 58;

constexpr std::string_view kInconsistent = "The retained terrain card is inconsistent.";
constexpr std::string_view kDimensions = "The retained terrain picture has unsupported dimensions.";
constexpr std::string_view kTruncatedPicture = "The retained terrain picture is truncated.";
constexpr std::string_view kTruncatedField = "The terrain family contains a truncated field.";


bool full_size(std::uint16_t w, std::uint16_t h) { return w == kFullWidth && h == kFullHeight; }
// Pictures may be full size or thumbnails, while drawings must pass full_size. The picture
// argument of put_image and read_image selects between the two rules.
bool allowed_picture(std::uint16_t w, std::uint16_t h) {
    return full_size(w, h) || (w == kThumbWidth && h == kThumbHeight);
}
// One bit per pixel, with each row rounded up to whole bytes. A full image is 240 bytes by 696
// rows, 167,040 in all; a thumbnail is 20 by 58, or 1,160. The operands are widened first so that
// the product isn't computed in a narrower type.
std::size_t image_bytes(std::uint16_t w, std::uint16_t h) { return std::size_t{h} * ((std::size_t{w} + 7) / 8); }

// The length takes one byte, so the text must not exceed 255 bytes.
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
    base::put_u8(out, static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Writes tag 0 for no image, or tag 1 with width, height and bits. All checks come before the
// first byte is appended, so a refused image leaves the output as it was.
std::expected<void, std::string> put_image(std::vector<std::uint8_t>& out, const std::optional<FamilyImage>& image,
                                           bool picture) {
    if (!image) {
        base::put_u8(out, 0);
        return {};
    }
    if (picture ? !allowed_picture(image->width, image->height) : !full_size(image->width, image->height))
        return kx::fail(kDimensions);
    // The reader works out the bit count from the dimensions, as no length is stored. Bits of
    // another size would shift every field after them.
    if (image->bits.size() != image_bytes(image->width, image->height)) return kx::fail(kTruncatedPicture);
    base::put_u8(out, 1);
    base::put_u16le(out, image->width);
    base::put_u16le(out, image->height);
    out.insert(out.end(), image->bits.begin(), image->bits.end());
    return {};
}

using Reader = detail::RecordReader;

// Mirrors put_image. An absent image is a success with an empty optional, not an error.
std::expected<std::optional<FamilyImage>, std::string> read_image(Reader& in, bool picture) {
    std::uint8_t tag = 0;
    if (!in.u8(tag)) return kx::fail(kTruncatedField);
    if (tag == 0) return std::optional<FamilyImage>{};
    if (tag != 1) return kx::fail("Invalid terrain picture tag.");
    FamilyImage image;
    if (!in.u16(image.width) || !in.u16(image.height)) return kx::fail(kTruncatedField);
    // Dimensions are settled before the byte count is derived from them, so take is asked for
    // 167,040 or 1,160 bytes and nothing else.
    if (picture ? !allowed_picture(image.width, image.height) : !full_size(image.width, image.height))
        return kx::fail(kDimensions);
    std::span<const std::uint8_t> bits;
    if (!in.take(image_bytes(image.width, image.height), bits)) return kx::fail(kTruncatedField);
    // The span points into the caller's buffer, so the bits are copied for the image to outlive
    // it.
    image.bits.assign(bits.begin(), bits.end());
    return image;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> terrain_family_encode(const TerrainFamily& family) {
    std::vector<std::uint8_t> out(kTerrainFamilyMagic.begin(), kTerrainFamilyMagic.end());
    base::put_u32le(out, kTerrainFamilyVersion);
    for (std::size_t i = 0; i < family.cards.size(); ++i) {
        const FamilyCard& card = family.cards[i];
        const TerrainSettings& s = card.settings;
        if (auto valid = s.validate(); !valid) return std::unexpected(std::move(valid.error()));
        // Drawing mode has no field of its own in the file: the reader infers it from whether a
        // drawing is present. A card where the two differ would come back changed, so it is
        // refused.
        if (static_cast<std::uint8_t>(card.preference) > 2 || card.label.size() > kFamilyLabelMaxBytes ||
            card.drawing.has_value() != s.drawing_mode)
            return kx::fail(kInconsistent);
        base::put_u32le(out, s.shape);
        base::put_u32le(out, s.object_code);
        base::put_u32le(out, s.border);
        base::put_u8(out, s.cavern ? 1 : 0);
        base::put_u8(out, s.object_amount);
        base::put_u8(out, s.roughness_first);
        base::put_u8(out, s.roughness_second);
        base::put_u8(out, static_cast<std::uint8_t>(card.preference));
        put_text(out, s.theme);
        put_text(out, s.water);
        put_text(out, card.label);
        if (auto drawing = put_image(out, card.drawing, false); !drawing) return std::unexpected(drawing.error());
        if (auto picture = put_image(out, family.pictures[i], true); !picture) return std::unexpected(picture.error());
    }
    // Tested once the body is complete. Five cards with a full-size drawing and picture each hold
    // 1,670,400 bytes of bits, which is below the limit.
    if (out.size() > kMaxBody) return kx::fail("The terrain family exceeds 2 MiB.");
    const base::Sha256Digest sum = base::Sha256::digest(out);
    out.insert(out.end(), sum.begin(), sum.end());
    return out;
}

// Checks run from the outside in: total size, checksum, magic and version, then the cards. The
// size comes first because the body length is found by subtracting the checksum's 32 bytes.
std::expected<TerrainFamily, std::string> decode_terrain_family(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kTerrainFamilyMinBytes || bytes.size() > kTerrainFamilyMaxBytes)
        return kx::fail("The terrain family is truncated or oversized.");
    const auto body = bytes.first(bytes.size() - kChecksumBytes);
    const base::Sha256Digest sum = base::Sha256::digest(body);
    if (std::memcmp(sum.data(), bytes.data() + body.size(), kChecksumBytes) != 0)
        return kx::fail("The terrain family checksum is invalid.");
    if (std::memcmp(body.data(), kTerrainFamilyMagic.data(), kTerrainFamilyMagic.size()) != 0 ||
        base::load_u32le(body.data() + 8) != kTerrainFamilyVersion)
        return kx::fail("The terrain family version is unsupported; saved data was retained.");

    TerrainFamily family;
    // Starts after the 8 bytes of magic and 4 of version, which were compared in place above.
    Reader in(body, 12);
    for (std::size_t i = 0; i < family.cards.size(); ++i) {
        FamilyCard& card = family.cards[i];
        TerrainSettings& s = card.settings;
        std::uint8_t cavern = 0;
        std::uint8_t preference = 0;
        if (!in.u32(s.shape) || !in.u32(s.object_code) || !in.u32(s.border) || !in.u8(cavern) ||
            !in.u8(s.object_amount) || !in.u8(s.roughness_first) || !in.u8(s.roughness_second) || !in.u8(preference))
            return kx::fail(kTruncatedField);
        // A byte that is neither 0 nor 1 is refused instead of being read as true, so each flag
        // has just one stored form.
        if (cavern > 1) return kx::fail("Invalid terrain family kind.");
        if (preference > 2) return kx::fail("Invalid terrain family preference.");
        s.cavern = cavern == 1;
        card.preference = static_cast<GenerationPreference>(preference);
        if (!in.text(s.theme)) return kx::fail(kTruncatedField);
        if (!base::utf8_valid(s.theme)) return kx::fail("Invalid terrain theme text.");
        if (!in.text(s.water)) return kx::fail(kTruncatedField);
        if (!base::utf8_valid(s.water)) return kx::fail("Invalid terrain water text.");
        // The label is read by hand rather than with in.text, so that its tighter limit is tested,
        // with its own message, before any label bytes are taken.
        std::uint8_t label_length = 0;
        if (!in.u8(label_length)) return kx::fail(kTruncatedField);
        if (label_length > kFamilyLabelMaxBytes) return kx::fail("Invalid terrain family label length.");
        std::span<const std::uint8_t> label;
        if (!in.take(label_length, label)) return kx::fail(kTruncatedField);
        card.label.assign(reinterpret_cast<const char*>(label.data()), label.size());
        auto drawing = read_image(in, false);
        if (!drawing) return std::unexpected(std::move(drawing.error()));
        card.drawing = std::move(*drawing);
        auto picture = read_image(in, true);
        if (!picture) return std::unexpected(std::move(picture.error()));
        family.pictures[i] = std::move(*picture);
        // Must come before validate, which would otherwise see drawing_mode at its default instead
        // of the value this card implies. That is why validation waits until both images are read.
        s.drawing_mode = card.drawing.has_value();
        if (auto valid = s.validate(); !valid) return std::unexpected(std::move(valid.error()));
    }
    // With a fixed number of cards, bytes left over mean the layout was not the expected one.
    if (!in.at_end()) return kx::fail("The terrain family contains trailing bytes.");
    return family;
}

}  // namespace kx::client::terrain_editor
