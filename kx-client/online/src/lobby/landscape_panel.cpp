// The Landscape panel: the caption rule, the box's height, the one-picture
// cache keyed by the Setup's digest with its single preview worker, and the
// panel's drawing.
#include "kx/client/online/lobby/landscape_panel.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "online_look.hpp"

namespace kx::client::online::lobby {

namespace {

inline constexpr ui::Color32 kLandscapeBoxFill{13, 22, 48, 255};
inline constexpr ui::Color32 kLandscapeWaitInk{255, 250, 240, 0xB3};
// How long to wait before looking at a pending worker's result again.
inline constexpr ui::Duration kLandscapePoll{0, 100'000'000};
// Height of the host's link in units of u. landscape_box_height reserves it and landscape_panel
// places the link with it, so both must use this value.
inline constexpr float kLandscapeLinkRows = 1.8f;
inline constexpr std::string_view kLandscapePictureLabel = "Landscape picture";
inline constexpr std::string_view kNoLandscapeLabel = "No landscape yet";

// A failed or lost build: the cache empties and the digest is not tried again.
void landscape_build_failed(menu::LandscapePreviewState& state, const menu::SetupDigest& digest) {
    state.pending.reset();
    state.cache.reset();
    // Holds a single digest: a later failure replaces it, and the earlier Setup may then be tried
    // again.
    state.failed = digest;
}

}  // namespace

// Accepts both separators, so "maps\isle.dat" and "maps/isle.dat" both give "isle.dat". The result
// is a view into the argument and must not outlive it.
std::string_view landscape_file_name(std::string_view path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

LandscapeCaption landscape_caption(const network_lobby::NetworkSetup* setup) {
    if (setup == nullptr) return {"Waiting for the host's Setup", std::nullopt};
    // A terrain recipe outranks the landscape path, which is then not looked at.
    if (setup->terrain_recipe) {
        const auto& s = setup->terrain_recipe->settings;
        return {"Terrain editor landscape",
                fmt::format("{} theme · {} water", landscape_file_name(s.theme), landscape_file_name(s.water))};
    }
    const std::string_view path = setup->landscape.path;
    const std::string_view file = landscape_file_name(path);
    // The case of the name does not matter: "data/Land.dat" is titled "Current landscape" with the
    // whole path as its detail, while another file shows just its name.
    if (base::equal_ignoring_ascii_case(file, "land.dat")) return {"Current landscape", std::string(path)};
    return {std::string(file), std::nullopt};
}

// Keeps the 1920 by 696 shape across the full width unless the height runs short; 3.4 units stay
// free for the caption, and the link's height too for the host. With w 960, h 400 and u 20, the
// shape asks for 348 but the limit is 332, or 296 for the host.
float landscape_box_height(float w, float h, float u, bool host) {
    float box = std::min(w * 696.0f / 1920.0f, h - 3.4f * u);
    if (host) box = std::min(box, h - 3.4f * u - kLandscapeLinkRows * u);
    // A very low panel would otherwise give a negative height.
    return std::max(box, 0.0f);
}

// Setups that encode to the same bytes share a digest and therefore a picture. The result is empty
// when the Setup cannot be encoded.
std::optional<menu::SetupDigest> landscape_setup_digest(const network_lobby::NetworkSetup& setup) {
    const auto bytes = setup.encode();
    if (!bytes) return std::nullopt;
    return base::Sha256::digest(*bytes);
}

// The returned reference points into state.cache and holds until the cache is emptied or replaced.
const ui::TextureHandle& upload_landscape_preview(const ui::Context& ctx, menu::LandscapePreviewState& state,
                                                  const menu::SetupDigest& digest,
                                                  std::shared_ptr<const ui::ColorImage> image) {
    // Assigning over the cached handle releases the texture it held.
    ui::TextureHandle texture =
        menu::upload_shared_texture(ctx, kLandscapeTextureName, std::move(image), menu::kMenuImageOptions);
    state.cache.reset();
    state.cache.emplace(menu::LandscapePreviewState::Cached{digest, std::move(texture)});
    return state.cache->texture;
}

// Runs on each draw of the panel and moves the cache on by one step. The host builds the picture
// through a worker, while other players take the one received for the same digest. Picture is
// returned just when the cache holds this Setup's texture.
LandscapeShown find_landscape_picture(OnlineShell& shell, const ui::Context& ctx, menu::LandscapePreviewState& state,
                                      const network_lobby::NetworkSetup* setup, bool host) {
    if (setup == nullptr) return LandscapeShown::Nothing;
    const std::optional<menu::SetupDigest> encoded = landscape_setup_digest(*setup);
    if (!encoded) return LandscapeShown::Building;
    const menu::SetupDigest& digest = *encoded;
    // After a change of Setup the old texture stays cached but is not shown, so changing back
    // before a new one arrives needs no build.
    if (state.cache && state.cache->digest == digest) return LandscapeShown::Picture;

    if (!host) {
        std::shared_ptr<const ui::ColorImage> received =
            shell.received_preview ? shell.received_preview(digest) : nullptr;
        if (!received) return LandscapeShown::Building;
        upload_landscape_preview(ctx, state, digest, std::move(received));
        return LandscapeShown::Picture;
    }

    // One worker runs at a time. If the Setup changes from A to B during a build, B waits until
    // A's worker has answered or gone.
    if (state.pending) {
        const bool current = state.pending->digest == digest;
        std::optional<menu::LandscapeResult> result;
        switch (state.pending->result.try_receive(result)) {
            case base::ReceiveState::Empty:
                // This Setup's worker, or an older one that ends first.
                ctx.request_repaint_after(kLandscapePoll);
                return LandscapeShown::Building;
            case base::ReceiveState::Received:
                // Leaves the switch, so the old result is dropped, pending is cleared below, and
                // this same call can start the worker for the current Setup.
                if (!current) break;  // a late picture of an older Setup
                // Another alternative in the result and a null image both count as a failed build.
                if (auto* image = std::get_if<std::shared_ptr<const ui::ColorImage>>(&*result); image && *image) {
                    // The image already sits in the local result, so dropping the receiver does
                    // not lose it.
                    state.pending.reset();
                    upload_landscape_preview(ctx, state, digest, std::move(*image));
                    return LandscapeShown::Picture;
                }
                landscape_build_failed(state, digest);
                return LandscapeShown::Building;
            // The sender went away without a result. For the current Setup that is a failure; for
            // an older one it just frees the slot.
            case base::ReceiveState::Disconnected:
                if (!current) break;
                landscape_build_failed(state, digest);
                return LandscapeShown::Building;
        }
        state.pending.reset();
    }
    // Without this test, a Setup that cannot be built would start a new worker on one draw after
    // another.
    if (state.failed == digest) return LandscapeShown::Building;
    if (!shell.data_folder || !shell.preview_job) return LandscapeShown::Building;
    auto [sender, receiver] = base::one_shot<menu::LandscapeResult>();
    // The receiver is stored before the job gets the sender, so the wait is on record when the
    // work begins. The job ends it by sending a result or by dropping the sender.
    state.pending.emplace(menu::LandscapePreviewState::Pending{digest, std::move(receiver)});
    shell.preview_job(*setup, std::move(sender));
    ctx.request_repaint_after(kLandscapePoll);
    return LandscapeShown::Building;
}

// Lays out the box, the caption and the host's link from top to bottom. It does not carry out the
// link's action but appends it to acts for the caller.
void landscape_panel(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect content, const game_lobby::LobbyView& view,
                     std::vector<PanelAct>& acts) {
    const float u = frame.u;
    const bool host = view.snapshot.is_host;
    const network_lobby::NetworkSetup* setup = view.snapshot.setup.get();
    menu::LandscapePreviewState& state = shell.menu.online.landscape;
    const ui::Painter& painter = frame.ui.painter();

    const float box_h = landscape_box_height(content.width(), content.height(), u, host);
    const ui::Rect box{content.min, {content.max.x, content.min.y + box_h}};
    const auto outline = menu::rounded_rect_points(box, 0.3f * u);
    menu::paint_filled_polygon(painter, outline, menu::MenuFill::solid(kLandscapeBoxFill));

    const LandscapeShown shown = find_landscape_picture(shell, frame.ui.ctx(), state, setup, host);
    if (shown == LandscapeShown::Picture && state.cache) {
        // The picture is inset by one, which leaves a thin rim of the box's fill around it.
        painter.image(state.cache->texture.id(), box.shrink(1.0f), {{0.0f, 0.0f}, {1.0f, 1.0f}},
                      ui::Color32{255, 255, 255, 255});
    } else if (shown == LandscapeShown::Building) {
        const auto style = menu::MenuTextStyle::body(kLandscapeWaitInk);
        const ui::Vec2 size = menu::measure_menu_text(frame.ui.ctx(), kBuildingLandscapeText, style, 0.8f * u);
        const ui::Pos2 c = box.center();
        menu::paint_menu_text(painter, kBuildingLandscapeText, style, c.x - size.x / 2.0f, c.y - size.y / 2.0f,
                              0.8f * u);
    }

    // A screen reader hears what the box shows, and the caption beside it.
    const std::string_view box_label = shown == LandscapeShown::Picture    ? kLandscapePictureLabel
                                       : shown == LandscapeShown::Building ? kBuildingLandscapeText
                                                                           : kNoLandscapeLabel;
    menu::register_menu_widget(frame.ui, ui::Id::make("online-lobby-landscape"), box, ui::WidgetType::Image, box_label,
                               true);

    const LandscapeCaption caption = landscape_caption(setup);
    const auto title_style = menu::MenuTextStyle::display(look::kBodyInk);
    const float title_y = box.max.y + 0.5f * u;
    // A long file name is fitted to the panel's width, starting from 0.95 units.
    const float title_size =
        menu::fit_menu_text_size(frame.ui.ctx(), caption.title, title_style, 0.95f * u, content.width());
    menu::paint_menu_text(painter, caption.title, title_style, content.min.x, title_y, title_size);
    if (caption.detail)
        menu::paint_menu_text(painter, *caption.detail, menu::MenuTextStyle::body(look::kSecondaryInk), content.min.x,
                              title_y + 1.4f * u, 0.75f * u);
    const std::string caption_label = caption.detail ? fmt::format("Landscape: {} · {}", caption.title, *caption.detail)
                                                     : fmt::format("Landscape: {}", caption.title);
    menu::register_menu_widget(
        frame.ui, ui::Id::make("online-lobby-landscape-caption"),
        {{content.min.x, title_y}, {content.max.x, title_y + (caption.detail ? 2.2f : 1.2f) * u}},
        ui::WidgetType::Label, caption_label, true);

    if (host) {
        // Anchored to the bottom edge, in the strip that landscape_box_height left free for the
        // host.
        const ui::Rect link{{content.min.x, content.max.y - kLandscapeLinkRows * u}, content.max};
        const menu::MenuInteraction edit = menu::menu_option_row(frame, ui::Id::make("online-lobby-edit-setup"), link,
                                                                 "Change in Play setup ›", 4, true);
        if (edit.activated) acts.emplace_back(OpenPlaySetup{});
    }
}

}  // namespace kx::client::online::lobby
