// Small fixtures for the team views' tests: a team record with chosen
// history words, a library of such teams, the frontend resources built from
// a menu bundle of the tests' own, and a bare frame with its accessibility
// nodes looked up by label.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/frontend_menu/menu_textures.hpp"
#include "kx/client/team_library/competition.hpp"
#include "kx/client/team_library/team_editor.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::team_editor::testing {

// Played, won, lost, drawn, kills, killed, difference, points.
using Counters = std::array<std::int32_t, 8>;
inline constexpr std::array<std::size_t, 8> kCounterOffsets{404, 364, 360, 368, 376, 380, 400, 408};

inline team_library::TeamRecord team_record(std::string_view name, std::int32_t cpu_word, Counters counters = {}) {
    team_library::TeamRecord record = team_library::new_team_record();
    std::fill(record.begin() + 2, record.begin() + 68, std::uint8_t{0});
    std::copy(name.begin(), name.end(), record.begin() + 2);
    team_library::set_record_word(record, team_library::kCpuWordOffset, cpu_word);
    for (std::size_t k = 0; k < counters.size(); ++k)
        team_library::set_record_word(record, kCounterOffsets[k], counters[k]);
    return record;
}

inline team_library::TeamLibrary library_of(const std::vector<team_library::TeamRecord>& records) {
    team_library::TeamLibrary library;
    for (const team_library::TeamRecord& record : records) (void)library.insert(record);
    return library;
}

inline frontend_menu::MenuImage blank_image(std::uint16_t id, std::uint16_t width, std::uint16_t height) {
    return {std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0), id, width, height};
}

// The frontend resources of `assets` as the pages see them.
inline frontend::MenuPanel menu_panel(const ui::Context& ctx, frontend_menu::MenuAssets assets) {
    frontend::MenuPanel panel;
    frontend_menu::MenuTextures textures = frontend_menu::make_menu_textures(assets, ctx);
    panel.icons = std::move(textures.icons);
    panel.menu_images = std::move(textures.menu);
    panel.bundle = std::make_shared<const frontend_menu::MenuAssets>(std::move(assets));
    return panel;
}

struct BareFrame {
    ui::Context ctx;
    ui::FrameOutput last;
    ui::Rect screen{{0, 0}, {1000, 700}};

    BareFrame() { ctx.set_accessibility_active(true); }
    void run(const std::function<void(ui::Ui&)>& draw, std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), draw);
    }
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label || (!n.label && n.value == label)) return &n;
        return nullptr;
    }
    // The values of the nodes whose label ends with `suffix`, top to bottom.
    std::vector<std::string> values_down(std::string_view suffix) const {
        std::vector<std::pair<std::int64_t, std::string>> found;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label && n.label->ends_with(suffix) && n.bounds)
                found.emplace_back(static_cast<std::int64_t>(n.bounds->top), n.value.value_or(""));
        std::ranges::stable_sort(found, {}, &std::pair<std::int64_t, std::string>::first);
        std::vector<std::string> values;
        for (auto& [top, value] : found) values.push_back(std::move(value));
        return values;
    }
    // The labels of the nodes whose label ends with `suffix`, top to bottom.
    std::vector<std::string> labels_down(std::string_view suffix) const {
        std::vector<std::pair<std::int64_t, std::string>> found;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label && n.label->ends_with(suffix) && n.bounds)
                found.emplace_back(static_cast<std::int64_t>(n.bounds->top), *n.label);
        std::ranges::stable_sort(found, {}, &std::pair<std::int64_t, std::string>::first);
        std::vector<std::string> labels;
        for (auto& [top, label] : found) labels.push_back(std::move(label));
        return labels;
    }
    // The texture coordinates' left edges of the meshes painted with `texture`, in paint order.
    std::vector<float> uv_lefts(ui::TextureId texture) const {
        std::vector<float> lefts;
        for (const ui::ClippedShape& shape : last.shapes)
            if (const auto* mesh = shape.shape.get_if<ui::Shape::Mesh>();
                mesh && mesh->mesh && mesh->mesh->texture_id == texture && !mesh->mesh->vertices.empty())
                lefts.push_back(mesh->mesh->vertices.front().uv.x);
        return lefts;
    }
};

}  // namespace kx::client::team_editor::testing
