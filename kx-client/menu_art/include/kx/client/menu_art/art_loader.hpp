// The menu's artwork made once per data folder on a detached "menu-art"
// thread: the cut-outs derived from the frontend executable, fourteen weapon
// icons and the title font from the graphics archive. The thread sends one
// message; the main thread uploads everything as named textures in `poll`.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kx/client/menu_art/frontend.hpp"
#include "kx/client/menu_art/rgba.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::assets {
class AssetSource;
class NativeDirectory;
}  // namespace kx::assets

namespace kx::base {
template <class T>
class OneShotReceiver;
}

namespace kx::formats {
struct BitmapFont;
}

namespace kx::ui {
class Context;
}

namespace kx::client::menu_art {

inline constexpr std::string_view kMenuArtThread = "menu-art";
// The artwork's failure when memory runs out while it loads.
inline constexpr std::string_view kMenuArtOutOfMemory = "Not enough memory to load the menu artwork.";
// Bounds on the title font's atlas.
inline constexpr std::int32_t kFontGlyphMaxWidth = 254;
inline constexpr std::size_t kFontAtlasMaxHeight = 4096;
inline constexpr std::size_t kFontAtlasColumns = 16;

// The title font prepared for upload: every glyph in one atlas and its place
// there in texture coordinates, in glyph order.
struct FontAtlas {
    Rgba atlas;
    std::vector<ui::Rect> rects;
    std::shared_ptr<const formats::BitmapFont> font;
};

// The graphics archive the icons and the title font come from.
inline constexpr std::string_view kMenuArtGfxArchive = "Data/Gfx/Gfx.dir";

// The one message of the loader.
struct LoadedMenuArt {
    std::variant<frontend::DerivedArt, std::string> art;
    std::map<std::string, Rgba, std::less<>> icons;
    std::optional<FontAtlas> title_font;
    // The icons and the font that are in the archive but did not decode
    // (a 1-bit icon, which the menu leaves out as it is, is not damaged).
    std::vector<DamagedArtMember> damaged;
};

// The atlas of a parsed font, or nothing when a glyph is too wide, the atlas
// too high, a glyph's pixels miscounted or an index past the palette.
std::optional<FontAtlas> build_font_atlas(std::shared_ptr<const formats::BitmapFont> font);
// The same, with the reason when there is no atlas.
std::expected<FontAtlas, std::string> font_atlas(std::shared_ptr<const formats::BitmapFont> font);
// An 8-bit icon image; nothing on any fault (1-bit images included).
std::optional<Rgba> decode_icon(std::span<const std::uint8_t> bytes);
// The loader's whole work over one data folder, as the thread runs it.
LoadedMenuArt load_menu_art(const assets::AssetSource& source);
// The uploaded face of a font atlas.
menu::bitmap_text::Face title_face(const FontAtlas& atlas, ui::TextureId texture);

class MenuArt {
public:
    MenuArt();
    ~MenuArt();
    MenuArt(const MenuArt&) = delete;
    MenuArt& operator=(const MenuArt&) = delete;

    // Called every frame; a new index drops everything and starts one loader.
    // True when that dropped or changed what `textures` and `title_font` hold.
    bool set_source(std::shared_ptr<const assets::NativeDirectory> source);
    // Collects the loader's message and uploads it on the main thread; true
    // when the message arrived.
    bool poll(const ui::Context& ctx);

    bool loading() const { return receiver_ != nullptr; }
    bool finished() const { return finished_; }
    const menu::MenuArt& textures() const { return textures_; }
    const menu::SharedFace& title_font() const { return title_font_; }
    const std::optional<std::string>& error() const { return error_; }
    // The damaged icons and font of the last message, handed over once.
    std::vector<DamagedArtMember> take_damaged() { return std::exchange(damaged_, {}); }
    const std::shared_ptr<const assets::NativeDirectory>& source() const { return source_; }

private:
    void upload(const ui::Context& ctx, LoadedMenuArt message);

    std::shared_ptr<const assets::NativeDirectory> source_;
    std::unique_ptr<base::OneShotReceiver<LoadedMenuArt>> receiver_;
    menu::MenuArt textures_;
    menu::SharedFace title_font_;
    std::optional<std::string> error_;
    std::vector<DamagedArtMember> damaged_;
    bool finished_ = false;
};

}  // namespace kx::client::menu_art
