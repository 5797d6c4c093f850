#include "kx/ui/accessibility.hpp"

#include <gtest/gtest.h>

#include "frame_harness.hpp"
#include "kx/ui/scroll.hpp"

namespace kx::ui {
namespace {

using testing::FrameHarness;
using testing::widget;

const Id kA = Id::make("a");
const Id kB = Id::make("b");
const Id kC = Id::make("c");
const Id kRegion = Id::make("region");
const Id kOther = Id::make("other-region");
const Rect kRect{{10, 10}, {50, 30}};

// Runs one frame with accessibility on and returns its update.
TreeUpdate tree_of(FrameHarness& h, const std::function<void(const Context&)>& ui, std::vector<Event> events = {}) {
    h.ctx.set_accessibility_active(true);
    FrameOutput out = h.run(std::move(events), [&](const Context& ctx, int) { ui(ctx); });
    EXPECT_TRUE(out.accessibility_update.has_value());
    return out.accessibility_update.value_or(TreeUpdate{});
}

std::vector<Id> sorted(std::vector<Id> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(Accessibility, EmptyPassHasOnlyTheFocusedWindow) {
    FrameHarness h;
    const TreeUpdate u = tree_of(h, [](const Context&) {});
    ASSERT_EQ(u.nodes.size(), 1u);
    EXPECT_EQ(u.nodes[0].first, accessible_window_id());
    EXPECT_EQ(u.nodes[0].second.role, Role::WindowRoot);
    EXPECT_EQ(u.focus, accessible_window_id());
    ASSERT_TRUE(u.tree.has_value());
    EXPECT_EQ(u.tree->root, accessible_window_id());
    EXPECT_EQ(u.tree->toolkit_name, "Davove 2 UI");
    EXPECT_FALSE(u.tree->toolkit_version.has_value());
}

TEST(Accessibility, NoUpdateWhileInactive) {
    FrameHarness h;
    EXPECT_FALSE(h.run({}, [](const Context&, int) {}).accessibility_update.has_value());
}

TEST(Accessibility, RolesLabelsValuesAndActions) {
    FrameHarness h;
    const TreeUpdate u = tree_of(h, [](const Context& ctx) {
        ctx.register_widget(kA, kRect, WidgetInfo::labelled(WidgetType::Label, true, "Hello"));
        ctx.register_widget(kB, kRect, WidgetInfo::labelled(WidgetType::Button, true, "Play"));
        ctx.register_widget(kC, kRect, WidgetInfo::text_edit("Name", true, std::nullopt, "Ann"));
        WidgetInfo odd = WidgetInfo::labelled(static_cast<WidgetType>(12), true, "odd");
        ctx.register_widget(Id::make("odd"), kRect, odd);
    });
    const AccessNode* label = u.find(kA);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role, Role::StaticText);
    EXPECT_EQ(label->value, "Hello");
    EXPECT_FALSE(label->label.has_value());
    EXPECT_EQ(label->actions, 0);
    const AccessNode* button = u.find(kB);
    EXPECT_EQ(button->role, Role::Button);
    EXPECT_EQ(button->label, "Play");
    EXPECT_TRUE(button->supports(AccessAction::Click));
    EXPECT_TRUE(button->supports(AccessAction::Focus));
    EXPECT_EQ(button->bounds, (AccessBounds{10, 10, 50, 30}));
    const AccessNode* edit = u.find(kC);
    EXPECT_EQ(edit->role, Role::TextField);
    EXPECT_EQ(edit->value, "Ann");
    EXPECT_TRUE(edit->supports(AccessAction::Focus));
    EXPECT_FALSE(edit->supports(AccessAction::Click));
    EXPECT_EQ(u.find(Id::make("odd"))->role, Role::StaticText);
}

TEST(Accessibility, RolesOfEveryWidgetType) {
    const std::pair<WidgetType, Role> table[] = {
        {WidgetType::Checkbox, Role::CheckBox},
        {WidgetType::RadioButton, Role::RadioButton},
        {WidgetType::Trackbar, Role::Slider},
        {WidgetType::NumericField, Role::Slider},
        {WidgetType::ChoiceDropdown, Role::PopupButton},
        {WidgetType::SectionHeader, Role::Button},
        {WidgetType::Image, Role::Image},
    };
    for (auto [type, role] : table) {
        FrameHarness h;
        const TreeUpdate u = tree_of(h, [&](const Context& ctx) {
            WidgetInfo info = WidgetInfo::labelled(type, true, "w");
            info.value = 3.5;
            info.selected = true;
            ctx.register_widget(kA, kRect, info);
        });
        const AccessNode* n = u.find(kA);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->role, role) << int(type);
        EXPECT_EQ(n->numeric_value, 3.5);
        EXPECT_EQ(n->toggled, true);
    }
}

TEST(Accessibility, WindowChildrenAscendAndPlacementOrderIsKept) {
    FrameHarness h;
    const TreeUpdate u = tree_of(h, [](const Context& ctx) {
        ctx.register_widget(kC, kRect, WidgetInfo::labelled(WidgetType::Button, true, "c"));
        ctx.register_widget(kA, kRect, WidgetInfo::labelled(WidgetType::Button, true, "a"));
        ctx.set_accessibility_parent(kC, kRegion);
        ctx.set_accessibility_parent(kA, kRegion);
        ctx.set_accessibility_parent(kC, kRegion);  // listed once
        ctx.set_accessibility_parent(kB, kB);       // placing under itself does nothing
        ctx.register_widget(kB, kRect, WidgetInfo::labelled(WidgetType::Button, true, "b"));
    });
    EXPECT_EQ(u.find(kRegion)->children, (std::vector<Id>{kC, kA}));
    EXPECT_EQ(u.find(kRegion)->role, Role::Unknown);
    EXPECT_EQ(u.nodes[0].second.children, sorted({kRegion, kB}));
    for (std::size_t i = 2; i < u.nodes.size(); ++i) EXPECT_LT(u.nodes[i - 1].first, u.nodes[i].first);
}

TEST(Accessibility, ReparentingMovesTheNode) {
    FrameHarness h;
    const TreeUpdate u = tree_of(h, [](const Context& ctx) {
        ctx.set_accessibility_parent(kA, kRegion);
        ctx.set_accessibility_parent(kB, kRegion);
        ctx.set_accessibility_parent(kA, kOther);
    });
    EXPECT_EQ(u.find(kRegion)->children, std::vector<Id>{kB});
    EXPECT_EQ(u.find(kOther)->children, std::vector<Id>{kA});
}

TEST(Accessibility, EditedChildrenWithoutNodesAreDropped) {
    FrameHarness h;
    const Id ghost = Id::make("ghost");
    const TreeUpdate u = tree_of(h, [&](const Context& ctx) {
        ctx.set_accessibility_parent(kA, kOther);
        ctx.register_widget(kB, kRect, WidgetInfo::labelled(WidgetType::Button, true, "b"));
        ctx.edit_accessible_node(kRegion, [&](AccessNode& n) { n.children = {ghost, kA, kB}; });
    });
    EXPECT_EQ(u.find(kRegion)->children, (std::vector<Id>{kA, kB}));
    EXPECT_EQ(u.find(ghost), nullptr);
    // The edit took A from its earlier parent.
    EXPECT_TRUE(u.find(kOther)->children.empty());
    EXPECT_EQ(u.nodes[0].second.children, sorted({kRegion, kOther}));
}

TEST(Accessibility, SecondRegistrationKeepsRelationsAndAbsentProperties) {
    FrameHarness h;
    const TreeUpdate u = tree_of(h, [](const Context& ctx) {
        WidgetInfo first = WidgetInfo::labelled(WidgetType::Checkbox, true, "first");
        first.selected = true;
        ctx.register_widget(kA, kRect, first);
        ctx.set_accessibility_parent(kB, kA);
        widget(ctx, kA, kRect).labelled_by(kC);
        WidgetInfo second;
        second.widget_type = WidgetType::Button;
        second.enabled = false;
        ctx.register_widget(kA, {{0, 0}, {1, 1}}, second);
    });
    const AccessNode* n = u.find(kA);
    EXPECT_EQ(n->role, Role::Button);
    EXPECT_EQ(n->label, "first");
    EXPECT_EQ(n->toggled, true);
    EXPECT_TRUE(n->disabled);
    EXPECT_EQ(n->bounds, (AccessBounds{0, 0, 1, 1}));
    EXPECT_EQ(n->children, std::vector<Id>{kB});
    EXPECT_EQ(n->labelled_by, std::vector<Id>{kC});
}

TEST(Accessibility, LabelledByOnAMissingNodeCreatesAnUnknownOne) {
    FrameHarness h;
    Response r;
    const TreeUpdate u = tree_of(h, [&](const Context& ctx) {
        r = widget(ctx, kA, kRect);
        r.labelled_by(kB).labelled_by(kC);
    });
    const AccessNode* n = u.find(kA);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, Role::Unknown);
    EXPECT_EQ(n->labelled_by, std::vector<Id>{kC});
    EXPECT_EQ(u.nodes[0].second.children, std::vector<Id>{kA});
}

TEST(Accessibility, BlockedWidgetsRegisterDisabled) {
    FrameHarness h;
    const LayerId popup = LayerId::floating(Id::make("popup"));
    auto ui = [&](const Context& ctx) {
        widget(ctx, kA, kRect);
        ctx.register_widget(kA, kRect, WidgetInfo::labelled(WidgetType::Button, true, "below"));
        ctx.interact(kRect, testing::kScreen, kB, Sense::clickable(), true, popup, {});
        ctx.register_widget(kB, kRect, WidgetInfo::labelled(WidgetType::Button, true, "in pop-up"));
        ctx.set_modal_layer(popup);
    };
    TreeUpdate u = tree_of(h, ui);  // the modal layer is declared after A registered
    EXPECT_TRUE(u.find(kA)->disabled);
    EXPECT_FALSE(u.find(kB)->disabled);
    u = tree_of(h, ui);  // from the second frame A is blocked when it registers
    EXPECT_TRUE(u.find(kA)->disabled);
}

// Rows of a scrolled list: one wholly in the view, one half under the view's
// bottom edge (a fixed footer below it), one scrolled out of it.
TEST(Accessibility, ScrolledWidgetsReportWhatTheirViewShows) {
    FrameHarness h;
    const Rect view{{0, 100}, {200, 300}};
    const std::vector<ScrollAncestor> in_view{{view, kRegion, {0, 40}, false, true}};
    const Rect whole{{10, 120}, {190, 150}};
    const Rect half{{10, 280}, {190, 320}};
    const Rect out{{10, 340}, {190, 370}};
    const TreeUpdate u = tree_of(h, [&](const Context& ctx) {
        const LayerId base = LayerId::base(Id::make("root"));
        for (const auto& [id, rect] : {std::pair{kA, whole}, std::pair{kB, half}, std::pair{kC, out}}) {
            ctx.interact(rect, view, id, Sense::clickable(), true, base, in_view);
            ctx.register_widget(id, rect, WidgetInfo::labelled(WidgetType::Button, true, "row"));
        }
        // A widget outside any scrolling area keeps its whole rectangle, even
        // past the window's edge.
        widget(ctx, kOther, {{10, 460}, {190, 500}});
        ctx.register_widget(kOther, {{10, 460}, {190, 500}}, WidgetInfo::labelled(WidgetType::Button, true, "Exit"));
    });
    EXPECT_EQ(u.find(kA)->bounds, (AccessBounds{10, 120, 190, 150}));
    EXPECT_FALSE(u.find(kA)->offscreen);
    EXPECT_EQ(u.find(kB)->bounds, (AccessBounds{10, 280, 190, 300}));
    EXPECT_FALSE(u.find(kB)->offscreen);
    EXPECT_TRUE(u.find(kC)->offscreen);
    EXPECT_EQ(u.find(kOther)->bounds, (AccessBounds{10, 460, 190, 500}));
}

TEST(Accessibility, FocusOfTheUpdate) {
    FrameHarness h;
    h.ctx.set_focus(kA);
    TreeUpdate u = tree_of(h, [](const Context& ctx) {
        widget(ctx, kA, kRect);
        ctx.register_widget(kA, kRect, WidgetInfo::labelled(WidgetType::Button, true, "a"));
    });
    EXPECT_EQ(u.focus, kA);
    h.ctx.set_focus(kB);
    u = tree_of(h, [](const Context& ctx) { widget(ctx, kA, kRect); });
    EXPECT_EQ(u.focus, accessible_window_id());
}

TEST(Accessibility, EachPassStartsAFreshTree) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    const FrameOutput out = h.run({}, [](const Context& ctx, int pass) {
        if (pass == 0) {
            ctx.register_widget(kA, kRect, WidgetInfo::labelled(WidgetType::Button, true, "first pass"));
            ctx.request_another_pass();
        } else {
            ctx.register_widget(kB, kRect, WidgetInfo::labelled(WidgetType::Button, true, "second pass"));
        }
    });
    ASSERT_TRUE(out.accessibility_update.has_value());
    EXPECT_EQ(out.accessibility_update->find(kA), nullptr);
    EXPECT_NE(out.accessibility_update->find(kB), nullptr);
    // The update empties the pass's tables.
    EXPECT_EQ(h.ctx.accessibility_update().nodes.size(), 1u);
}

// The host hands each frame's output back, and the next frame refills the
// nodes it handed in place: every tree must still be the one a context that
// keeps nothing builds, whether the widgets stay, change, go, come or move,
// and whether or not the host left the list as it was.
TEST(Accessibility, TreesFromHandedBackNodesMatchFreshOnes) {
    const Id d = Id::make("d");
    const Id x = Id::make("x");
    struct Step {
        const char* name;
        std::function<void(const Context&, int)> ui;
        bool host_drops_a_node = false;
        bool host_edits_nodes = false;
    };
    const auto page = [&](const Context& ctx, const char* b_label, bool described) {
        ctx.set_accessibility_parent(kA, kRegion);
        ctx.register_widget(kA, kRect, WidgetInfo::labelled(WidgetType::Button, true, "a"));
        if (described) widget(ctx, kA, kRect).labelled_by(kC);
        if (described) ctx.edit_accessible_node(kA, [](AccessNode& n) { n.description = "help"; });
        ctx.set_accessibility_parent(kB, kRegion);
        ctx.register_widget(kB, kRect, WidgetInfo::selected_labelled(WidgetType::Checkbox, true, true, b_label));
        ctx.register_widget(kC, kRect, WidgetInfo::labelled(WidgetType::Label, true, "c"));
    };
    const std::vector<Step> steps = {
        {"first", [&](const Context& ctx, int) { page(ctx, "b", true); }},
        {"same again", [&](const Context& ctx, int) { page(ctx, "b", true); }},
        {"same widgets, other properties", [&](const Context& ctx, int) { page(ctx, "B", false); }},
        {"one gone",
         [&](const Context& ctx, int) {
             ctx.set_accessibility_parent(kA, kRegion);
             ctx.register_widget(kC, kRect, WidgetInfo::labelled(WidgetType::Label, true, "c"));
         }},
        {"one new, others moved",
         [&](const Context& ctx, int) {
             ctx.register_widget(d, kRect, WidgetInfo::labelled(WidgetType::Button, true, "d"));
             ctx.set_accessibility_parent(kC, kRegion);
             ctx.set_accessibility_parent(kA, kOther);
             ctx.edit_accessible_node(kOther, [&](AccessNode& n) { n.children.push_back(d); });
         }},
        {"back", [&](const Context& ctx, int) { page(ctx, "b", true); }},
        {"again, list changed by the host", [&](const Context& ctx, int) { page(ctx, "b", true); }, true},
        {"after a changed list", [&](const Context& ctx, int) { page(ctx, "b", true); }},
        {"again, nodes edited by the host", [&](const Context& ctx, int) { page(ctx, "b", true); }, false, true},
        {"after edited nodes", [&](const Context& ctx, int) { page(ctx, "b", false); }},
        {"two passes",
         [&](const Context& ctx, int pass) {
             if (pass == 0) {
                 ctx.register_widget(x, kRect, WidgetInfo::labelled(WidgetType::Button, true, "first pass only"));
                 ctx.request_another_pass();
             }
             page(ctx, "b", pass == 0);
         }},
        {"nothing", [&](const Context&, int) {}},
        {"back from nothing", [&](const Context& ctx, int) { page(ctx, "b", true); }},
    };
    FrameHarness reusing;
    reusing.ctx.set_accessibility_active(true);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        FrameOutput out = reusing.run({}, step.ui);
        FrameHarness once;
        once.ctx.set_accessibility_active(true);
        const FrameOutput expected = once.run({}, step.ui);
        ASSERT_TRUE(out.accessibility_update && expected.accessibility_update);
        const TreeUpdate& got = *out.accessibility_update;
        const TreeUpdate& want = *expected.accessibility_update;
        EXPECT_EQ(got.focus, want.focus);
        ASSERT_EQ(got.nodes.size(), want.nodes.size());
        for (std::size_t i = 0; i < got.nodes.size(); ++i) {
            EXPECT_EQ(got.nodes[i].first, want.nodes[i].first) << i;
            EXPECT_TRUE(got.nodes[i].second == want.nodes[i].second) << i;
        }
        if (step.host_drops_a_node) out.accessibility_update->nodes.pop_back();
        if (step.host_edits_nodes) {
            // Same ids in the same places, other contents.
            for (auto& [id, node] : out.accessibility_update->nodes) {
                node.description = "edited";
                node.children.push_back(x);
                node.expanded = true;
            }
        }
        reusing.ctx.reuse_output(std::move(out));
    }
}

TEST(Accessibility, ClickedAndTextChangedEvents) {
    FrameHarness h;
    const FrameOutput out = h.run({testing::press({20, 20}), testing::release({20, 20})}, [](const Context& ctx, int) {
        widget(ctx, kA, kRect);
        ctx.register_widget(kA, kRect, WidgetInfo::labelled(WidgetType::Button, true, "Go"));
        ctx.register_widget(kB, kRect, WidgetInfo::text_edit("same", true, "x", "x"));
        ctx.register_widget(kC, kRect, WidgetInfo::text_edit("gone", true, "x", std::nullopt));
    });
    ASSERT_EQ(out.events.size(), 3u);  // clicked A, text changed C, focus gained A
    EXPECT_EQ(out.events[0].kind, OutputEvent::Kind::Clicked);
    EXPECT_EQ(out.events[0].info.label, "Go");
    EXPECT_EQ(out.events[1].kind, OutputEvent::Kind::TextChanged);
    EXPECT_EQ(out.events[1].info.label, "gone");
    EXPECT_EQ(out.events[2].kind, OutputEvent::Kind::FocusGained);
}

}  // namespace
}  // namespace kx::ui
