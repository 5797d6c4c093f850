// The menu bundle's import from the original frontend executable: every
// resource the frontend needs, taken from the English (United Kingdom)
// resources, checked against the form the frontend can show, and written in
// the bundle's order. The first failed check ends the import.
#include <algorithm>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/frontend_menu/cd_titles.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/formats/schemes.hpp"

namespace kx::client::frontend_menu {
namespace {

using pe::Found;
using pe::PeImage;
using Bundle = std::vector<std::uint8_t>;

using kx::fail;

// The 6 is the record header, a 16-bit tag and a 32-bit length. The limit is the one from_bundle
// applies, so a bundle kept within it is not refused there for its size.
bool fits(const Bundle& bundle, std::size_t body) { return bundle.size() + 6 + body <= kBundleBound; }

// Appends a record when it fits the bundle's bound, else the step's text.
[[nodiscard]] std::expected<void, std::string> append_bounded(Bundle& bundle, std::uint16_t tag, Bytes body,
                                                              std::string_view bound) {
    if (!fits(bundle, body.size())) return fail(bound);
    append_record(bundle, tag, body);
    return {};
}

// Tells two kinds of absence apart. An executable with no bitmap type at all is an error, while a
// missing id comes back as an empty result, which the caller turns into a skipped section or an
// error of its own.
[[nodiscard]] Found bitmap(const PeImage& image, std::uint16_t id, std::uint16_t language = pe::kEnglishUk) {
    auto type = pe::find_resource_entry(image.resources, 0, pe::kTypeBitmap, pe::Child::Directory);
    if (!type) return std::unexpected(std::move(type.error()));
    if (!*type) return std::unexpected(fmt::format("Missing original frontend resource {}.", pe::kTypeBitmap));
    return pe::read_numbered_resource(image, **type, id, language, pe::kBitmapPrecedes);
}

[[nodiscard]] Found named(const PeImage& image, std::string_view type, std::uint16_t id) {
    const std::vector<std::uint8_t> name = pe::type_name_bytes(type);
    return pe::read_named_type_resource(image, name, id);
}

// These images are required, so the first missing id ends the import. The resources are written
// unchanged, and read_from decodes them with menu_bitmap.
[[nodiscard]] std::expected<void, std::string> write_menu_images(const PeImage& image, Bundle& bundle) {
    for (const MenuImageSpec& spec : kMenuImages) {
        KX_FRONTEND_TAKE(found, bitmap(image, spec.id));
        if (!*found) return std::unexpected(fmt::format("Missing original frontend resource {}.", spec.id));
        KX_TRY(append_bounded(bundle, spec.id, **found, "Original menu artwork exceeds its import bound."));
    }
    return {};
}

// The tag 0x0085 is the resource id 133 in hexadecimal. The parse serves as a check: the resource
// is written byte for byte, and read_sections parses it again.
[[nodiscard]] std::expected<void, std::string> write_default_scheme(const PeImage& image, Bundle& bundle) {
    KX_FRONTEND_TAKE(found, named(image, "DAT", 133));
    if (!*found) return {};
    if (auto parsed = formats::WeaponScheme::parse(**found); !parsed)
        return std::unexpected(scheme_error_text(parsed.error()));
    return append_bounded(bundle, 0x0085, **found, "Original frontend data exceeds its import bound.");
}

[[nodiscard]] std::expected<void, std::string> write_samples(const PeImage& image, Bundle& bundle) {
    std::array<std::optional<Bytes>, 4> found;
    for (std::size_t k = 0; k < kSampleIds.size(); ++k) {
        KX_FRONTEND_TAKE(one, named(image, "WAVE", kSampleIds[k]));
        found[k] = *one;
    }
    // No sample at all leaves the section out, but a partial set is an error, as read_samples
    // would refuse it. The lookups come first because this choice needs the whole set: with just
    // the third sample found, the loop below fails at k = 0.
    if (std::ranges::none_of(found, [](const auto& f) { return f.has_value(); })) return {};
    for (std::size_t k = 0; k < kSampleIds.size(); ++k) {
        if (!found[k]) return fail("Original frontend sample cycle is incomplete.");
        if (!sample_envelope_ok(*found[k])) return fail(kSampleEnvelopeText);
        KX_TRY(append_bounded(bundle, static_cast<std::uint16_t>(kSampleIds[k] | 0x8000), *found[k],
                              "Original frontend resources exceed the bounded data import."));
    }
    return {};
}

[[nodiscard]] std::expected<void, std::string> write_credits(const PeImage& image, Bundle& bundle) {
    KX_FRONTEND_TAKE(found, bitmap(image, 249));
    if (!*found) return {};
    // The size must match the one read_sections gives for this tag. The decoded image is dropped
    // and the resource itself is written, as the other artwork checks do.
    KX_TRY(menu_bitmap(249, 630, 360, **found));
    return append_bounded(bundle, 0x7FFC, **found, "Original Credits resources exceed the bounded frontend import.");
}

struct IconGroupSpec {
    std::uint16_t id;
    std::uint16_t width;
    std::uint16_t height;
};
// The same ids, sizes and order as kFaces in read_editor_icons; the two lists must change
// together.
constexpr std::array<IconGroupSpec, 3> kIconGroups{{{143, 16, 16}, {145, 32, 16}, {147, 16, 16}}};

// The selected face of one icon group: its icon's bytes.
[[nodiscard]] std::expected<Bytes, std::string> selected_icon_face(const PeImage& image, const IconGroupSpec& spec,
                                                                   Bytes group) {
    if (group.size() < 6) return fail(kTruncatedText);
    const std::uint16_t count = *read_u16(group, 4);
    // An icon directory starts with a zero, the type 1 and a count, followed by 14 bytes for each
    // entry, so two faces make 6 + 28 = 34 bytes. The exact size match keeps the subspan calls in
    // the loop within the group.
    if (*read_u16(group, 0) != 0 || *read_u16(group, 2) != 1 || count < 1 || count > 2 ||
        group.size() != 6 + 14u * count)
        return fail("Frontend icon group is malformed or exceeds two faces.");
    std::optional<Bytes> selected;
    std::vector<std::uint16_t> seen;
    for (std::size_t k = 0; k < count; ++k) {
        const Bytes entry = group.subspan(6 + 14 * k, 14);
        const std::uint16_t icon_id = *read_u16(entry, 12);
        if (entry[3] != 0 || std::ranges::find(seen, icon_id) != seen.end())
            return fail("Frontend icon group repeats a leaf or reserved entry.");
        seen.push_back(icon_id);
        auto icon = pe::read_typed_resource(image, pe::kTypeIcon, icon_id, pe::kEnglishUk, pe::kIconPrecedes);
        if (!icon) return std::unexpected(std::move(icon.error()));
        if (!*icon) return fail("Frontend icon group has a missing leaf.");
        KX_FRONTEND_TAKE(header, icon_header(**icon));
        const std::uint16_t bits = *read_u16(entry, 6);
        // The entry repeats facts held by the icon itself, and all must agree: width, height,
        // depth and byte size. The colour count must follow from the depth (4 bits give 16, 1 bit
        // gives 2) and there must be one plane. A face that is not selected has to pass this too.
        if (entry[0] != header->width || entry[1] != header->height || bits != header->bits ||
            entry[2] != (1u << bits) || *read_u16(entry, 4) != 1 || *read_u32(entry, 8) != (*icon)->size())
            return fail("Frontend icon group and leaf disagree.");
        // Selects by size and 4-bit depth, so a face of another depth may stand beside the wanted
        // one. Two matches are an error, because nothing here would decide between them.
        if (header->width == spec.width && header->height == spec.height && header->bits == 4) {
            if (selected) return fail("Frontend icon group has ambiguous colour faces.");
            selected = **icon;
        }
    }
    if (!selected)
        return std::unexpected(fmt::format("Frontend icon{} has no supported selected colour face.", spec.id));
    KX_TRY(icon_face(spec.id, spec.width, spec.height, *selected));
    return *selected;
}

// The three icon groups and the strip count as one set of four: none present skips the section,
// one to three is an error. The members are gathered in a body of their own, so that the total of
// 2'424 bytes can be checked before the bundle is touched.
[[nodiscard]] std::expected<void, std::string> write_editor_icons(const PeImage& image, Bundle& bundle) {
    std::array<std::optional<Bytes>, 3> groups;
    for (std::size_t k = 0; k < kIconGroups.size(); ++k) {
        KX_FRONTEND_TAKE(found, pe::read_typed_resource(image, pe::kTypeIconGroup, kIconGroups[k].id, pe::kEnglishUk,
                                                        pe::kIconPrecedes));
        groups[k] = *found;
    }
    KX_FRONTEND_TAKE(strip, bitmap(image, 244));
    const std::size_t present =
        static_cast<std::size_t>(std::ranges::count_if(groups, [](const auto& g) { return g.has_value(); })) +
        (*strip ? 1 : 0);
    if (present == 0) return {};
    if (present != 4) return fail("Frontend editor icons require the complete selected group and setup strip.");
    Bundle body;
    for (std::size_t k = 0; k < kIconGroups.size(); ++k) {
        KX_FRONTEND_TAKE(face, selected_icon_face(image, kIconGroups[k], *groups[k]));
        append_record(body, kIconGroups[k].id, *face);
    }
    KX_TRY(setup_strip(**strip));
    append_record(body, 244, **strip);
    if (body.size() != 2'424 || !fits(bundle, body.size()))
        return fail("Frontend editor icons exceed their exact wire budget.");
    append_record(bundle, 0x7FF6, body);
    return {};
}

// The group record writer: every member, or the group's bound text.
[[nodiscard]] std::expected<void, std::string> write_group(
    Bundle& bundle, std::uint16_t tag, std::string_view name, std::optional<std::size_t> bound,
    const std::vector<std::pair<std::uint16_t, Bytes>>& members) {
    // The length is written before the members, so it is summed first, with 6 header bytes for
    // each: members of 100 and 200 bytes make 312. A given bound includes the group's own header,
    // hence the 6 + body below.
    std::size_t body = 0;
    for (const auto& [id, bytes] : members) body += 6 + bytes.size();
    if ((bound && 6 + body > *bound) || !fits(bundle, body))
        return std::unexpected(fmt::format("{} artwork exceeds the bounded frontend import.", name));
    append_u16(bundle, tag);
    append_u32(bundle, static_cast<std::uint32_t>(body));
    for (const auto& [id, bytes] : members) append_record(bundle, id, bytes);
    return {};
}

[[nodiscard]] std::expected<void, std::string> write_results(const PeImage& image, Bundle& bundle) {
    constexpr std::array<MenuImageSpec, 5> kResults{
        {{250, 630, 360}, {262, 72, 91}, {264, 72, 91}, {265, 143, 101}, {266, 143, 101}}};
    std::array<std::optional<Bytes>, 5> found;
    for (std::size_t k = 0; k < kResults.size(); ++k) {
        KX_FRONTEND_TAKE(one, bitmap(image, kResults[k].id));
        found[k] = *one;
    }
    if (std::ranges::none_of(found, [](const auto& f) { return f.has_value(); })) return {};
    // Positions 0, 1 and 3 are 250, 262 and 265. The others, 264 and 266, may be missing and are
    // then left out of the group, as results_table allows. Finding 264 alone is an error, not an
    // absent section.
    if (!found[0] || !found[1] || !found[3])
        return fail("Results artwork requires the battle background and both normal award images.");
    std::vector<std::pair<std::uint16_t, Bytes>> members;
    for (std::size_t k = 0; k < kResults.size(); ++k) {
        if (!found[k]) continue;
        KX_TRY(results_bitmap(kResults[k].id, kResults[k].width, kResults[k].height, *found[k]));
        members.emplace_back(kResults[k].id, *found[k]);
    }
    return write_group(bundle, 0x7FF7, "Results", std::nullopt, members);
}

[[nodiscard]] std::expected<void, std::string> write_multiplayer(const PeImage& image, Bundle& bundle) {
    const std::vector<MultiplayerArtSpec> table = multiplayer_artwork_table();
    std::vector<std::optional<Bytes>> found;
    for (const MultiplayerArtSpec& spec : table) {
        // Bitmap 387 is the one entry looked up under US English; the rest of the table uses UK
        // English.
        KX_FRONTEND_TAKE(one, bitmap(image, spec.id, spec.id == 387 ? pe::kEnglishUs : pe::kEnglishUk));
        found.push_back(*one);
    }
    if (std::ranges::none_of(found, [](const auto& f) { return f.has_value(); })) return {};
    // One found bitmap makes the whole table required, since multiplayer_table marks no entry as
    // optional. Decoding waits until the set is complete, so a missing bitmap is reported before a
    // malformed one.
    for (std::size_t k = 0; k < table.size(); ++k)
        if (!found[k])
            return std::unexpected(
                fmt::format("Multiplayer artwork is incomplete: original bitmap {} is missing.", table[k].id));
    std::vector<std::pair<std::uint16_t, Bytes>> members;
    for (std::size_t k = 0; k < table.size(); ++k) {
        KX_TRY(multiplayer_bitmap(table[k].id, table[k].width, table[k].height, table[k].depth, *found[k]));
        members.emplace_back(table[k].id, *found[k]);
    }
    // This limit counts the group header: 1'183'854 - 6 = 1'183'848, the largest length
    // read_art_group accepts.
    return write_group(bundle, 0x7FF5, "Multiplayer", 1'183'854, members);
}

// The click does not depend on the multiplayer artwork: either may be present without the other,
// and read_sections takes them separately.
[[nodiscard]] std::expected<void, std::string> write_click(const PeImage& image, Bundle& bundle) {
    KX_FRONTEND_TAKE(found, named(image, "WAVE", kClickId));
    if (!*found) return {};
    if (!sample_envelope_ok(**found)) return fail(kSampleEnvelopeText);
    return append_bounded(bundle, kClickId | 0x8000, **found, "Multiplayer click exceeds the bounded frontend import.");
}

[[nodiscard]] std::expected<void, std::string> write_video_previews(const PeImage& image, Bundle& bundle) {
    std::array<std::optional<Bytes>, 6> found;
    for (std::size_t k = 0; k < kVideoPreviewIds.size(); ++k) {
        KX_FRONTEND_TAKE(one, bitmap(image, kVideoPreviewIds[k]));
        found[k] = *one;
    }
    const auto present = std::ranges::count_if(found, [](const auto& f) { return f.has_value(); });
    if (present == 0) return {};
    if (present != 6) return fail("Original video preview resources must contain all six bitmaps.");
    std::size_t body = 0;
    for (const auto& f : found) body += 6 + f->size();
    if (!fits(bundle, body)) return fail("Original video previews exceed the bounded frontend import.");
    // All six are decoded before the record's header is appended, so a bad preview cannot leave a
    // header behind with too few members after it.
    for (std::size_t k = 0; k < found.size(); ++k) KX_TRY(video_preview(kVideoPreviewIds[k], *found[k]));
    append_u16(bundle, 0x7FF9);
    append_u32(bundle, static_cast<std::uint32_t>(body));
    for (std::size_t k = 0; k < found.size(); ++k) append_record(bundle, kVideoPreviewIds[k], *found[k]);
    return {};
}

template <typename Profile>
[[nodiscard]] std::expected<void, std::string> write_background(const PeImage& image, Bundle& bundle, std::uint16_t id,
                                                                std::uint16_t tag, Profile profile,
                                                                std::string_view bound) {
    // The profile passed in is the one read_sections uses for the same tag, so a background
    // accepted here meets the same check on reading. id names the resource and tag the record: 231
    // goes to 0x7FF3, 290 to 0x7FF2.
    KX_FRONTEND_TAKE(found, pe::read_menu_bitmap(image, id));
    if (!*found) return {};
    KX_TRY(profile(**found));
    return append_bounded(bundle, tag, **found, bound);
}

// Bitmaps 238 and 239 share one record, both or neither. Two faces of 7'400 bytes with their
// 6-byte headers make a body of 2 * 7'406 = 14'812 bytes.
[[nodiscard]] std::expected<void, std::string> write_missions_faces(const PeImage& image, Bundle& bundle) {
    KX_FRONTEND_TAKE(first, pe::read_menu_bitmap(image, 238));
    KX_FRONTEND_TAKE(second, pe::read_menu_bitmap(image, 239));
    if (!*first && !*second) return {};
    Bundle body;
    for (const auto& [id, face] : {std::pair{std::uint16_t{238}, *first}, std::pair{std::uint16_t{239}, *second}}) {
        if (!face) return fail("Original Missions button face group is incomplete.");
        if (face->size() != 7'400) return fail("Original Missions button face has an unsupported indexed profile.");
        append_record(body, id, *face);
    }
    // The profile gets the joined body with both member headers, the same form in which
    // read_section hands it the record.
    KX_TRY(missions_button_faces_profile(body));
    return append_bounded(bundle, 0x7FF1, body, "Original Missions button faces exceed the bounded import.");
}

}  // namespace

// The steps follow the order in which read_from and read_sections take the records. A step moved
// elsewhere would write a record that the reader passes by and then refuses. Optional steps write
// nothing when their resources are absent, so a bundle with fewer sections is still a success.
std::expected<std::vector<std::uint8_t>, std::string> MenuAssets::bundle_from_pe(Bytes executable) {
    KX_FRONTEND_TAKE(image, PeImage::parse(executable));
    // Nearly all of the bundle is resources copied from the program: room
    // for the program's size is made once, rather than a megabyte copied
    // again at each doubling.
    Bundle bundle;
    // The smaller of the two sizes is enough, since from_bundle refuses a bundle longer than
    // kBundleBound.
    bundle.reserve(std::min(executable.size(), kBundleBound));
    bundle.assign(kBundleSignature.begin(), kBundleSignature.end());
    KX_TRY(write_menu_images(*image, bundle));
    KX_TRY(write_default_scheme(*image, bundle));
    KX_TRY(write_samples(*image, bundle));
    KX_TRY(write_text_blocks(*image, bundle));
    KX_TRY(write_readout_units(*image, bundle));
    KX_TRY(write_dialog_templates(*image, bundle));
    KX_TRY(write_credits(*image, bundle));
    KX_TRY(write_startup_labels(*image, bundle));
    KX_TRY(write_random_names(*image, bundle));
    KX_TRY(write_cd_titles(*image, bundle));
    KX_TRY(write_editor_icons(*image, bundle));
    KX_TRY(write_results(*image, bundle));
    KX_TRY(write_multiplayer(*image, bundle));
    KX_TRY(write_click(*image, bundle));
    KX_TRY(write_video_previews(*image, bundle));
    KX_TRY(write_background(*image, bundle, 231, 0x7FF3, statistics_background_profile,
                            "Original statistics background exceeds the bounded import."));
    KX_TRY(write_background(*image, bundle, 290, 0x7FF2, mission_failure_background_profile,
                            "Original mission failure background exceeds the bounded import."));
    KX_TRY(write_missions_faces(*image, bundle));
    return bundle;
}

}  // namespace kx::client::frontend_menu
