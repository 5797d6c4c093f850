// Seeds of the menu art's targets, each checked to decode before it is kept.
// IMG files: an 8-bit image with its palette (an icon), a 1-bit image with a
// row of padding bits. SPR files: packed sprites of the 80- and 16-colour
// profiles, unpacked theme sprites of 80 and 32 colours and a plain theme
// sprite, with empty frames among drawable ones and the ping-pong flag.
// Bitmap resources: 1-, 4- and 8-bit bitmaps through their palettes and
// 24- and 32-bit ones laid out field by field, bottom-up and top-down.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/client/menu_art/art_loader.hpp"
#include "kx/client/menu_art/frontend.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/pe_resources.hpp"
#include "kx/testkit/seed_corpus.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

#include "client_seeds.hpp"
#include "menu_archives.hpp"

namespace kx::client::fuzz_seeds {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Does not return, so callers read through a decoded value right after the check that calls this.
// It ends the whole program with status 1, so a seed that fails its check is never written and no
// later seed is made.
[[noreturn]] void refuse(const std::string& what) {
    std::fprintf(stderr, "menu art seed: %s\n", what.c_str());
    std::exit(1);
}

// Counts 0, 1, … `colours` and starts again, so `colours` is the highest value and not the number
// of values: 16 gives 17 different bytes. The sum is taken as unsigned int, so 255 gives a cycle
// of 256 and not a division by zero.
Bytes ramp(std::size_t count, std::uint8_t colours) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(i % (colours + 1u));
    return out;
}

void image_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "menu-image";
    Bytes palette;
    for (std::uint8_t i = 0; i < 16; ++i) palette.insert(palette.end(), {static_cast<std::uint8_t>(i * 16), 80, 200});
    const Bytes icon = testkit::write_image({.name = "grenade",
                                             .width = 32,
                                             .height = 32,
                                             .eight_bit = true,
                                             .palette = palette,
                                             .pixels = ramp(32 * 32, 16)});
    // The 1-bit pixels are given as packed bytes, so the ramp below is sized by bytes per row
    // times 5 rows, not by 13 × 5 pixels. A width of 13 is no multiple of 8, which leaves bits
    // over at the end of each row.
    const std::size_t row = testkit::image_row_bytes(13, false);
    const Bytes mono = testkit::write_image({.name = "mask",
                                             .width = 13,
                                             .height = 5,
                                             .eight_bit = false,
                                             .palette = std::nullopt,
                                             .pixels = ramp(row * 5, 255)});
    for (const auto& [name, bytes] : {std::pair{"icon.img", icon}, std::pair{"mono.img", mono}}) {
        if (auto decoded = menu_art::decode_image(bytes); !decoded) refuse(std::string(name) + ": " + decoded.error());
        testkit::write_seed(dir, name, bytes);
    }
}

// Takes a size but stores edges, the right and bottom ones exclusive: (-3, -2, 6, 4) becomes -3,
// -2, 3, 2 with 24 pixels. `w` and `h` must not be negative, as their product sizes the pixel
// buffer; zero for both makes an empty frame.
testkit::SpriteFramePixels frame(std::int16_t left, std::int16_t top, std::int16_t w, std::int16_t h,
                                 std::uint8_t colours) {
    return {left, top, static_cast<std::int16_t>(left + w), static_cast<std::int16_t>(top + h),
            ramp(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colours)};
}

void sprite_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "menu-sprite";
    struct Seed {
        const char* name;
        std::uint8_t kind;
        std::uint16_t colours;
        bool packed;
    };
    for (const Seed s : {Seed{"packed-80.spr", menu_art::kPackedSprite, 80, true},
                         Seed{"packed-16.spr", menu_art::kPackedSprite, 16, true},
                         Seed{"unpacked-80.spr", menu_art::kUnpackedThemeSprite, 80, false},
                         Seed{"unpacked-32.spr", menu_art::kUnpackedThemeSprite, 32, false},
                         Seed{"plain-32.spr", menu_art::kPlainThemeSprite, 32, false}}) {
        // Caps the highest pixel value at 60, so the 80-colour seeds use 0 to 60 while the 16- and
        // 32-colour ones use 0 to 16 and 0 to 32. The specification below still gets the uncapped
        // `s.colours`.
        const auto colours = static_cast<std::uint8_t>(std::min<std::uint16_t>(s.colours, 60));
        // The drawable frames differ in size and offset, together spanning -3 to 6 across and -2
        // to 6 down, so packing has to place each one differently within a common cell.
        const std::vector<testkit::SpriteFramePixels> frames{frame(-3, -2, 6, 4, colours), frame(0, 0, 0, 0, colours),
                                                             frame(1, 1, 5, 3, colours), frame(-1, 0, 4, 6, colours)};
        testkit::SpriteSpec spec = s.packed ? testkit::packed_sprite(frames, 2, s.colours)
                                   : s.kind == menu_art::kPlainThemeSprite
                                       ? testkit::plain_theme_sprite(frames, s.colours)
                                       : testkit::ordinary_theme_sprite(frames, s.colours);
        // Set after the builder, whose returned specification would otherwise replace these
        // values. The flags value 2 is bit 1, which the sprite target checks as ping-pong.
        spec.box_width = 9;
        spec.box_height = 7;
        spec.flags = 2;
        const Bytes bytes = testkit::write_sprite(spec);
        // Goes through the packed sheet and not just the raw frames, so a seed is kept only if
        // both its decoding and its packing succeed.
        if (auto sheet = menu_art::decode_sprite(bytes, s.kind); !sheet)
            refuse(std::string(s.name) + ": " + sheet.error());
        testkit::write_seed(dir, s.name, bytes);
    }
}

// A 40-byte information header and `rows` as stored, without a palette.
Bytes true_colour(std::uint32_t width, std::int32_t height, std::uint16_t bits) {
    Bytes out;
    base::put_u32le(out, 40);
    base::put_u32le(out, width);
    // The cast keeps the bits of a negative height, which marks rows stored top-down: -4 is
    // written as 0xFFFFFFFC.
    base::put_u32le(out, static_cast<std::uint32_t>(height));
    base::put_u16le(out, 1);
    base::put_u16le(out, bits);
    // These 24 bytes complete the header: 4 + 4 + 4 + 2 + 2 + 24 = 40. Zero compression means
    // plain pixels.
    for (int i = 0; i < 6; ++i) base::put_u32le(out, 0);  // compression, image size, resolution, colours
    // Rows are padded to a multiple of four bytes. For 7 pixels of 24 bits, (168 + 31) / 8 is 24
    // and stays 24, for 21 bytes of pixels; for 5 pixels, 18 is cut to 16, for 15 bytes.
    const std::size_t row = ((std::size_t{width} * bits + 31) / 8) / 4 * 4;
    const auto rows = static_cast<std::size_t>(height < 0 ? -height : height);
    // As 37 is odd, the byte pattern repeats only after 256 bytes. It runs through the padding
    // too, so a decoder that took padding for pixels would give different colours.
    for (std::size_t i = 0; i < row * rows; ++i) out.push_back(static_cast<std::uint8_t>(i * 37));
    return out;
}

void bitmap_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "frontend-bitmap";
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const std::uint16_t bits : {std::uint16_t{1}, std::uint16_t{4}, std::uint16_t{8}})
        seeds.emplace_back(fmt::format("indexed-{}.dib", bits), testkit::sample_bitmap(13, 7, 3, bits));
    // An 8-bit bitmap with a short palette: `colours_used` has to be 3, since zero in that field
    // stands for the full 256 entries. The 15 indices fill 5 × 3 pixels and stay below 3.
    testkit::DibSpec few{.width = 5,
                         .height = 3,
                         .bits = 8,
                         .top_down = true,
                         .palette = {},
                         .colours_used = 3,
                         .indices = {0, 1, 2, 1, 0, 2, 2, 1, 0, 0, 1, 2, 0, 1, 2},
                         .image_size = std::nullopt};
    few.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    seeds.emplace_back("three-colours-top-down.dib", testkit::write_dib(few));
    seeds.emplace_back("rgb-24.dib", true_colour(7, 3, 24));
    seeds.emplace_back("rgb-24-top-down.dib", true_colour(5, -4, 24));
    seeds.emplace_back("rgb-32.dib", true_colour(3, 2, 32));
    for (const auto& [name, bytes] : seeds) {
        if (!menu_art::frontend::decode_dib(bytes)) refuse(name + " does not decode");
        testkit::write_seed(dir, name, bytes);
    }
}

// The whole archives, each behind the byte of its role; the theme and the
// graphics archive are checked to load with no problem but the ones they
// leave out on purpose.
void archive_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "menu-archives";
    const auto files = menu_art::fuzz_archives::base_files();
    const menu_art::fuzz_archives::MemorySource source(files, "", {});
    auto theme = menu_art::ThemeArt::load(source, menu_art::fuzz_archives::kLevelDir,
                                          menu_art::fuzz_archives::kWaterDir);
    if (!theme) refuse("menu archives: " + theme.error());
    if (!theme->problems.empty()) refuse("menu archives: " + theme->problems.front());
    auto gfx = menu_art::GfxArt::load(source);
    // The counts are tied to what `base_files` puts in the graphics archive, so a sheet added or
    // removed there needs a change here.
    if (!gfx || gfx->kelbo.size() != 2 || gfx->effects.size() != 1) refuse("menu archives: the graphics sheets");
    const auto menu = menu_art::load_menu_art(source);
    if (menu.icons.size() != 1 || !menu.title_font) refuse("menu archives: the icon and title font");
    const auto& roles = menu_art::fuzz_archives::kRoles;
    for (std::size_t role = 0; role < roles.size(); ++role) {
        // The braces make a vector of one byte holding the role; parentheses would make `role`
        // zero bytes. The byte is the index into `kRoles`, so reordering that list changes which
        // archive an existing seed stands for.
        Bytes bytes{static_cast<std::uint8_t>(role)};
        // Every entry of `kRoles` must be a key of `files`, because the lookup's result is used
        // directly.
        const auto& file = files.find(roles[role])->second;
        bytes.insert(bytes.end(), file.begin(), file.end());
        testkit::write_seed(dir, fmt::format("role-{}.bin", role), bytes);
    }
}

}  // namespace

// The four groups share no state and write to separate folders, so their order matters only when
// one refuses: the groups after it are then not made.
void write_menu_art_seeds(const std::filesystem::path& corpus) {
    image_seeds(corpus);
    sprite_seeds(corpus);
    bitmap_seeds(corpus);
    archive_seeds(corpus);
}

}  // namespace kx::client::fuzz_seeds
