// The received landscape's picture: the folder-change rule, the check asked
// for each frame, the one texture per Setup digest and the black box.
#include "kx/client/multiplayer_pages/joiner_view/received_landscape_preview.hpp"

#include "kx/base/sha256.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::multiplayer_pages::joiner_view {

namespace {

constexpr float kPictureInset = 3.0f;

// A new game-data folder: nothing rebuilt from the old one is kept.
void follow_data_folder(ReceivedLandscapeSource& source) {
    if (source.cache.data_folder_seen == source.data_folder) return;
    source.cache.texture.reset();
    source.cache.texture_digest = {};
    if (source.forget_check) source.forget_check();
    source.cache.data_folder_seen = source.data_folder;
}

// Makes the texture once per digest from the check's finished rebuild.
void upload_rebuilt(ReceivedLandscapeSource& source, const ui::Ui& ui, const SetupDigest& digest) {
    if (!source.rebuilt) return;
    const std::optional<RebuiltLandscape> image = source.rebuilt();
    if (!image || image->digest != digest || !image->rgba) return;
    if (source.cache.texture && source.cache.texture_digest == digest) return;
    if (image->rgba->size() != static_cast<std::size_t>(image->width) * image->height * 4) return;
    auto pixels = std::make_shared<const ui::ColorImage>(
        ui::ColorImage::from_rgba_unmultiplied({image->width, image->height}, *image->rgba));
    source.cache.texture.reset();
    source.cache.texture = ui.ctx().add_named_texture(kReceivedLandscapeTexture, ui::ImageData(pixels), {});
    source.cache.texture_digest = digest;
}

}  // namespace

void received_landscape_preview(ReceivedLandscapeSource& source, ui::Ui& ui, ui::Rect rect,
                                const network_lobby::NetworkSetup* setup) {
    // 1. The folder-change rule.
    follow_data_folder(source);

    // 2. The Setup's digest, the check, and the texture of its rebuild.
    std::optional<SetupDigest> digest;
    if (setup) {
        if (auto encoded = setup->encode()) {
            digest = base::Sha256::digest(*encoded);
            if (source.check) source.check(*setup, *digest);
            upload_rebuilt(source, ui, *digest);
        }
    }

    // 3-4. The black box, and the picture only of this very Setup.
    frontend::paint_classic_bevel(ui.painter(), rect, true, ui::Color32::kBlack);
    if (digest && source.cache.texture && source.cache.texture_digest == *digest)
        ui.painter().image(source.cache.texture->id(), rect.shrink(kPictureInset), ui::Rect{{0, 0}, {1, 1}},
                           ui::Color32::from_rgb(255, 255, 255));

    // 5-6. Sensed without clicks, named for the screen reader.
    const ui::Id id = ui::Id::child_str(ui.id(), "received-landscape-preview");
    const ui::Response r = ui.interact(rect, id, ui::Sense::hover());
    ui.ctx().register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Image, true, "Host landscape preview"));
    frontend::register_original_control(
        ui, r, setup && source.help ? std::optional<std::string_view>(*source.help) : std::nullopt);
}

}  // namespace kx::client::multiplayer_pages::joiner_view
