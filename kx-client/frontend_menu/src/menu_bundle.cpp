// The menu bundle reader: one pass over the records in their fixed order,
// every image decoded and every text and template parsed again.
#include "kx/client/frontend_menu/menu_bundle.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/frontend_menu/cd_titles.hpp"
#include "kx/formats/schemes.hpp"

namespace kx::client::frontend_menu {
namespace {

// Tags share one 16-bit space with the image ids and with the samples, whose tag is their id with
// bit 0x8000 set. menu_import.cpp writes these same values as plain numbers, so a tag changed here
// must change there too, or the reader no longer finds the record.
constexpr std::uint16_t kWeaponSchemeTag = 0x0085;
constexpr std::uint16_t kCreditsTag = 0x7FFC;
constexpr std::uint16_t kEditorIconsTag = 0x7FF6;
constexpr std::uint16_t kResultsTag = 0x7FF7;
constexpr std::uint16_t kMultiplayerTag = 0x7FF5;
constexpr std::uint16_t kVideoPreviewsTag = 0x7FF9;
constexpr std::uint16_t kStatisticsTag = 0x7FF3;
constexpr std::uint16_t kMissionFailureTag = 0x7FF2;
constexpr std::uint16_t kMissionsFacesTag = 0x7FF1;
// The group's body without its own 6-byte header. Four members take 4 * 6 = 24 bytes of headers,
// which leaves 2'400 bytes for the three faces and the strip.
constexpr std::uint32_t kEditorIconsBytes = 2'424;
// Compared with the length field alone. The import's limit of 1'183'854 also counts the group's
// 6-byte header, so both allow the same largest body.
constexpr std::uint32_t kMultiplayerBodyBound = 1'183'848;

// A record at the reading position.
struct Record {
    std::uint16_t tag = 0;
    Bytes body;
};

// A cursor over the whole bundle. Each record is a 16-bit tag, a 32-bit length and that many
// bytes, so a 10-byte body moves p by 16. take moves p after its three reads have succeeded, and
// the last record ends exactly at data.size(), which is why at_end can test for equality.
struct Reader {
    Bytes data;
    std::size_t p = 0;

    bool at_end() const { return p == data.size(); }
    // The tag at p, or none at the end; one byte left is truncation.
    [[nodiscard]] std::expected<std::optional<std::uint16_t>, std::string> peek() const {
        if (at_end()) return std::optional<std::uint16_t>();
        KX_FRONTEND_TAKE(tag, read_u16(data, p));
        return std::optional<std::uint16_t>(*tag);
    }
    [[nodiscard]] std::expected<Record, std::string> take() {
        KX_FRONTEND_TAKE(tag, read_u16(data, p));
        KX_FRONTEND_TAKE(length, read_u32(data, p + 2));
        KX_FRONTEND_TAKE(body, take_bytes(data, p + 6, *length));
        p += 6 + body->size();
        return Record{*tag, *body};
    }
    // The record when the next one carries `tag`; none otherwise, p unmoved.
    [[nodiscard]] std::expected<std::optional<Record>, std::string> take_if(std::uint16_t tag) {
        KX_FRONTEND_TAKE(next, peek());
        if (!*next || **next != tag) return std::optional<Record>();
        KX_FRONTEND_TAKE(record, take());
        return std::optional<Record>(*record);
    }
};

// The members of a group body, each an id, a length and the bytes.
struct Members {
    Bytes body;
    std::size_t p = 0;
    bool done() const { return p == body.size(); }
    [[nodiscard]] std::expected<std::uint16_t, std::string> next_id() const { return read_u16(body, p); }
    // Takes the member at p without looking at its id, so callers compare next_id first. The
    // length is checked against the group's body, not the whole bundle, so a member cannot run
    // into the next record.
    [[nodiscard]] std::expected<Bytes, std::string> take() {
        KX_FRONTEND_TAKE(length, read_u32(body, p + 2));
        KX_FRONTEND_TAKE(bytes, take_bytes(body, p + 6, *length));
        p += 6 + bytes->size();
        return *bytes;
    }
};

// A single section: decoded into its field when it is the next record, the
// field left absent (and the position unmoved) when it is not.
template <typename Decode>
[[nodiscard]] std::expected<void, std::string> read_section(Reader& in, std::uint16_t tag, Decode decode) {
    KX_FRONTEND_TAKE(record, in.take_if(tag));
    if (*record) return decode((*record)->body);
    return {};
}

// The decoder that stores a profile's image in its field.
template <typename Field, typename Profile>
auto into(Field& field, Profile profile) {
    // The field is captured by reference, so the decoder must run while the field still exists;
    // read_section calls it at once. The field is assigned after the profile succeeds, and a
    // failed decode leaves it as it was.
    return [&field, profile](Bytes body) -> std::expected<void, std::string> {
        KX_FRONTEND_TAKE(value, profile(body));
        field = std::move(*value);
        return {};
    };
}

SharedBytes share(Bytes body) { return std::make_shared<const std::vector<std::uint8_t>>(body.begin(), body.end()); }

// The cycle is all or nothing, decided by its first id. When the next tag is another one, nothing
// is read; otherwise each id of kSampleIds must follow in order.
[[nodiscard]] std::expected<void, std::string> read_samples(Reader& in, MenuAssets& out) {
    KX_FRONTEND_TAKE(next, in.peek());
    if (!*next || **next != (kSampleIds[0] | 0x8000)) return {};
    for (std::uint16_t id : kSampleIds) {
        KX_FRONTEND_TAKE(tag, in.peek());
        if (!*tag || **tag != (id | 0x8000)) return fail("Original frontend samples are incomplete or unordered.");
        KX_FRONTEND_TAKE(record, in.take());
        if (!sample_envelope_ok(record->body)) return fail(kSampleEnvelopeText);
        out.samples[id] = share(record->body);
    }
    return {};
}

// Optional as a group, but exact once its tag is seen: faces 143, 145 and 147, then strip 244,
// with nothing after them. The result keeps that order, so the strip is the last of four images.
[[nodiscard]] std::expected<std::optional<std::vector<MenuImage>>, std::string> read_editor_icons(Reader& in) {
    using Result = std::optional<std::vector<MenuImage>>;
    KX_FRONTEND_TAKE(next, in.peek());
    if (!*next || **next != kEditorIconsTag) return Result();
    KX_FRONTEND_TAKE(length, read_u32(in.data, in.p + 2));
    if (*length != kEditorIconsBytes) return fail("Frontend editor icon group exceeds its exact wire profile.");
    KX_FRONTEND_TAKE(record, in.take());
    Members members{record->body};
    std::vector<MenuImage> icons;
    constexpr std::array<MenuImageSpec, 3> kFaces{{{143, 16, 16}, {145, 32, 16}, {147, 16, 16}}};
    for (const MenuImageSpec& face : kFaces) {
        KX_FRONTEND_TAKE(id, members.next_id());
        if (*id != face.id) return fail("Frontend editor icon group is incomplete, duplicated or unordered.");
        KX_FRONTEND_TAKE(bytes, members.take());
        KX_FRONTEND_TAKE(image, icon_face(face.id, face.width, face.height, *bytes));
        icons.push_back(std::move(*image));
    }
    KX_FRONTEND_TAKE(strip_id, members.next_id());
    if (*strip_id != 244) return fail("Frontend editor icons have no final setup strip.");
    KX_FRONTEND_TAKE(strip_bytes, members.take());
    KX_FRONTEND_TAKE(strip, setup_strip(*strip_bytes));
    icons.push_back(std::move(*strip));
    if (!members.done()) return fail("Frontend editor icon group has trailing bytes.");
    return Result(std::move(icons));
}

struct ArtEntry {
    MultiplayerArtSpec spec;
    bool optional = false;
};

// Walks the table and the body side by side. With a Results body of 250, 262 and 265, entry 264
// meets id 265 and is passed over without moving; 265 then matches, and 266 is passed over because
// the body is done. Skipped entries leave no gap in the result, so an image's index there can
// differ from its row in the table.
[[nodiscard]] std::expected<std::optional<std::vector<MenuImage>>, std::string> read_art_group(
    Reader& in, std::uint16_t tag, std::string_view name, const std::vector<ArtEntry>& table) {
    using Result = std::optional<std::vector<MenuImage>>;
    KX_FRONTEND_TAKE(next, in.peek());
    if (!*next || **next != tag) return Result();
    if (tag == kMultiplayerTag) {
        KX_FRONTEND_TAKE(length, read_u32(in.data, in.p + 2));
        if (*length > kMultiplayerBodyBound)
            return std::unexpected(fmt::format("{} artwork exceeds its exact wire budget.", name));
    }
    KX_FRONTEND_TAKE(record, in.take());
    Members members{record->body};
    std::vector<MenuImage> images;
    for (const ArtEntry& entry : table) {
        if (members.done()) {
            if (entry.optional) continue;
            return fail(kTruncatedText);
        }
        KX_FRONTEND_TAKE(id, members.next_id());
        if (*id != entry.spec.id) {
            if (entry.optional) continue;
            return std::unexpected(fmt::format("{} artwork is incomplete, duplicated or unordered.", name));
        }
        KX_FRONTEND_TAKE(bytes, members.take());
        auto image = tag == kResultsTag ? results_bitmap(entry.spec.id, entry.spec.width, entry.spec.height, *bytes)
                                        : multiplayer_bitmap(entry.spec.id, entry.spec.width, entry.spec.height,
                                                             entry.spec.depth, *bytes);
        if (!image) return std::unexpected(std::move(image.error()));
        images.push_back(std::move(*image));
    }
    if (!members.done()) return std::unexpected(fmt::format("{} artwork contains trailing rows or bytes.", name));
    return Result(std::move(images));
}

bool is_background(std::uint16_t tag) {
    return tag == kMissionsFacesTag || tag == kMissionFailureTag || tag == kStatisticsTag;
}

// Also the point where unknown records stop. The tag tests before it pass over what they do not
// want, so a misplaced record arrives here, and a tag that is neither the previews nor a
// background ends the read.
[[nodiscard]] std::expected<std::optional<std::vector<MenuImage>>, std::string> read_video_previews(Reader& in) {
    using Result = std::optional<std::vector<MenuImage>>;
    KX_FRONTEND_TAKE(next, in.peek());
    if (!*next || is_background(**next)) return Result();
    if (**next != kVideoPreviewsTag) return fail("Unsupported trailing original frontend resource record.");
    KX_FRONTEND_TAKE(record, in.take());
    // Looks past the previews before decoding them: the end or a background may follow, so a
    // second preview record is refused here.
    KX_FRONTEND_TAKE(after, in.peek());
    if (*after && !is_background(**after))
        return fail("Original video previews contain duplicate or trailing records.");
    Members members{record->body};
    std::vector<MenuImage> previews;
    for (std::uint16_t id : kVideoPreviewIds) {
        KX_FRONTEND_TAKE(member, members.next_id());
        if (*member != id) return fail("Original video previews are missing, duplicated or out of order.");
        KX_FRONTEND_TAKE(bytes, members.take());
        KX_FRONTEND_TAKE(image, video_preview(id, *bytes));
        previews.push_back(std::move(*image));
    }
    if (!members.done()) return fail("Original video preview record has trailing rows or data.");
    return Result(std::move(previews));
}

std::vector<ArtEntry> results_table() {
    return {{{250, 630, 360, 8}, false},
            {{262, 72, 91, 8}, false},
            {{264, 72, 91, 8}, true},
            {{265, 143, 101, 8}, false},
            {{266, 143, 101, 8}, true}};
}

std::vector<ArtEntry> multiplayer_table() {
    std::vector<ArtEntry> table;
    for (const MultiplayerArtSpec& spec : multiplayer_artwork_table()) table.push_back({spec, false});
    return table;
}

}  // namespace

// Gives both the order in the bundle and the size of each image. The reader and the import walk
// this same array, so reordering it changes the format.
const std::array<MenuImageSpec, 22> kMenuImages{{
    {227, 638, 454}, {333, 630, 360}, {211, 124, 88}, {218, 124, 88}, {217, 100, 114}, {216, 100, 114},
    {212, 80, 132},  {219, 80, 132},  {270, 121, 57}, {271, 121, 57}, {272, 121, 62},  {273, 121, 62},
    {334, 100, 120}, {335, 100, 120}, {323, 24, 24},  {324, 24, 24},  {248, 630, 360}, {235, 70, 88},
    {236, 70, 88},   {237, 70, 88},   {451, 80, 25},  {452, 80, 25},
}};

// The member order of the multiplayer group, shared by reader and import. It is not sorted by id:
// 449 stands before 340. The 22 listed entries, 52 from the loop (342 to 393 inclusive) and the
// final two make 76.
std::vector<MultiplayerArtSpec> multiplayer_artwork_table() {
    std::vector<MultiplayerArtSpec> t{
        {230, 518, 88, 8},  {233, 70, 88, 8},   {234, 70, 88, 8},   {242, 319, 150, 8}, {256, 70, 88, 8},
        {257, 70, 88, 8},   {258, 70, 88, 8},   {260, 629, 358, 8}, {438, 208, 200, 8}, {439, 208, 200, 8},
        {440, 319, 150, 8}, {441, 630, 360, 8}, {442, 319, 150, 8}, {443, 90, 54, 8},   {444, 96, 54, 8},
        {445, 96, 54, 8},   {446, 208, 200, 8}, {447, 90, 54, 8},   {448, 90, 54, 8},   {449, 96, 54, 8},
        {340, 572, 18, 4},  {341, 968, 18, 4},
    };
    for (std::uint16_t id = 342; id <= 393; ++id) t.push_back({id, 572, 18, 4});
    t.push_back({394, 1'320, 36, 4});
    t.push_back({395, 970, 36, 4});
    return t;
}

// Doubled braces print as single ones, so a read of 2 bytes at offset 4 with 1 left ends in
// "Truncated { offset: 4, requested: 2, remaining: 1 }". std::visit needs a call operator for each
// alternative, so a new error kind must get one here.
std::string scheme_error_text(const formats::OpaqueSchemeError& error) {
    struct Visitor {
        std::string operator()(const formats::Truncated& t) const {
            return fmt::format("Truncated {{ offset: {}, requested: {}, remaining: {} }}", t.offset, t.requested,
                               t.remaining);
        }
        std::string operator()(const formats::OpaqueSchemeError::WrongSignature&) const { return "WrongSignature"; }
        std::string operator()(const formats::UnsupportedLength& v) const {
            return fmt::format("UnsupportedLength {{ actual: {} }}", v.actual);
        }
    };
    return "invalid or unsupported opaque scheme: " + std::visit(Visitor{}, error.value);
}

// Checks the outer RIFF frame, not the chunks inside it. The size field at offset 4 leaves out the
// first 8 bytes, so a 1'000-byte sample must store 992. The length test comes first because the
// comparisons and the dereferenced read need those 12 bytes.
bool sample_envelope_ok(Bytes body) {
    if (body.size() < 12 || body.size() > 65'536) return false;
    if (!std::equal(body.begin(), body.begin() + 4, "RIFF") || !std::equal(body.begin() + 8, body.begin() + 12, "WAVE"))
        return false;
    return std::uint64_t{*read_u32(body, 4)} + 8 == body.size();
}

std::expected<MenuAssets, std::string> MenuAssets::from_bundle(Bytes data) {
    if (data.size() < 8 || data.size() > kBundleBound || !std::ranges::equal(data.first(8), kBundleSignature))
        return fail("Unsupported or oversized original menu artwork bundle.");
    MenuAssets out;
    KX_TRY(read_from(data, kBundleSignature.size(), out));
    return out;
}

// Continues with an out that may already hold images: their count picks the next entry, so with 16
// images the record at offset must be 248. On an error, out keeps what was stored up to then.
std::expected<void, std::string> MenuAssets::read_from(Bytes data, std::size_t offset, MenuAssets& out) {
    KX_CHECK(out.images.size() <= kMenuImages.size(), "a bundle is resumed within its images");
    Reader in{data, offset};
    for (std::size_t k = out.images.size(); k < kMenuImages.size(); ++k) {
        // A bundle may end right after the first kShortBundleImages images, and the later sections
        // then stay absent. Ending at another image counts as truncation.
        if (k == kShortBundleImages && in.at_end()) return {};
        const MenuImageSpec& spec = kMenuImages[k];
        // Room for the 6-byte header is shown here, which is what allows read_u16 to be
        // dereferenced below without a check.
        if (in.p + 6 > data.size()) return fail(kTruncatedText);
        if (*read_u16(data, in.p) != spec.id)
            return fail("Original menu artwork has missing, duplicate or unordered images.");
        KX_FRONTEND_TAKE(record, in.take());
        KX_FRONTEND_TAKE(image, menu_bitmap(spec.id, spec.width, spec.height, record->body));
        out.images.push_back(std::move(*image));
    }
    return read_sections(data, in.p, out);
}

// Each section is tried once, in this order, so a record out of its place is not picked up later
// but ends in an error.
std::expected<void, std::string> MenuAssets::read_sections(Bytes data, std::size_t offset, MenuAssets& out) {
    Reader in{data, offset};
    KX_FRONTEND_TAKE(scheme, in.take_if(kWeaponSchemeTag));
    if (*scheme) {
        // The parse serves as a check and its result is dropped; the raw bytes are what is kept.
        if (auto parsed = formats::WeaponScheme::parse((*scheme)->body); !parsed)
            return std::unexpected(scheme_error_text(parsed.error()));
        out.default_weapon_scheme.emplace((*scheme)->body.begin(), (*scheme)->body.end());
    }
    if (auto ok = read_samples(in, out); !ok) return std::unexpected(std::move(ok.error()));

    KX_TRY(read_section(in, kTextBlocksTag, into(out.base_table, read_text_blocks)));
    KX_TRY(read_section(in, kReadoutUnitsTag, into(out.readout_units, decode_readout_units)));
    KX_TRY(read_section(in, kDialogTemplatesTag, into(out.dialogs, read_dialog_templates)));
    KX_TRY(read_section(in, kCreditsTag,
                        into(out.credits_background, [](Bytes body) { return menu_bitmap(249, 630, 360, body); })));
    KX_TRY(read_section(in, kStartupLabelsTag, [&out](Bytes body) -> std::expected<void, std::string> {
        KX_FRONTEND_TAKE(code, reserved_landscape_code(body));
        out.startup_labels = StartupLabels{std::move(*code), share(body)};
        return {};
    }));
    KX_TRY(read_section(in, kRandomNamesTag, into(out.random_names, parse_random_names)));
    // read_cd_titles works on data and a position instead of the Reader, so p has to be moved to
    // next by hand. Without that, the following peek would meet the titles again.
    KX_FRONTEND_TAKE(cd_titles, read_cd_titles(data, in.p));
    if (*cd_titles) {
        out.cd_titles = std::move((*cd_titles)->titles);
        in.p = (*cd_titles)->next;
    }

    KX_FRONTEND_TAKE(icons, read_editor_icons(in));
    out.editor_icons = std::move(*icons);
    KX_FRONTEND_TAKE(results, read_art_group(in, kResultsTag, "Results", results_table()));
    out.results_artwork = std::move(*results);
    KX_FRONTEND_TAKE(multiplayer, read_art_group(in, kMultiplayerTag, "Multiplayer", multiplayer_table()));
    out.multiplayer_artwork = std::move(*multiplayer);
    KX_FRONTEND_TAKE(click, in.take_if(kClickId | 0x8000));
    if (*click) {
        if (!sample_envelope_ok((*click)->body)) return fail(kSampleEnvelopeText);
        out.samples[kClickId] = share((*click)->body);
    }
    KX_FRONTEND_TAKE(previews, read_video_previews(in));
    out.video_previews = std::move(*previews);

    KX_TRY(read_section(in, kStatisticsTag, into(out.statistics_background, statistics_background_profile)));
    KX_TRY(
        read_section(in, kMissionFailureTag, into(out.mission_failure_background, mission_failure_background_profile)));
    KX_TRY(read_section(in, kMissionsFacesTag, into(out.missions_button_faces, missions_button_faces_profile)));
    // Backgrounds out of order end here. If 0x7FF1 stood before 0x7FF3, the statistics and failure
    // sections would be left absent, the faces read, and the 0x7FF3 record would remain.
    if (!in.at_end()) return fail("Unexpected trailing original menu artwork data.");
    return {};
}

}  // namespace kx::client::frontend_menu
