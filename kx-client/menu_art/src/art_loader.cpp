// The "menu-art" loader and the upload of its one message.
#include "kx/client/menu_art/art_loader.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/base/one_shot.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/formats/archive.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/formats/image.hpp"
#include "kx/formats/palette_registry.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"

namespace kx::client::menu_art {

namespace {

// Menu artwork is read on a background thread and turned into textures on the interface side.
// MenuArt::set_source starts one load and keeps the receiving end. The thread decodes images,
// icons and the title font into a single LoadedMenuArt message without touching the interface
// context. MenuArt::poll has to be called repeatedly with a context until it takes that message
// and passes it to upload, which creates the textures. Replacing the source drops the old
// receiver, so a load still running for it can no longer deliver anything.
struct IconRow {
    std::string_view key;
    std::string_view stem;
};
// The key names the icon in the message and later its texture, while the stem is its file name in
// the archive. The row for "holy" reads data\icons\hi\hgrenade.img and ends up as the texture
// "weapon-holy".
constexpr std::array<IconRow, 14> kIcons{{
    {"zivirod", "zivirod"},
    {"grenade", "grenade"},
    {"sheep", "sheep"},
    {"banana", "banana"},
    {"holy", "hgrenade"},
    {"supersheep", "sprsheep"},
    {"homing", "hmissile"},
    {"cluster", "cluster"},
    {"shotgun", "shotgun"},
    {"dynamite", "dynamite"},
    {"mine", "mine"},
    {"airstrike", "airstrke"},
    {"rope", "rope"},
    {"teleport", "teleport"},
}};
constexpr std::string_view kTitleFontEntry = "data\\fnt\\medwht1.fnt";
constexpr ui::Duration kLoadingRepaint{0, 30'000'000};

// The title font, or none; a font that is in the archive but is refused is
// listed as damaged.
std::optional<FontAtlas> load_title_font(const formats::Directory& archive, std::vector<DamagedArtMember>& damaged) {
    // A font absent from the archive gives no title font and no damage entry; only a parser or
    // atlas refusal is recorded.
    const auto entry = archive.get(kTitleFontEntry);
    if (!entry) return std::nullopt;
    auto registry = formats::PaletteRegistry::create(1, 255);
    if (!registry) return std::nullopt;
    const auto refuse = [&](std::string text) -> std::optional<FontAtlas> {
        damaged.push_back({std::string(kMenuArtGfxArchive), std::string(kTitleFontEntry), std::move(text)});
        return std::nullopt;
    };
    auto font = formats::parse_font_style(entry->payload, *registry);
    if (!font) return refuse(std::move(font.error()));
    // The font moves into shared ownership because the finished atlas keeps it, and title_face
    // later reads its metrics and character map.
    auto atlas = font_atlas(std::make_shared<const formats::BitmapFont>(std::move(*font)));
    if (!atlas) return refuse(std::move(atlas.error()));
    return std::move(*atlas);
}

// Why an icon that did not decode is damaged; none for a 1-bit image, which
// the menu leaves out as it is.
std::optional<std::string> icon_damage(std::span<const std::uint8_t> bytes) {
    // The size limit comes before the probe, so an oversized payload is not parsed here and
    // decode_image alone decides. The exemption needs a record that parses with no bytes left
    // over; a 1-bit image with trailing data still goes on to decode_image.
    if (bytes.size() <= kImageFileMaxBytes) {
        auto parsed = formats::ImageRecord::parse_prefix(bytes);
        if (parsed && parsed->second.empty() && !parsed->first.eight_bit) return std::nullopt;
    }
    auto image = decode_image(bytes);
    if (image) return std::nullopt;
    return std::move(image.error());
}

// The face and the handle that keeps its atlas alive, shared as one.
struct FaceWithTexture {
    FaceWithTexture(menu::bitmap_text::Face f, ui::TextureHandle h) : face(std::move(f)), handle(std::move(h)) {}
    menu::bitmap_text::Face face;
    ui::TextureHandle handle;
};

// The thread's job boundary: memory that runs out anywhere in the loading
// fails the artwork with a text instead of ending the program.
void run_loader(const assets::AssetSource& source, base::OneShotSender<LoadedMenuArt>& sender) {
    std::optional<LoadedMenuArt> loaded;
    try {
        loaded = load_menu_art(source);
    } catch (const std::bad_alloc&) {
        // The assignment never happened if loading threw, so a fresh message is built holding just
        // the text. Icons and fonts decoded before the failure are lost with it. Both paths then
        // send exactly one message.
        loaded.emplace();
        loaded->art = std::string(kMenuArtOutOfMemory);
    }
    sender.send(std::move(*loaded));
}

}  // namespace

// Oversized, unparsable, trailing-byte and non-8-bit input all give the same empty result.
// load_menu_art therefore asks icon_damage afterwards whether the refusal counts as damage.
std::optional<Rgba> decode_icon(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kImageFileMaxBytes) return std::nullopt;
    auto parsed = formats::ImageRecord::parse_prefix(bytes);
    if (!parsed || !parsed->second.empty() || !parsed->first.eight_bit) return std::nullopt;
    auto image = decode_image(bytes);
    if (!image) return std::nullopt;
    return std::move(*image);
}

// Same work as font_atlas for callers that need no reason for a refusal.
std::optional<FontAtlas> build_font_atlas(std::shared_ptr<const formats::BitmapFont> font) {
    auto atlas = font_atlas(std::move(font));
    if (!atlas) return std::nullopt;
    return std::move(*atlas);
}

// Works in two passes: the first finds the largest glyph, which fixes one cell size for the whole
// atlas, and the second copies pixels. Any inconsistent glyph refuses the whole font, so a partly
// filled atlas is never returned.
std::expected<FontAtlas, std::string> font_atlas(std::shared_ptr<const formats::BitmapFont> font) {
    if (!font || font->glyphs.empty()) return std::unexpected(std::string("the font has no glyphs"));
    // Reversed corners count as an empty extent. With a = 5 and b = 3 the result is 0, where
    // unsigned arithmetic would have given a huge size.
    const auto extent = [](std::uint16_t a, std::uint16_t b) { return std::max(0, int{b} - int{a}); };
    int max_w = 0, max_h = 0;
    for (const formats::FontGlyph& g : font->glyphs) {
        max_w = std::max(max_w, extent(g.x0, g.x1));
        max_h = std::max(max_h, extent(g.y0, g.y1));
    }
    if (max_w > kFontGlyphMaxWidth)
        return std::unexpected(fmt::format("a glyph is {} pixels wide, more than {}", max_w, kFontGlyphMaxWidth));
    // The two extra pixels leave a transparent border around each glyph, which is why glyphs are
    // placed at offset 1 inside their cell.
    const std::size_t cell_w = static_cast<std::size_t>(max_w) + 2;
    const std::size_t cell_h = static_cast<std::size_t>(max_h) + 2;
    // Rounds up, so a single glyph beyond a full row opens another row. Both size limits are
    // tested before the atlas is allocated.
    const std::size_t rows = (font->glyphs.size() + kFontAtlasColumns - 1) / kFontAtlasColumns;
    const std::size_t width = kFontAtlasColumns * cell_w;
    const std::size_t height = rows * cell_h;
    if (height > kFontAtlasMaxHeight)
        return std::unexpected(fmt::format("its atlas is {} pixels high, more than {}", height, kFontAtlasMaxHeight));
    FontAtlas out;
    out.atlas = Rgba{std::vector<std::uint8_t>(width * height * 4, 0), width, height};
    const auto fw = static_cast<float>(width), fh = static_cast<float>(height);
    for (std::size_t k = 0; k < font->glyphs.size(); ++k) {
        const formats::FontGlyph& g = font->glyphs[k];
        const auto gw = static_cast<std::size_t>(extent(g.x0, g.x1));
        const auto gh = static_cast<std::size_t>(extent(g.y0, g.y1));
        // This equality is what keeps the index r * gw + c below inside the glyph's pixels.
        if (g.pixels.size() != gw * gh)
            return std::unexpected(fmt::format("glyph {} holds {} pixels for {} by {}", k, g.pixels.size(), gw, gh));
        const std::size_t x = (k % kFontAtlasColumns) * cell_w + 1;
        const std::size_t y = (k / kFontAtlasColumns) * cell_h + 1;
        for (std::size_t r = 0; r < gh; ++r)
            for (std::size_t c = 0; c < gw; ++c) {
                const std::uint8_t index = g.pixels[r * gw + c];
                if (index == 0) continue;
                // Colour 0 is transparent and has no palette entry, so triples start at index 1.
                // Index 3 begins at byte 6 and needs a palette of at least 9 bytes.
                const std::size_t at = (std::size_t{index} - 1) * 3;
                if (at + 3 > font->palette.size())
                    return std::unexpected(fmt::format("glyph {} uses colour {}, past the font's palette", k, index));
                std::uint8_t* dst = out.atlas.pixels.data() + ((y + r) * width + x + c) * 4;
                dst[0] = font->palette[at], dst[1] = font->palette[at + 1], dst[2] = font->palette[at + 2];
                dst[3] = 255;
            }
        // One rectangle is added per glyph, even an empty one, so rects[k] always belongs to
        // glyphs[k]. title_face copies both lists in that order. The border is left out of the
        // rectangle.
        out.rects.push_back({{static_cast<float>(x) / fw, static_cast<float>(y) / fh},
                             {static_cast<float>(x + gw) / fw, static_cast<float>(y + gh) / fh}});
    }
    // The font may be moved only now, since the loop above reads its glyphs and palette.
    out.font = std::move(font);
    return out;
}

// The executable and the graphics archive are independent: if the first fails, its text takes the
// place of the art and the icons are still loaded. An archive that cannot be read or parsed ends
// the load with whatever the message already holds.
LoadedMenuArt load_menu_art(const assets::AssetSource& source) {
    LoadedMenuArt message;
    if (auto exe = read_original_file(source, "frontend.exe")) {
        auto derived = frontend::derive(*exe);
        if (derived)
            message.art = std::move(*derived);
        else
            message.art = std::move(derived.error());
    } else {
        message.art = std::move(exe.error());
    }
    auto gfx = read_original_file(source, kMenuArtGfxArchive);
    if (!gfx) return message;
    auto archive = formats::Directory::parse(*gfx);
    if (!archive) return message;
    for (const IconRow& row : kIcons) {
        const std::string name = "data\\icons\\hi\\" + std::string(row.stem) + ".img";
        const auto entry = archive->get(name);
        // An absent icon is skipped without a damage entry.
        if (!entry) continue;
        if (auto icon = decode_icon(entry->payload)) {
            message.icons.insert_or_assign(std::string(row.key), std::move(*icon));
        } else if (auto damage = icon_damage(entry->payload)) {
            message.damaged.push_back({std::string(kMenuArtGfxArchive), name, std::move(*damage)});
        }
    }
    message.title_font = load_title_font(*archive, message.damaged);
    return message;
}

menu::bitmap_text::Face title_face(const FontAtlas& atlas, ui::TextureId texture) {
    menu::bitmap_text::Face face;
    // A negative height becomes 0 before the cast; -3 would otherwise turn into a line height of
    // 65533.
    face.font.line_height = static_cast<std::uint16_t>(std::max<std::int16_t>(atlas.font->height, 0));
    for (const formats::FontGlyph& g : atlas.font->glyphs)
        face.font.glyphs.push_back(
            {g.x0, g.y0, std::max(0, int{g.x1} - int{g.x0}), std::max(0, int{g.y1} - int{g.y0})});
    for (std::size_t c = 0; c < 256; ++c) {
        face.font.char_map[c] = atlas.font->char_map[c];
        // Map value 0 is treated as "no glyph for this character", so such characters are marked
        // not present.
        if (c < face.present.size()) face.present[c] = atlas.font->char_map[c] != 0 ? 1 : 0;
    }
    face.texture = texture;
    face.uv = atlas.rects;
    return face;
}

MenuArt::MenuArt() = default;
MenuArt::~MenuArt() = default;

// Sources are compared by pointer, and the same one again changes nothing and returns false. A
// null source clears everything and starts no load, after which poll has nothing to do.
bool MenuArt::set_source(std::shared_ptr<const assets::NativeDirectory> source) {
    if (source == source_) return false;
    source_ = std::move(source);
    textures_.clear();
    title_font_.reset();
    error_.reset();
    damaged_.clear();
    finished_ = false;
    receiver_.reset();
    if (!source_) return true;
    auto [sender, receiver] = base::one_shot<LoadedMenuArt>();
    receiver_ = std::make_unique<base::OneShotReceiver<LoadedMenuArt>>(std::move(receiver));
    auto shared_sender = std::make_shared<base::OneShotSender<LoadedMenuArt>>(std::move(sender));
    // A thread that cannot start drops its sender, so the next poll finds the
    // channel closed and the menu finishes without art.
    (void)base::spawn_detached(std::string(kMenuArtThread), base::kDefaultStackBytes,
                               [shared_sender, index = source_] { run_loader(*index, *shared_sender); });
    return true;
}

// Returns true only in the call that uploads the message. While the channel is empty it asks for a
// later repaint, so polling continues without user input. A closed channel finishes the load
// without art.
bool MenuArt::poll(const ui::Context& ctx) {
    if (!receiver_) return false;
    std::optional<LoadedMenuArt> message;
    switch (receiver_->try_receive(message)) {
        case base::ReceiveState::Empty: ctx.request_repaint_after(kLoadingRepaint); return false;
        case base::ReceiveState::Disconnected:
            receiver_.reset();
            finished_ = true;
            return false;
        case base::ReceiveState::Received: break;
    }
    receiver_.reset();
    finished_ = true;
    upload(ctx, std::move(*message));
    return true;
}

// A text in place of the art sets the error but does not stop the icons and title font from being
// uploaded.
void MenuArt::upload(const ui::Context& ctx, LoadedMenuArt message) {
    damaged_ = std::move(message.damaged);
    if (auto* text = std::get_if<std::string>(&message.art)) {
        error_ = std::move(*text);
    } else {
        for (const auto& [name, image] : std::get<frontend::DerivedArt>(message.art))
            menu::menu_image_texture(textures_, ctx, name, image.width, image.height, image.pixels);
    }
    for (const auto& [key, image] : message.icons)
        menu::menu_image_texture(textures_, ctx, "weapon-" + key, image.width, image.height, image.pixels);
    if (message.title_font) {
        const Rgba& atlas = message.title_font->atlas;
        ui::ColorImage image = ui::ColorImage::from_rgba_unmultiplied({atlas.width, atlas.height}, atlas.pixels);
        ui::TextureHandle handle =
            menu::upload_texture(ctx, "menu-title-font", std::move(image),
                                 ui::TextureOptions{ui::TextureFilter::Nearest, ui::TextureFilter::Nearest,
                                                    ui::TextureWrapMode::ClampToEdge});
        // Reading handle.id() beside std::move(handle) is sound in either evaluation order:
        // std::move is only a cast, and the handle is moved inside the constructor, after both
        // arguments are evaluated.
        auto face = std::make_shared<FaceWithTexture>(title_face(*message.title_font, handle.id()), std::move(handle));
        // The shared pointer points at the face but owns the whole pair, so the texture lives as
        // long as any copy of the face.
        title_font_ = menu::SharedFace(face, &face->face);
    }
}

}  // namespace kx::client::menu_art
