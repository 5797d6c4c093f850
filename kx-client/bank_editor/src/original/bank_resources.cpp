// Reading the bank editor program's bitmap, dialogs and string tables.
#include "kx/client/bank_editor/original/bank_resources.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "kx/assets/native.hpp"
#include "kx/client/bank_editor/original/sample_rows.hpp"
#include "kx/client/frontend_menu/pe.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::client::bank_editor {
namespace {

namespace pe = frontend_menu::pe;
using frontend_menu::languages::LanguageCatalog;

// Doubles as the palette's offset, so a header of another size has to be refused rather than
// skipped over.
constexpr std::uint32_t kDibHeaderBytes = 40;
// Limits the width and the height's magnitude, so a decoded image takes at most 1024 * 1024 * 4
// bytes and the size sums below cannot overflow 64 bits.
constexpr std::int64_t kBackgroundBound = 1'024;
// Tried for a dialog when the chosen language has no template of its own.
constexpr std::uint16_t kTemplateLanguage = 1024;
// Block names count from 1 and each block holds 16 strings, so block 4096 ends at string id 65535,
// the last a 16-bit id can reach.
constexpr std::uint32_t kLastStringBlock = 4'096;
constexpr std::array<std::uint16_t, 5> kBankDialogs{100, 102, 131, 144, 30721};
// Has to stay listed in kBankDialogs as well, since the extra language is added only while that
// list is walked.
constexpr std::uint16_t kUsOnlyDialog = 30721;

std::unexpected<std::string> refuse(std::string_view why) { return std::unexpected(std::string(why)); }

std::expected<std::uint16_t, std::string> read_u16_at(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    // The offset is compared first so that the subtraction cannot wrap. With 16 bytes, offset 14
    // passes and offset 15 leaves one byte and is refused.
    if (offset > bytes.size() || bytes.size() - offset < 2) return refuse(kTruncatedBankResource);
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::optional<LanguageCatalog> catalogue_in(std::span<const std::uint8_t> file, std::uint16_t language) {
    auto catalogue = LanguageCatalog::from_pe(file, language);
    if (!catalogue) return std::nullopt;  // a catalogue that fails is absent, no error
    return std::move(*catalogue);
}

}  // namespace

// Expands a palettised DIB into RGBA rows ordered from the top down. All sizes are checked against
// the data before the output is allocated, so the pixel loop only has to check palette indices.
std::expected<BankBackground, std::string> decode_bank_background(std::span<const std::uint8_t> dib) {
    // Covers the fields at offsets 0, 12 and 14, which is why the reads at 0 and 14 are
    // dereferenced unchecked. Later fields need their own checks.
    if (dib.size() < 16) return refuse("Background bitmap header is truncated.");
    const std::uint32_t header = *read_bank_resource_u32(dib, 0);
    auto planes = read_u16_at(dib, 12);
    if (header != kDibHeaderBytes || !planes || *planes != 1)
        return refuse("Background bitmap header is not supported.");
    auto compression = read_bank_resource_u32(dib, 16);
    if (!compression) return std::unexpected(std::move(compression.error()));
    if (*compression != 0) return refuse("Background bitmap is compressed.");
    const std::uint16_t bits = *read_u16_at(dib, 14);
    if (bits != 8 && bits != 4) return refuse("Background bitmap is not 4 or 8 bits a pixel.");
    auto width_word = read_bank_resource_u32(dib, 4);
    auto height_word = read_bank_resource_u32(dib, 8);
    auto colours_word = read_bank_resource_u32(dib, 32);
    // Data of 36 to 39 bytes still gets past this point. The palette check stops it, because
    // pixels_at is at least 44.
    if (!width_word || !height_word || !colours_word) return refuse(kTruncatedBankResource);
    // Signed, and in 64 bits: the most negative height is out of range, never negated.
    const std::int64_t width = static_cast<std::int32_t>(*width_word);
    const std::int64_t height = static_cast<std::int32_t>(*height_word);
    if (width < 1 || width > kBackgroundBound) return refuse("Background bitmap width is out of range.");
    if (height == 0 || height < -kBackgroundBound || height > kBackgroundBound)
        return refuse("Background bitmap height is out of range.");
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    const bool top_down = height < 0;
    const std::uint64_t most = std::uint64_t{1} << bits;
    // A stored count of zero means a full palette: 256 entries at 8 bits, 16 at 4 bits.
    const std::uint64_t colours = *colours_word == 0 ? most : *colours_word;
    if (colours > most) return refuse("Background bitmap has too many colours.");
    const std::uint64_t palette_at = kDibHeaderBytes;
    const std::uint64_t pixels_at = palette_at + colours * 4;
    // Rows are padded to a multiple of four bytes. A width of 5 at 4 bits gives (20 + 31) / 32 * 4
    // = 4 bytes, and a width of 9 at 8 bits gives (72 + 31) / 32 * 4 = 12.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    // Must come before the row check, whose subtraction would wrap if the palette ran past the
    // end. Bytes left over after the last row are accepted.
    if (pixels_at > dib.size()) return refuse("Background bitmap palette is truncated.");
    if (stride * rows > dib.size() - pixels_at) return refuse("Background bitmap rows are truncated.");

    BankBackground image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(rows);
    image.rgba.resize(static_cast<std::size_t>(width) * rows * 4);
    for (std::uint64_t y = 0; y < rows; ++y) {
        // A positive height stores the bottom row first: with 3 rows, output row 0 comes from
        // stored row 2.
        const std::uint64_t stored = top_down ? y : rows - 1 - y;
        const std::uint8_t* row = dib.data() + pixels_at + stored * stride;
        for (std::uint64_t x = 0; x < static_cast<std::uint64_t>(width); ++x) {
            const std::uint8_t packed = bits == 8 ? row[x] : row[x / 2];
            // At 4 bits the high half of the byte is the left pixel, so 0x3A yields index 3 and
            // then 10.
            const std::uint32_t index = bits == 8 ? packed : (x % 2 == 0 ? packed >> 4 : packed & 0x0F);
            // The palette may be shorter than the bit depth allows. Without this check, index 200
            // in a 100-colour image would take its colour from beyond the palette. One such pixel
            // rejects the whole image.
            if (index >= colours) return refuse("Background bitmap pixel is outside its palette.");
            const std::uint8_t* entry = dib.data() + palette_at + index * 4;
            std::uint8_t* out = image.rgba.data() + (y * static_cast<std::uint64_t>(width) + x) * 4;
            // Palette entries are stored blue, green, red, then a reserved byte, which is ignored;
            // every pixel becomes opaque.
            out[0] = entry[2];
            out[1] = entry[1];
            out[2] = entry[0];
            out[3] = 255;
        }
    }
    return image;
}

// A malformed part fails the whole parse, and so does a missing background. Only an absent dialog
// or an unusable string catalogue is tolerated and left out of the result.
std::expected<ParsedBankResources, std::string> parse_bank_resources(std::span<const std::uint8_t> file,
                                                                     BankLanguage language) {
    if (file.size() > kBankEditorProgramMaxBytes) return refuse("The bank editor program exceeds 4 MiB.");
    auto image = pe::PeImage::parse(file);
    if (!image) return std::unexpected(std::move(image.error()));
    auto blocks = pe::read_string_table_blocks(*image);
    if (!blocks) return std::unexpected(std::move(blocks.error()));
    for (const pe::LanguageResource& block : *blocks)
        if (block.name < 1 || block.name > kLastStringBlock) return refuse("String table block is out of range.");
    const std::vector<std::uint16_t> languages = frontend_menu::languages::frontend_language_ids(*blocks);
    // The binary search relies on the language ids being in ascending order.
    const auto present = [&](std::uint16_t id) { return std::ranges::binary_search(languages, id); };

    ParsedBankResources parsed;
    if (language && present(*language)) parsed.selected_catalogue = catalogue_in(file, *language);
    // The fallback depends on the language being present, not on its catalogue having parsed. If
    // the chosen language is present but its catalogue fails, both catalogues stay empty.
    if (language && present(*language))
        parsed.display_catalogue = parsed.selected_catalogue;
    else if (present(kBankDisplayLanguage))
        parsed.display_catalogue = catalogue_in(file, kBankDisplayLanguage);

    auto bitmaps = pe::collect_language_resources(*image, pe::ResourceKey::id(pe::kTypeBitmap));
    if (!bitmaps) return std::unexpected(std::move(bitmaps.error()));
    // Takes the first bitmap with this name, whatever its language.
    const auto bitmap = std::ranges::find(*bitmaps, kBankBackgroundBitmap, &pe::LanguageResource::name);
    if (bitmap == bitmaps->end()) return refuse("The bank editor program has no background bitmap.");
    auto background = decode_bank_background(bitmap->data);
    if (!background) return std::unexpected(std::move(background.error()));
    parsed.background = std::move(*background);

    auto dialogs = pe::collect_language_resources(*image, pe::ResourceKey::id(pe::kTypeDialog));
    if (!dialogs) return std::unexpected(std::move(dialogs.error()));
    for (const std::uint16_t id : kBankDialogs) {
        // Languages in order of preference. With 1031 chosen, dialog 30721 tries 1031, 1024, then
        // US English, while dialog 100 stops after 1024.
        std::vector<std::uint16_t> order;
        if (language) order.push_back(*language);
        order.push_back(kTemplateLanguage);
        if (id == kUsOnlyDialog) order.push_back(pe::kEnglishUs);
        const pe::LanguageResource* found = nullptr;
        for (const std::uint16_t wanted : order) {
            // The scan does not stop at a match, so the last of several entries with the same name
            // and language wins.
            for (const pe::LanguageResource& d : *dialogs)
                if (d.name == id && d.language == wanted) found = &d;
            if (found) break;
        }
        if (!found) continue;
        if (found->data.size() > frontend_menu::kMaxTemplateBytes) return refuse("Dialog resource exceeds 8 KiB.");
        auto parsed_dialog = frontend_menu::parse_dialog_template(found->data);
        if (!parsed_dialog) return std::unexpected(std::move(parsed_dialog.error()));
        parsed.dialogs.emplace(id, std::move(*parsed_dialog));
    }
    return parsed;
}

// The pointer refers into this object's map, so it must not be kept across a refresh that reloads.
const frontend_menu::DialogTemplate* OriginalBankResources::dialog(std::uint32_t id) const {
    if (!loaded()) return nullptr;
    const auto it = dialogs.find(id);
    return it == dialogs.end() ? nullptr : &it->second;
}

// Looks only in the chosen language and gives nothing when that has no such string, unlike hint,
// which may use the display language's catalogue. The view borrows the catalogue's text.
std::optional<std::string_view> OriginalBankResources::caption(std::uint16_t id) const {
    if (!loaded() || !selected_catalogue) return std::nullopt;
    const auto it = selected_catalogue->strings.find(id);
    if (it == selected_catalogue->strings.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string_view> OriginalBankResources::hint(std::uint16_t id) const {
    if (!loaded() || !display_catalogue) return std::nullopt;
    const auto it = display_catalogue->strings.find(id);
    if (it == display_catalogue->strings.end()) return std::nullopt;
    return it->second;
}

// Reloads only when the directory object or the language changes. Failure is remembered under the
// same key, so a missing or bad program is not read again on every call.
void refresh_bank_resources(OriginalBankResources& cache, const std::shared_ptr<const assets::NativeDirectory>& index,
                            BankLanguage language, const ui::Context& ctx) {
    // Shared pointers compare by address, so a new directory object triggers a reload even if its
    // contents are the same.
    if (cache.state != BankResourceState::NotLoaded && cache.index == index && cache.language == language) return;
    // The count has to survive the reset below, which clears every other field.
    const std::uint64_t reads = cache.reads;
    cache = OriginalBankResources{};
    // Set before anything can fail, so each early return leaves an empty cache that is marked as
    // tried.
    cache.state = BankResourceState::Unavailable;
    cache.index = index;
    cache.language = language;
    cache.reads = reads;
    if (!index) return;
    const auto entry = index->info(kBankEditorProgram);
    if (!entry || !*entry || (*entry)->is_directory() || (*entry)->length > kBankEditorProgramMaxBytes) return;
    // Counts attempts, so a read that fails is included.
    ++cache.reads;
    const auto file = index->read(kBankEditorProgram);
    if (!file) return;
    auto parsed = parse_bank_resources(file->bytes, language);
    if (!parsed) return;
    const BankBackground& b = parsed->background;
    // The texture is registered only once the whole program has parsed, so a failed parse adds
    // none.
    cache.background =
        ctx.add_named_texture(std::string(kBankBackgroundTexture),
                              ui::ColorImage::from_rgba_unmultiplied(
                                  {static_cast<std::size_t>(b.width), static_cast<std::size_t>(b.height)}, b.rgba),
                              ui::TextureOptions::nearest());
    cache.dialogs = std::move(parsed->dialogs);
    cache.selected_catalogue = std::move(parsed->selected_catalogue);
    cache.display_catalogue = std::move(parsed->display_catalogue);
    // Set last, because the lookups return nothing until the state is Loaded.
    cache.state = BankResourceState::Loaded;
}

}  // namespace kx::client::bank_editor
