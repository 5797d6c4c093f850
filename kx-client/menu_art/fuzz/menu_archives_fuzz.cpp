// Fuzz target: the menu art's loads of whole archives from the data folder.
// The first byte picks the file the rest replaces: a landscape theme's
// LEVEL.DIR (with a small valid water archive beside it), the water's
// Water.dir (beside a small valid theme archive), or the graphics archive
// Gfx.dir, read for the diorama's sheets and for the title screen's icons
// and title font. A load ends with its artwork or a sentence; every image
// holds four bytes a pixel of its size, every sheet's atlas four bytes a
// pixel of its cells, within the atlas bound; a problem is a sentence.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "kx/assets/asset_source.hpp"
#include "kx/base/check.hpp"
#include "kx/client/menu_art/art_loader.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/formats/font_style.hpp"

#include "menu_archives.hpp"

namespace art = kx::client::menu_art;
namespace files = kx::client::menu_art::fuzz_archives;

namespace {

void check_image(const art::Rgba& image) {
    KX_CHECK(image.pixels.size() == image.width * image.height * 4, "an image holds four bytes a pixel");
}

void check_sheet(const art::Sheet& sheet) {
    KX_CHECK(sheet.pixels.size() == sheet.atlas_width * sheet.atlas_height * 4, "an atlas holds four bytes a pixel");
    KX_CHECK(sheet.atlas_width * sheet.atlas_height <= art::kAtlasMaxPixels, "an atlas keeps within its bound");
    KX_CHECK(!sheet.frames.empty() && sheet.columns >= 1, "a sheet has a frame and a column");
}

void check_problems(const std::vector<std::string>& problems) {
    for (const std::string& p : problems) KX_CHECK(!p.empty(), "a problem says what it is");
}

void theme(const files::MemorySource& source) {
    auto loaded = art::ThemeArt::load(source, files::kLevelDir, files::kWaterDir);
    if (!loaded) {
        KX_CHECK(!loaded.error().empty(), "a refused theme says why");
        return;
    }
    KX_CHECK(loaded->id == "pirate", "a theme's id is its folder's");
    check_image(loaded->soil);
    for (const auto* image : {&loaded->grass, &loaded->gradient, &loaded->water_fill})
        if (*image) check_image(**image);
    for (const auto* sheet : {&loaded->back, &loaded->debris, &loaded->water_layer})
        if (*sheet) check_sheet(**sheet);
    for (std::size_t k = 0; k < loaded->objects.size(); ++k) {
        check_image(loaded->objects[k].second);
        KX_CHECK(k == 0 || loaded->objects[k - 1].first < loaded->objects[k].first, "objects are sorted by name");
    }
    check_problems(loaded->problems);
}

void graphics(const files::MemorySource& source) {
    if (auto loaded = art::GfxArt::load(source)) {
        for (const art::SheetMap* sheets : {&loaded->kelbo, &loaded->effects})
            for (const auto& [key, sheet] : *sheets) check_sheet(sheet);
        check_problems(loaded->problems);
    } else {
        KX_CHECK(!loaded.error().empty(), "a refused graphics archive says why");
    }
    const art::LoadedMenuArt menu = art::load_menu_art(source);
    for (const auto& [key, icon] : menu.icons) check_image(icon);
    if (menu.title_font) {
        check_image(menu.title_font->atlas);
        KX_CHECK(menu.title_font->atlas.height <= art::kFontAtlasMaxHeight, "a font atlas keeps within its height");
        KX_CHECK(menu.title_font->font && menu.title_font->rects.size() == menu.title_font->font->glyphs.size(),
                 "a font atlas has a place for every glyph");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const std::map<std::string, std::vector<std::uint8_t>, std::less<>> base = files::base_files();
    const std::string_view replaced = files::kRoles[data[0] % files::kRoles.size()];
    const files::MemorySource source(base, replaced, std::span(data + 1, size - 1));
    if (replaced == files::kGfxPath)
        graphics(source);
    else
        theme(source);
    return 0;
}
