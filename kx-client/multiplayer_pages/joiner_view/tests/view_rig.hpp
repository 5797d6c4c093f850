// The Host Setup view and the received preview over their own state, run
// frame by frame headless: the joiner's cached Setup, a stand-in for the
// shell's Setup check (it records what it is asked and hands back the
// rebuilt landscape a test sets), the cues asked for and the last frame's
// accessibility tree and shapes.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/multiplayer_pages/joiner_view/host_setup_view.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::multiplayer_pages::joiner_view::testing {

// A Setup that encodes: a landscape and a sprite archive path.
inline network_lobby::NetworkSetup sample_setup(std::string landscape = "Landscapes/Hill.lnd") {
    network_lobby::NetworkSetup s;
    s.landscape.path = std::move(landscape);
    s.sprite_archive.path = "Sprites/Sprites.dir";
    return s;
}

inline std::shared_ptr<const network_lobby::NetworkSetup> shared(network_lobby::NetworkSetup s) {
    return std::make_shared<const network_lobby::NetworkSetup>(std::move(s));
}

struct ViewRig {
    ui::Context ctx;
    frontend::MenuPanel panel;
    game_lobby::HostSetupViewCache cache;
    std::uint8_t tab = kOptionsTab;
    std::size_t weapon_row = 0;
    ReceivedLandscapeCache preview;
    int folder_a = 0, folder_b = 0;
    const void* folder = &folder_a;
    int forgets = 0;
    std::vector<SetupDigest> checks;
    std::optional<RebuiltLandscape> rebuilt;
    std::vector<std::uint32_t> cues;
    std::optional<std::string> help = std::string("Shows the host's landscape.");
    bool drawn = false;
    ui::FrameOutput out;
    double time = 10.0;

    ViewRig() { ctx.set_accessibility_active(true); }

    ReceivedLandscapeSource source() {
        return ReceivedLandscapeSource{
            .cache = preview,
            .data_folder = folder,
            .forget_check =
                [this] {
                    ++forgets;
                    rebuilt.reset();
                },
            .check = [this](const network_lobby::NetworkSetup&, const SetupDigest& d) { checks.push_back(d); },
            .rebuilt = [this] { return rebuilt; },
            .help = help};
    }

    void frame(std::vector<ui::Event> events = {}, double advance = 0.1) {
        time += advance;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 600}};
        raw.events = std::move(events);
        out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            ReceivedLandscapeSource preview_source = source();
            HostSetupViewSource s{
                panel, tab, cache, weapon_row, preview_source, [this](std::uint32_t cue) { cues.push_back(cue); }};
            const frontend::Layout layout(std::nullopt, ui::Pos2{0, 0});
            drawn = host_setup_view(s, u, layout);
        });
    }

    // The rebuilt landscape of `setup`, 2 × 1 pixels.
    void rebuild(const network_lobby::NetworkSetup& setup) {
        RebuiltLandscape r;
        r.digest = *setup.digest();
        r.width = 2;
        r.height = 1;
        r.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(8, 200));
        rebuilt = r;
    }

    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    std::optional<ui::Id> node_id(std::string_view label) const {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == label) return id;
        return std::nullopt;
    }
    // A node whose description is the text (list rows and message panels).
    const ui::AccessNode* described(std::string_view text) const {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.description == text) return &n;
        return nullptr;
    }
    // The accessible texts of the list rows, in position order, of the list titled `title`.
    std::vector<std::string> rows(std::string_view title) const {
        std::map<ui::Id, const ui::AccessNode*> by_id;
        for (const auto& [id, n] : out.accessibility_update->nodes) by_id[id] = &n;
        std::vector<std::pair<std::uint32_t, std::string>> found;
        for (const auto& [id, n] : out.accessibility_update->nodes) {
            if (n.label != title) continue;
            for (const ui::Id child : n.children) {
                const auto it = by_id.find(child);
                if (it != by_id.end() && it->second->role == ui::Role::ListOption)
                    found.emplace_back(it->second->position_in_set.value_or(0), it->second->description.value_or(""));
            }
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> texts;
        for (auto& f : found) texts.push_back(std::move(f.second));
        return texts;
    }
    ui::Pos2 centre_of(const ui::AccessNode& n) const {
        const ui::AccessBounds b = *n.bounds;
        return {static_cast<float>((b.left + b.right) / 2), static_cast<float>((b.top + b.bottom) / 2)};
    }
    static std::vector<ui::Event> click(ui::Pos2 at) {
        return {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true),
                ui::Event::button(at, ui::PointerButton::Primary, false)};
    }
    // Whether a shape of this frame paints the texture.
    bool painted(ui::TextureId id) const {
        const auto uses = [&](const auto& self, const ui::Shape& s) -> bool {
            if (const auto* m = s.get_if<ui::Shape::Mesh>()) return m->mesh && m->mesh->texture_id == id;
            if (const auto* g = s.get_if<ui::Shape::Group>()) {
                for (const ui::Shape& inner : g->shapes)
                    if (self(self, inner)) return true;
            }
            return false;
        };
        for (const ui::ClippedShape& c : out.shapes)
            if (uses(uses, c.shape)) return true;
        return false;
    }
    std::size_t uploads() const { return out.textures_delta.set.size(); }
};

}  // namespace kx::client::multiplayer_pages::joiner_view::testing
