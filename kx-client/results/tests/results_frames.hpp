// Runs original-look results pieces through whole headless frames and reads
// back what they drew: the painted texts and the accessibility nodes, by
// which a test clicks a control as a screen reader would.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/ui.hpp"

#include "frame_harness.hpp"

namespace kx::client::results::testing {

struct ResultsFrames {
    ui::testing::FrameHarness h;
    ui::FrameOutput out;
    ui::Rect page{{0, 0}, {640, 480}};

    ResultsFrames() { h.ctx.set_accessibility_active(true); }

    // One frame; `body` runs once a pass in a region over `page`.
    ui::FrameOutput& frame(const std::function<void(ui::Ui&)>& body, std::vector<ui::Event> events = {}) {
        out = h.run(std::move(events), [&](const ui::Context& ctx, int) {
            ui::UiOptions o;
            o.max_rect = page;
            ui::Ui ui = ui::Ui::create(ctx, ui::Id::make(std::string_view("results-page")), o);
            body(ui);
        });
        return out;
    }

    std::vector<std::pair<ui::Id, ui::AccessNode>> nodes(std::string_view label) const {
        std::vector<std::pair<ui::Id, ui::AccessNode>> found;
        if (!out.accessibility_update) return found;
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == label) found.emplace_back(id, n);
        return found;
    }
    std::optional<ui::AccessNode> node(std::string_view label) const {
        auto found = nodes(label);
        if (found.empty()) return std::nullopt;
        return found.front().second;
    }
    bool shown(std::string_view label) const { return node(label).has_value(); }
    // A node by its name, or a plain label by its text (labels publish their
    // text as the node's value).
    std::optional<ui::AccessNode> text_node(std::string_view text) const {
        if (auto n = node(text)) return n;
        if (out.accessibility_update)
            for (const auto& [id, n] : out.accessibility_update->nodes)
                if (n.value == text) return n;
        return std::nullopt;
    }
    bool shows(std::string_view text) const { return text_node(text).has_value(); }
    bool enabled(std::string_view label) const {
        const auto n = node(label);
        return n && !n->disabled;
    }
    // The accessibility click on the labelled control of the last frame.
    ui::Event click(std::string_view label) const {
        const auto found = nodes(label);
        EXPECT_FALSE(found.empty()) << label;
        return ui::Event::accessibility(found.empty() ? ui::Id::from_value(1) : found.front().first,
                                        ui::action::kClick);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> v;
        for (const auto& s : out.shapes)
            if (const auto* t = s.shape.get_if<ui::Shape::Text>()) v.emplace_back(t->galley->text());
        return v;
    }
    bool painted(std::string_view text) const {
        for (const auto& t : texts())
            if (t == text) return true;
        return false;
    }
};

}  // namespace kx::client::results::testing
