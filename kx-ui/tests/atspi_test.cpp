// The screen-reader adapter: the tree as AT-SPI objects, and the adapter
// behind the host on a real accessibility bus. The bus tests start a private
// session bus with the AT-SPI launcher on it (which brings up the
// accessibility bus and the registry), run a small page of widgets through the
// host, and read and drive it with libatspi, the library screen readers use.
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/gpu/renderer.hpp"
#include "kx/ui/native/atspi_adapter.hpp"
#include "kx/ui/native/host.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"
#include "kx/ui/widgets/trackbar.hpp"

#include "accessibility_desktop.hpp"
#include "native/atspi_tree.hpp"
#include "scripted_platform.hpp"

namespace kx::ui::native {
namespace {

using namespace std::chrono_literals;
using atspi::Path;
using atspi::Tree;

// ---------------------------------------------------------------------------
// The tree as AT-SPI presents it.

TEST(AtspiRoles, EveryRoleHasTheNearestAtspiRole) {
    // Against libatspi's own numbers, so a wrong constant cannot hide.
    const std::pair<Role, AtspiRole> expected[] = {
        {Role::Unknown, ATSPI_ROLE_UNKNOWN},
        {Role::WindowRoot, ATSPI_ROLE_FRAME},
        {Role::StaticText, ATSPI_ROLE_LABEL},
        {Role::Button, ATSPI_ROLE_PUSH_BUTTON},
        {Role::CheckBox, ATSPI_ROLE_CHECK_BOX},
        {Role::RadioButton, ATSPI_ROLE_RADIO_BUTTON},
        {Role::TextField, ATSPI_ROLE_ENTRY},
        {Role::MultilineTextField, ATSPI_ROLE_TEXT},
        {Role::PasswordInput, ATSPI_ROLE_PASSWORD_TEXT},
        {Role::TextRun, ATSPI_ROLE_UNKNOWN},
        {Role::Slider, ATSPI_ROLE_SLIDER},
        {Role::PopupButton, ATSPI_ROLE_COMBO_BOX},
        {Role::Image, ATSPI_ROLE_IMAGE},
        {Role::Tab, ATSPI_ROLE_PAGE_TAB},
        {Role::ListOption, ATSPI_ROLE_LIST_ITEM},
        {Role::TabList, ATSPI_ROLE_PAGE_TAB_LIST},
        {Role::ProgressIndicator, ATSPI_ROLE_PROGRESS_BAR},
    };
    // The loop walks the numeric values from 0 to ProgressIndicator, so it relies on that being
    // the last role and on the values having no gaps. A role added before it without a row in
    // expected fails at the lookup below. One added after it is not visited here, but the size
    // check at the end fails as soon as the table has a row for it.
    for (int r = 0; r <= static_cast<int>(Role::ProgressIndicator); ++r) {
        const atspi::RoleEntry* e = atspi::role_entry(static_cast<Role>(r));
        ASSERT_NE(e, nullptr) << "role " << r << " has no entry";
        // TextRun alone is kept from clients: it still has an entry, so that looking up a role
        // works for the whole range, but its name is not compared, since no client gets to see it.
        EXPECT_EQ(e->exposed, static_cast<Role>(r) != Role::TextRun) << r;
        const auto want = std::find_if(std::begin(expected), std::end(expected),
                                       [&](const auto& p) { return p.first == static_cast<Role>(r); });
        ASSERT_NE(want, std::end(expected)) << r;
        EXPECT_EQ(e->atspi, static_cast<std::uint32_t>(want->second)) << r;
        if (e->exposed) {
            // libatspi hands back a newly allocated string, which has to be released with g_free
            // and not with free or delete.
            gchar* name = atspi_role_get_name(want->second);
            EXPECT_STREQ(e->name, name) << r;
            g_free(name);
        }
    }
    EXPECT_EQ(atspi::role_table().size(), static_cast<std::size_t>(Role::ProgressIndicator) + 1);
}

// A node's path ends in its id in decimal. 18446744073709551615 is the largest 64-bit value and
// must survive the trip; one more overflows and must be refused rather than wrap to 0. A leading
// zero is refused too, so 012 does not become a second spelling of 12. The root parses to a Path
// without a node, which differs from a failed parse.
TEST(AtspiPaths, NodePathsRoundTripAndStrangePathsNameNothing) {
    EXPECT_EQ(atspi::parse_object_path(atspi::object_path(Path{Id::from_value(18446744073709551615ull)})),
              (Path{Id::from_value(18446744073709551615ull)}));
    EXPECT_EQ(atspi::parse_object_path("/org/a11y/atspi/accessible/root"), Path{});
    for (const char* bad : {"/org/a11y/atspi/accessible/", "/org/a11y/atspi/accessible/0",
                            "/org/a11y/atspi/accessible/012", "/org/a11y/atspi/accessible/12x",
                            "/org/a11y/atspi/accessible/18446744073709551616", "/org/a11y/atspi/cache", "/"})
        EXPECT_FALSE(atspi::parse_object_path(bad).has_value()) << bad;
}

Id nid(std::uint64_t v) { return Id::from_value(v); }

// A window with a label, a button, a check box, an editor of two lines and a password field.
TreeUpdate sample_tree(Id focus, std::string edited = "ab\ncd", double volume = 3) {
    TreeUpdate u;
    const Id window = accessible_window_id();
    AccessNode w;
    // Widgets use the ids 10 to 60 and the editor's lines use 500 and up, so the two ranges cannot
    // meet. Tests name nodes by these numbers.
    w.role = Role::WindowRoot;
    // The order here gives each object's index in its parent: 30 comes third and so has index 2,
    // and 20 has index 1 when its removal is announced.
    w.children = {nid(10), nid(20), nid(30), nid(40), nid(50), nid(60)};
    u.nodes.push_back({window, w});
    AccessNode label;
    label.role = Role::StaticText;
    // The text of a label is carried as its value and its label field stays empty, so the tree has
    // to take the name from the value for this role.
    label.value = "Volume";
    label.bounds = AccessBounds{10, 10, 60, 24};
    u.nodes.push_back({nid(10), label});
    AccessNode button;
    button.role = Role::Button;
    button.label = "Play";
    button.bounds = AccessBounds{10, 30, 62, 52};
    button.add_action(AccessAction::Focus);
    button.add_action(AccessAction::Click);
    u.nodes.push_back({nid(20), button});
    AccessNode check;
    check.role = Role::CheckBox;
    check.label = "Sound";
    check.toggled = false;
    check.add_action(AccessAction::Focus);
    check.add_action(AccessAction::Click);
    u.nodes.push_back({nid(30), check});
    AccessNode slider;
    slider.role = Role::Slider;
    // The slider has no label of its own. Its name has to be found by following this reference to
    // node 10, which yields "Volume".
    slider.labelled_by = {nid(10)};
    slider.numeric_value = volume;
    slider.numeric_range = NumericRange{0.0, 10.0, 1.0};
    slider.add_action(AccessAction::Focus);
    u.nodes.push_back({nid(40), slider});
    AccessNode editor;
    editor.role = Role::MultilineTextField;
    editor.label = "Notes";
    editor.value = edited;
    editor.add_action(AccessAction::Focus);
    editor.add_action(AccessAction::SetValue);
    editor.add_action(AccessAction::SetTextSelection);
    // Splits the text into one run per line, and each line feed stays with the line it ends. For
    // "ab\ncd" the first pass finds the feed at 2 and makes run 500 of "ab\n"; the second finds
    // none and makes run 501 of "cd". Empty text gives one empty run, and text ending in a feed
    // gives an empty last run.
    std::size_t line = 0, start = 0;
    for (;;) {
        const std::size_t lf = edited.find('\n', start);
        const std::size_t end = lf == std::string::npos ? edited.size() : lf + 1;
        const Id run = nid(500 + line++);
        editor.children.push_back(run);
        AccessNode r;
        r.role = Role::TextRun;
        r.value = edited.substr(start, end - start);
        // The line counter has already moved on when the run's id was made, hence the minus one:
        // the first line spans 60 to 74 and the second 74 to 88.
        r.bounds = AccessBounds{10, 60.0 + 14.0 * static_cast<double>(line - 1), 40,
                                74.0 + 14.0 * static_cast<double>(line - 1)};
        u.nodes.push_back({run, r});
        if (lf == std::string::npos) break;
        start = end;
    }
    // The caret sits after the first character of the second line, so the edited text must contain
    // a line feed or run 501 would not exist. Anchor and focus are equal, which means nothing is
    // selected. The place is fixed whatever the text is, so comparing "ab\ncd" with "ab\nxcd"
    // shows no caret move: both give offset 3 + 1 = 4.
    editor.text_selection = TextSelection{{nid(501), 1}, {nid(501), 1}};
    u.nodes.push_back({nid(50), editor});
    AccessNode password;
    password.role = Role::PasswordInput;
    password.label = "Password";
    password.value = "hunter2";  // never shown, whatever a node carries
    password.add_action(AccessAction::Focus);
    password.add_action(AccessAction::SetValue);
    u.nodes.push_back({nid(60), password});
    // The editor's runs were added before the editor itself, so the list is put in order of id
    // here. The window stays first because the sort starts one past it.
    std::sort(u.nodes.begin() + 1, u.nodes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    u.tree = TreeInfo{window, kToolkitName, std::nullopt};
    u.focus = focus;
    return u;
}

// States come as an array of 32-bit words. The quotient picks the word and the remainder the bit,
// so a state numbered 41 is bit 9 of word 1.
bool has_state(const Tree& t, Id id, std::uint32_t s) { return (t.states_of(Path{id})[s / 32] >> (s % 32)) & 1u; }

TEST(AtspiTree, ObjectsNamesStatesTextAndExtents) {
    Tree t;
    t.title = "Tarvold";
    // The placement reads as the window's left and top on screen, the pixels per point, and the
    // window's size in pixels. The extents checked at the end of the test are derived from these
    // numbers.
    const auto first = t.apply(sample_tree(nid(20)), {100, 50, 2.0, 1280, 960});
    // The first tree announces the focus and nothing else.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].source, Path{nid(20)});
    EXPECT_EQ(first[0].detail, "focused");

    // A Path without a node stands for the application, which sits above the window and has it as
    // its single child.
    EXPECT_EQ(t.children_of(Path{}), (std::vector<Path>{Path{accessible_window_id()}}));
    EXPECT_EQ(t.name_of(Path{accessible_window_id()}), "Tarvold");
    EXPECT_EQ(t.children_of(Path{accessible_window_id()}).size(), 6u);  // the text runs have no objects
    EXPECT_EQ(t.parent_of(Path{nid(30)}), Path{accessible_window_id()});
    EXPECT_EQ(t.index_in_parent(Path{nid(30)}), 2);

    EXPECT_EQ(t.name_of(Path{nid(10)}), "Volume");  // a label's text is its name
    EXPECT_EQ(t.name_of(Path{nid(40)}), "Volume");  // labelled by it
    EXPECT_EQ(t.role_of(Path{nid(20)}), static_cast<std::uint32_t>(ATSPI_ROLE_PUSH_BUTTON));

    EXPECT_TRUE(has_state(t, nid(20), ATSPI_STATE_FOCUSED));
    EXPECT_TRUE(has_state(t, nid(20), ATSPI_STATE_FOCUSABLE));
    EXPECT_TRUE(has_state(t, nid(30), ATSPI_STATE_CHECKABLE));
    EXPECT_FALSE(has_state(t, nid(30), ATSPI_STATE_CHECKED));
    EXPECT_TRUE(has_state(t, nid(50), ATSPI_STATE_EDITABLE));
    EXPECT_TRUE(has_state(t, nid(50), ATSPI_STATE_MULTI_LINE));
    EXPECT_FALSE(has_state(t, nid(10), ATSPI_STATE_FOCUSABLE));

    const atspi::Object* editor = t.find(nid(50));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text, "ab\ncd");
    EXPECT_EQ(editor->text_length, 5u);
    // Offsets count through the whole text and not within a run. The caret is at character 1 of
    // run 501, and run 500 before it holds three characters, so both ends come out as 4.
    EXPECT_EQ(t.selection_offsets(*editor), (std::pair<std::uint64_t, std::uint64_t>{4, 4}));
    // Offset 3 starts the second line; 2 is the line feed of the first.
    const TextSelectionData sel = t.selection_positions(*editor, 2, 3);
    EXPECT_EQ(sel.anchor_node, nid(500));
    EXPECT_EQ(sel.anchor_char, 2u);
    EXPECT_EQ(sel.focus_node, nid(501));
    EXPECT_EQ(sel.focus_char, 0u);

    // The node carries a value on purpose. What counts is that the object built from it has
    // dropped the text, so that no later question about the object can return it.
    const atspi::Object* password = t.find(nid(60));
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->text.empty());
    EXPECT_FALSE(t.has_text(*password));
    EXPECT_FALSE(t.has_value(*password));
    // The interface list is checked separately because clients decide from it what they may ask of
    // an object; listing Text or Value would invite the very calls that have nothing to answer
    // with.
    for (const std::string& i : t.interfaces_of(Path{nid(60)})) {
        EXPECT_NE(i, "org.a11y.atspi.Text");
        EXPECT_NE(i, "org.a11y.atspi.Value");
    }

    // Points to pixels by the root's scale, then moved to the window's place on screen.
    EXPECT_EQ(t.extents_of(Path{nid(20)}, atspi::kCoordScreen), (atspi::Extents{120, 110, 104, 44}));
    // The button spans 10 to 62 across and 30 to 52 down in points. Doubled, that is 20, 60 with a
    // size of 104 by 44 inside the window; adding the window's place at 100, 50 gives 120, 110 on
    // screen.
    EXPECT_EQ(t.extents_of(Path{nid(20)}, atspi::kCoordWindow), (atspi::Extents{20, 60, 104, 44}));
    // The point 130, 120 lies within the button's 120 to 224 by 110 to 154. The origin of the
    // screen lies outside the window altogether, so it hits nothing, not even the root.
    EXPECT_EQ(t.at_point(Path{}, 130, 120, atspi::kCoordScreen), Path{nid(20)});
    EXPECT_FALSE(t.at_point(Path{}, 0, 0, atspi::kCoordScreen).has_value());
}

// Turns each signal into a line of member, detail, node, the two detail numbers and its data, so
// that a failed comparison is readable. The lines are sorted, so these tests do not fix the order
// in which signals are sent. A source without a node prints as 0, and a double is cut to its whole
// part.
std::vector<std::string> describe(const std::vector<atspi::Signal>& signals) {
    std::vector<std::string> out;
    for (const auto& s : signals) {
        std::string d = std::string(s.member) + ":" + s.detail + " " +
                        std::to_string(s.source.node ? s.source.node->value() : 0) + " " + std::to_string(s.detail1) +
                        " " + std::to_string(s.detail2);
        if (const auto* t = std::get_if<std::string>(&s.data)) d += " '" + *t + "'";
        if (const auto* v = std::get_if<double>(&s.data)) d += " " + std::to_string(static_cast<int>(*v));
        out.push_back(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(AtspiTree, ChangesBecomeTheNotificationsAScreenReaderAnnounces) {
    Tree t;
    // Signals come from comparing two trees, so this first one only sets the state to compare
    // with, and its own signals are dropped.
    t.apply(sample_tree(nid(20)), {});
    // Focus moves, the slider's value changes, one character is typed in the middle.
    TreeUpdate next = sample_tree(nid(30), "ab\nxcd", 4);
    const auto signals = t.apply(next, {});
    // The text signal names just the part that differs. "ab\n" is shared at the front and "cd" at
    // the end, leaving one character inserted at offset 3. Focus takes two signals, one for the
    // object that loses it and one for the one that gains it.
    EXPECT_EQ(describe(signals), (std::vector<std::string>{
                                     "PropertyChange:accessible-value 40 0 0 4",
                                     "StateChanged:focused 20 0 0",
                                     "StateChanged:focused 30 1 0",
                                     "TextChanged:insert 50 3 1 'x'",
                                 }));

    // The check box is checked and the button is no longer drawn.
    next = sample_tree(nid(30), "ab\nxcd", 4);
    // Just the node is taken out, while the window's child list still names 20. The tree must
    // treat a listed child without a node as gone, and report its removal at the index it had
    // before, which is 1.
    next.nodes.erase(
        std::find_if(next.nodes.begin(), next.nodes.end(), [](const auto& n) { return n.first == nid(20); }));
    for (auto& [id, n] : next.nodes)
        if (id == nid(30)) n.toggled = true;
    const std::string window = std::to_string(accessible_window_id().value());
    EXPECT_EQ(describe(t.apply(next, {})),
              (std::vector<std::string>{"ChildrenChanged:remove " + window + " 1 0", "StateChanged:checked 30 1 0"}));
    EXPECT_EQ(t.find(nid(20)), nullptr);

    // Losing the window's focus takes the focus state away; a password never reports text.
    EXPECT_EQ(describe(t.set_window_focused(false)),
              (std::vector<std::string>{"Deactivate: " + window + " 0 0", "StateChanged:active " + window + " 0 0",
                                        "StateChanged:focused 30 0 0"}));
    EXPECT_FALSE(has_state(t, nid(30), ATSPI_STATE_FOCUSED));
}

// ---------------------------------------------------------------------------
// The adapter on a real accessibility bus.

std::shared_ptr<const LoadedFace> some_face() {
    // A local static, so the font is read on the first call and later renderers share the same
    // face.
    static const auto face = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return LoadedFace::from_bytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }();
    return face;
}

// What the page shows and what happened to it, readable from the client thread.
struct PageState {
    // The counters are atomics because the client thread polls each by itself. The fields under
    // the mutex are read and written together, so that a rectangle is not paired with the scale of
    // another frame, and because a string cannot be read while it is being assigned.
    std::atomic<int> clicks{0};
    std::atomic<int> volume{3};
    std::atomic<bool> sound{false};
    std::mutex mutex;
    std::string name = "Ann";
    Rect play_rect;
    float pixels_per_point = 1;
    std::atomic<std::uint64_t> frames{0};
};

class PageApp final : public App {
public:
    explicit PageApp(PageState& s) : s_(s) {}
    void raw_input_hook(const Context&, RawInput&) override {}
    void logic(const Context&, const WindowState&) override {}
    void ui(Ui& ui, const WindowState&) override {
        Label(WidgetText("Settings")).ui(ui);
        const Response play = Button(WidgetText("Play")).ui(ui);
        if (play.clicked) ++s_.clicks;
        Checkbox(sound_, WidgetText("Sound")).ui(ui);
        // The widget works on the plain member, which belongs to the frame thread, and the result
        // is copied out afterwards. The client thread reads the copy and leaves the member alone.
        s_.sound = sound_;
        trackbar(ui, Trackbar(volume_, 0, 10));
        s_.volume = volume_;
        // The buffer is made anew in each frame, while the text lives on in the member. Edits
        // reach the member through the buffer, which is why the member is what gets copied into
        // the page state below.
        StringBuffer name(name_);
        TextEdit edit(name);
        edit.hint_text = "Name";
        std::move(edit).ui(ui);
        StringBuffer secret(secret_);
        TextEdit password(secret);
        password.hint_text = "Password";
        password.password = true;
        std::move(password).ui(ui);
        // A row the page walks with a focus of its own, as the modern menu
        // does: a screen reader's focus request moves that focus.
        const Id row = Id::make("walked-row");
        const Rect row_rect{{300, 10}, {400, 30}};
        const Response walked = ui.interact(row_rect, row, Sense::hover());
        // A focus request arrives as an input event naming its target. This row has no focus
        // handling of a widget's own, so the page picks the request out by itself and remembers
        // it.
        ui.ctx().with_input([&](InputState& in) {
            for (const Event& e : in.events)
                if (const auto* a = e.get_if<Event::AccessibilityAction>();
                    a != nullptr && a->request.target == row && a->request.action == action::kFocus)
                    row_focused_ = true;
        });
        ui.ctx().register_widget(walked.id, row_rect, WidgetInfo::labelled(WidgetType::Button, true, "Walked row"));
        // The flag is not cleared again, so from the first request on every frame gives the row
        // the page's focus, and the tree of a later frame still shows it.
        if (row_focused_) ui.ctx().set_page_focus(row);
        // Text clipped away by its region, and text below the window.
        UiOptions away;
        away.max_rect = Rect{{300, 40}, {400, 60}};
        Ui hidden = ui.new_child(away);
        // The clip region has no width, from 300 to 300, so the label is laid out and described
        // but not a pixel of it shows. This differs from the second label, which is drawn
        // unclipped but 5000 points down, far beyond a window 480 points high.
        hidden.set_clip_rect(Rect{{300, 40}, {300, 40}});
        Label(WidgetText("Scrolled away")).ui(hidden);
        UiOptions below;
        below.max_rect = Rect{{10, 5000}, {200, 5100}};
        Ui under = ui.new_child(below);
        Label(WidgetText("Below the window")).ui(under);
        {
            std::lock_guard lock(s_.mutex);
            s_.name = name_;
            s_.play_rect = play.rect;
            s_.pixels_per_point = ui.ctx().pixels_per_point();
        }
        ++s_.frames;
    }

private:
    PageState& s_;
    bool sound_ = false;
    std::int32_t volume_ = 3;
    std::string name_ = "Ann";
    std::string secret_ = "hunter2";
    bool row_focused_ = false;
};

class AtspiBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop_.ok()) << "the AT-SPI launcher did not come up (at-spi2-core)";
        // The world has to be filled in before resumed() runs, since that is where the host asks
        // for its adapter; adapter_ is checked right after it.
        world_.scale = 2.0;
        world_.screen_position = {100, 50};
        world_.make_adapter = [this](const AdapterSetup& setup, std::shared_ptr<EventProxy> proxy) {
            AtspiOptions o;
            o.session_bus_address = desktop_.session();  // found through the launcher
            auto a = open_atspi_adapter(setup, o, std::move(proxy));
            // Ownership passes on with the returned pointer. What is kept here is a borrowed view
            // for reading the adapter's counters, and must not be deleted.
            adapter_ = a.get();
            return std::unique_ptr<AccessibilityAdapter>(std::move(a));
        };
        host_ = std::make_unique<Host>(
            "tarvold", WindowOptions{"Tarvold", {640, 480}, {640, 480}, false},
            [this](CreationContext) -> std::expected<std::unique_ptr<App>, std::string> {
                return std::make_unique<PageApp>(page_);
            },
            platform_,
            [](std::shared_ptr<gpu::Device> d, std::shared_ptr<gpu::Queue> q, gpu::TextureFormat f) {
                return Renderer::create(std::move(d), std::move(q), f, {[] { return some_face(); }});
            });
        host_->resumed();
        ASSERT_FALSE(host_->error().has_value()) << *host_->error();
        ASSERT_NE(adapter_, nullptr);
        // No frames are run during this wait, so registration has to complete without help from
        // the loop. Starting a test earlier could have its client look for an application the
        // registry does not know yet.
        ASSERT_TRUE(adapter_->wait_until_registered(10s)) << "the registry did not take the application";
    }

    // One turn of the loop: the adapter's user events, then a frame.
    void turn() {
        // The queue is emptied before the redraw so that requests already waiting are part of this
        // frame's input; taken afterwards, they would be one frame late. Deactivations are counted
        // on the way and still passed to the host.
        while (auto e = world_.proxy->take()) {
            if (e->kind == AccessEvent::Kind::Deactivated) ++deactivated_;
            host_->user_event(*e);
        }
        host_->window_event({WindowEvent::RedrawRequested{}});
    }

    // Runs frames on this thread while `client` runs on its own.
    void run_with_client(const std::function<void()>& client) {
        // The client's calls need frames for their effects to appear, so it cannot share this
        // thread. A failed ASSERT in the client returns from the client function alone, so done is
        // still set and the loop ends. After 60 seconds the frames stop, but join still waits, so
        // a client must end by itself.
        std::atomic<bool> done{false};
        std::thread t([&] {
            client();
            done = true;
        });
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (!done && std::chrono::steady_clock::now() < give_up) {
            turn();
            std::this_thread::sleep_for(2ms);
        }
        t.join();
    }

    // The order of these members matters because they are destroyed from last to first. The host
    // goes before the page state its app refers to, and before the platform, the world and the
    // private bus that it was set up with.
    AccessibilityDesktop desktop_;
    scripted::World world_;
    scripted::ScriptedPlatform platform_{world_};
    PageState page_;
    AtspiAdapter* adapter_ = nullptr;
    std::unique_ptr<Host> host_;
    // A plain int is enough: turn() changes it and the tests read it on the same thread.
    int deactivated_ = 0;
};

// Waits on the client thread for a condition the main thread's frames bring about.
template <class F>
bool eventually(F f) {
    // Gives up after 1500 rounds of 2 ms, so at least 3 seconds plus the time the checks take.
    // Between checks the GLib context is run until it has nothing left, without blocking; event
    // listeners are called from there, so without it a wait for an announcement would run out.
    for (int i = 0; i < 1500; ++i) {
        if (f()) return true;
        while (g_main_context_iteration(nullptr, FALSE)) {}
        std::this_thread::sleep_for(2ms);
    }
    return f();
}

// Searches depth first, the object itself before its children, and returns a reference the caller
// must release, or null. The one passed in is left to the caller. Objects deeper than 8 are not
// looked at, so a higher starting depth narrows the search. A failed name query counts as no
// match.
AtspiAccessible* find(AtspiAccessible* at, const std::string& name, AtspiRole role, int depth = 0) {
    if (at == nullptr || depth > 8) return nullptr;
    gchar* n = atspi_accessible_get_name(at, nullptr);
    const bool hit = n != nullptr && name == n && atspi_accessible_get_role(at, nullptr) == role;
    g_free(n);
    if (hit) return static_cast<AtspiAccessible*>(g_object_ref(at));
    const gint count = atspi_accessible_get_child_count(at, nullptr);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* c = atspi_accessible_get_child_at_index(at, i, nullptr);
        AtspiAccessible* found = find(c, name, role, depth + 1);
        // The child can be released before the result is returned, because a match took a
        // reference of its own even when it is this very child.
        if (c != nullptr) g_object_unref(c);
        if (found != nullptr) return found;
    }
    return nullptr;
}

// The subtree as "role 'name'" lines, for failure messages.
std::string dump(AtspiAccessible* at, int depth = 0) {
    if (at == nullptr || depth > 8) return {};
    gchar* role = atspi_accessible_get_role_name(at, nullptr);
    gchar* n = atspi_accessible_get_name(at, nullptr);
    std::string out =
        std::string(static_cast<std::size_t>(depth) * 2, ' ') + (role ? role : "?") + " '" + (n ? n : "") + "'\n";
    g_free(role);
    g_free(n);
    for (gint i = 0, count = atspi_accessible_get_child_count(at, nullptr); i < count; ++i) {
        AtspiAccessible* c = atspi_accessible_get_child_at_index(at, i, nullptr);
        out += dump(c, depth + 1);
        if (c != nullptr) g_object_unref(c);
    }
    return out;
}

bool has(AtspiAccessible* a, AtspiStateType s) {
    // The set is asked for again on each call, so the function can be polled while frames change
    // the state. The returned set is a reference to be released.
    AtspiStateSet* set = atspi_accessible_get_state_set(a);
    const bool on = atspi_state_set_contains(set, s);
    g_object_unref(set);
    return on;
}

struct FocusLog {
    std::mutex mutex;
    std::vector<std::string> names;
};

void on_focus(AtspiEvent* event, void* data) {
    // The same event is sent for gaining and for losing focus. A detail of 1 means gained; the
    // object that lost it sends 0 and is left out, so the log lists just the places focus went to.
    if (event->detail1 != 1 || event->source == nullptr) return;
    auto* log = static_cast<FocusLog*>(data);
    // Asking for the name goes over the bus, so it is done before the lock is taken and the lock
    // covers no more than the append.
    gchar* n = atspi_accessible_get_name(event->source, nullptr);
    std::lock_guard lock(log->mutex);
    log->names.emplace_back(n != nullptr ? n : "");
    g_free(n);
}

TEST_F(AtspiBusTest, AScreenReaderReadsThePageAndDrivesIt) {
    // Nobody has asked yet: frames are drawn, the adapter takes no tree.
    for (int i = 0; i < 5; ++i) turn();
    EXPECT_EQ(adapter_->applied_updates(), 0u);
    EXPECT_FALSE(adapter_->active());

    // libatspi reads this when it starts, so it must be set before atspi_init, or the client would
    // join the desktop of whoever runs the test. The adapter does not depend on it: it was given
    // the session bus and finds the accessibility bus through the launcher.
    setenv("AT_SPI_BUS_ADDRESS", desktop_.accessibility_bus().c_str(), 1);
    FocusLog focus;
    run_with_client([&] {
        ASSERT_EQ(atspi_init(), 0);
        AtspiAccessible* desktop = atspi_get_desktop(0);
        AtspiAccessible* app = nullptr;
        // Starting at depth 7 leaves room for the desktop at 7 and its direct children at 8.
        // Applications are direct children, so the search ends there and does not match anything
        // inside one.
        ASSERT_TRUE(eventually([&] { return (app = find(desktop, "Tarvold", ATSPI_ROLE_APPLICATION, 7)) != nullptr; }));
        gchar* toolkit = atspi_accessible_get_toolkit_name(app, nullptr);
        EXPECT_STREQ(toolkit, "Davove 2 UI");
        g_free(toolkit);
        AtspiAccessible* frame = find(app, "Tarvold", ATSPI_ROLE_FRAME);
        ASSERT_NE(frame, nullptr);

        // Roles, names, states, values and bounds as the page draws them.
        AtspiAccessible* label = find(frame, "Settings", ATSPI_ROLE_LABEL);
        AtspiAccessible* play = find(frame, "Play", ATSPI_ROLE_PUSH_BUTTON);
        AtspiAccessible* sound = find(frame, "Sound", ATSPI_ROLE_CHECK_BOX);
        AtspiAccessible* name = find(frame, "Name", ATSPI_ROLE_ENTRY);
        AtspiAccessible* secret = find(frame, "Password", ATSPI_ROLE_PASSWORD_TEXT);
        AtspiAccessible* slider = find(frame, "", ATSPI_ROLE_SLIDER);  // unnamed
        ASSERT_TRUE(label && play && sound && name && secret && slider) << dump(frame);

        AtspiText* label_text = atspi_accessible_get_text_iface(label);
        // An end offset of -1 asks for the text up to its end.
        gchar* shown = atspi_text_get_text(label_text, 0, -1, nullptr);
        EXPECT_STREQ(shown, "Settings");
        g_free(shown);
        g_object_unref(label_text);

        EXPECT_TRUE(has(play, ATSPI_STATE_FOCUSABLE));
        EXPECT_TRUE(has(play, ATSPI_STATE_ENABLED));
        EXPECT_TRUE(has(play, ATSPI_STATE_SHOWING));
        EXPECT_TRUE(has(sound, ATSPI_STATE_CHECKABLE));
        EXPECT_FALSE(has(sound, ATSPI_STATE_CHECKED));
        EXPECT_TRUE(has(name, ATSPI_STATE_EDITABLE));
        EXPECT_TRUE(has(name, ATSPI_STATE_SINGLE_LINE));
        EXPECT_TRUE(has(label, ATSPI_STATE_SHOWING));
        // What the window does not show is not reported as shown.
        for (const char* gone : {"Scrolled away", "Below the window"}) {
            AtspiAccessible* g = find(frame, gone, ATSPI_ROLE_LABEL);
            // The object has to be found first: text out of sight stays in the tree for a reader
            // to reach, and only the two states tell that it is not on screen.
            ASSERT_NE(g, nullptr) << gone << "\n" << dump(frame);
            EXPECT_FALSE(has(g, ATSPI_STATE_SHOWING)) << gone;
            EXPECT_FALSE(has(g, ATSPI_STATE_VISIBLE)) << gone;
            g_object_unref(g);
        }

        {
            AtspiComponent* c = atspi_accessible_get_component_iface(play);
            AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_SCREEN, nullptr);
            Rect want;
            double k = 1;
            {
                // The rectangle and the scale are copied under one lock so that they come from the
                // same frame.
                std::lock_guard lock(page_.mutex);
                want = page_.play_rect;
                k = page_.pixels_per_point;
            }
            // Points times the frame's pixels per point, moved to the window's place at (100, 50).
            EXPECT_EQ(r->x, 100 + static_cast<int>(std::lround(want.min.x * k)));
            EXPECT_EQ(r->y, 50 + static_cast<int>(std::lround(want.min.y * k)));
            // The width is the distance between the rounded edges and not the rounded width, and
            // the two can differ. At a scale of 2, edges at 10.3 and 20.6 round to 21 and 41, a
            // width of 20, whereas 10.3 points by themselves would round to 21.
            EXPECT_EQ(r->width, static_cast<int>(std::lround(want.max.x * k) - std::lround(want.min.x * k)));
            g_free(r);
            g_object_unref(c);
        }

        AtspiValue* value = atspi_accessible_get_value_iface(slider);
        EXPECT_EQ(atspi_value_get_current_value(value, nullptr), 3.0);
        EXPECT_EQ(atspi_value_get_minimum_value(value, nullptr), 0.0);
        EXPECT_EQ(atspi_value_get_maximum_value(value, nullptr), 10.0);

        AtspiText* name_text = atspi_accessible_get_text_iface(name);
        gchar* typed = atspi_text_get_text(name_text, 0, -1, nullptr);
        EXPECT_STREQ(typed, "Ann");
        g_free(typed);

        // The password's text is nowhere: no text and no value interface.
        EXPECT_EQ(atspi_accessible_get_text_iface(secret), nullptr);
        EXPECT_EQ(atspi_accessible_get_value_iface(secret), nullptr);

        // Focus moves are announced.
        AtspiEventListener* listener = atspi_event_listener_new(on_focus, &focus, nullptr);
        // Registered before the focus is asked for, since an event sent earlier would not be
        // delivered to this listener.
        ASSERT_TRUE(atspi_event_listener_register(listener, "object:state-changed:focused", nullptr));
        AtspiComponent* sound_component = atspi_accessible_get_component_iface(sound);
        // A true result says that the request was taken, not that the focus has moved. The move
        // happens in a later frame, so the event and the state are both waited for.
        EXPECT_TRUE(atspi_component_grab_focus(sound_component, nullptr));
        EXPECT_TRUE(eventually([&] {
            std::lock_guard lock(focus.mutex);
            return std::find(focus.names.begin(), focus.names.end(), "Sound") != focus.names.end();
        }));
        EXPECT_TRUE(eventually([&] { return has(sound, ATSPI_STATE_FOCUSED); }));
        // A row under the page's own focus takes the focus it is asked to.
        AtspiAccessible* row = find(frame, "Walked row", ATSPI_ROLE_PUSH_BUTTON);
        ASSERT_NE(row, nullptr) << dump(frame);
        {
            AtspiComponent* c = atspi_accessible_get_component_iface(row);
            // The request travels as an input event to the page, which gives the row its own
            // focus, and the next tree carries that back as the focused state. Each step needs a
            // frame, hence the wait.
            EXPECT_TRUE(atspi_component_grab_focus(c, nullptr));
            EXPECT_TRUE(eventually([&] { return has(row, ATSPI_STATE_FOCUSED); }));
            g_object_unref(c);
        }
        g_object_unref(row);

        // Activating the button clicks it on the next frame; an action it does not have does nothing.
        AtspiAction* action = atspi_accessible_get_action_iface(play);
        // Focusing goes through the component interface and is not listed here, so clicking is the
        // single action, at index 0. Index 3 is out of range and must be refused.
        EXPECT_EQ(atspi_action_get_n_actions(action, nullptr), 1);
        EXPECT_TRUE(atspi_action_do_action(action, 0, nullptr));
        EXPECT_TRUE(eventually([&] { return page_.clicks == 1; }));
        EXPECT_FALSE(atspi_action_do_action(action, 3, nullptr));
        AtspiAction* toggle = atspi_accessible_get_action_iface(sound);
        EXPECT_TRUE(atspi_action_do_action(toggle, 0, nullptr));
        EXPECT_TRUE(eventually([&] { return page_.sound.load(); }));
        EXPECT_TRUE(eventually([&] { return has(sound, ATSPI_STATE_CHECKED); }));
        // Checked again after the check box has made its full round trip. Frames have run since
        // the refused action, so a click it had caused, or one sent to the wrong widget, would
        // have been counted by now.
        EXPECT_EQ(page_.clicks, 1);

        // A value set on the slider changes it; text set on the editor replaces it.
        EXPECT_TRUE(atspi_value_set_current_value(value, 7.0, nullptr));
        EXPECT_TRUE(eventually([&] { return page_.volume == 7; }));
        // The page shows that the request arrived; this second wait shows that the new value also
        // came back to the client through the tree.
        EXPECT_TRUE(eventually([&] { return atspi_value_get_current_value(value, nullptr) == 7.0; }));
        // Moving the caret by the screen reader reaches the editor, whose new
        // selection comes back in the tree.
        EXPECT_TRUE(atspi_text_set_caret_offset(name_text, 1, nullptr));
        EXPECT_TRUE(eventually([&] { return atspi_text_get_caret_offset(name_text, nullptr) == 1; }));
        AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(name);
        EXPECT_TRUE(atspi_editable_text_set_text_contents(editable, "Bea", nullptr));
        EXPECT_TRUE(eventually([&] {
            std::lock_guard lock(page_.mutex);
            return page_.name == "Bea";
        }));

        // The listener is taken off before its reference is dropped, and the log it writes to
        // outlives the client thread. The objects below are the ones not already released on the
        // way.
        atspi_event_listener_deregister(listener, "object:state-changed:focused", nullptr);
        for (GObject* o : std::initializer_list<GObject*>{
                 G_OBJECT(listener), G_OBJECT(action), G_OBJECT(toggle), G_OBJECT(value), G_OBJECT(editable),
                 G_OBJECT(name_text), G_OBJECT(sound_component), G_OBJECT(label), G_OBJECT(play), G_OBJECT(sound),
                 G_OBJECT(name), G_OBJECT(secret), G_OBJECT(slider), G_OBJECT(frame), G_OBJECT(app), G_OBJECT(desktop)})
            g_object_unref(o);
    });
    // Removed after the client thread has ended, so that a later test in the same process does not
    // inherit the address of a bus that is gone.
    unsetenv("AT_SPI_BUS_ADDRESS");
    EXPECT_GT(adapter_->applied_updates(), 0u);
    EXPECT_TRUE(host_->context().accessibility_active());
}

// A client that reads the tree, then leaves the bus: the adapter lets the tree
// go and takes no more updates until someone asks again. A request for an
// object that is gone is refused and changes nothing.
TEST_F(AtspiBusTest, TheCostFallsBackWhenTheClientLeaves) {
    // A plain connection instead of libatspi, because this test needs a client that can leave the
    // bus at a chosen moment.
    DBusConnection* client = connect(desktop_.accessibility_bus());
    ASSERT_NE(client, nullptr);
    // The registry's desktop lists the application.
    std::string app;
    for (int i = 0; i < 200 && app.empty(); ++i) {
        if (const auto apps = registered_applications(client); !apps.empty())
            app = apps.front();
        else
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(app.empty());

    std::atomic<bool> read{false};
    run_with_client([&] {
        // This first question is what makes the adapter active. It has to come from the client
        // thread, with frames running on the main one, so that there is a tree to hand over.
        DBusMessage* r = call(client, dbus_message_new_method_call(app.c_str(), "/org/a11y/atspi/accessible/root",
                                                                   "org.a11y.atspi.Accessible", "GetChildren"));
        read = r != nullptr && dbus_message_get_type(r) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
        if (r != nullptr) dbus_message_unref(r);
        // An object that never was, and an action on it.
        r = call(client, dbus_message_new_method_call(app.c_str(), "/org/a11y/atspi/accessible/77",
                                                      "org.a11y.atspi.Action", "DoAction"));
        EXPECT_EQ(r, nullptr);  // refused
        if (r != nullptr) dbus_message_unref(r);
    });
    EXPECT_TRUE(read);
    EXPECT_TRUE(adapter_->active());
    EXPECT_GT(adapter_->applied_updates(), 0u);
    EXPECT_EQ(page_.clicks, 0);

    disconnect(client);
    // The adapter learns of the departure from the bus, which takes a moment, so frames go on for
    // up to 500 rounds of 5 ms.
    for (int i = 0; i < 500 && adapter_->active(); ++i) {
        turn();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(adapter_->active());
    // The flag can fall before the matching event has been taken from the queue, so the event gets
    // a wait of its own.
    for (int i = 0; i < 20 && deactivated_ == 0; ++i) {
        turn();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(deactivated_, 1);
    // Five more frames with nobody listening must leave the count where it is, which shows that
    // the adapter has stopped taking trees and not merely reported itself inactive.
    const std::uint64_t applied = adapter_->applied_updates();
    for (int i = 0; i < 5; ++i) turn();
    EXPECT_EQ(adapter_->applied_updates(), applied);
}

// ---------------------------------------------------------------------------
// The host's side, with an adapter that records.

struct AdapterLog {
    std::vector<std::string> calls;
    std::vector<ScreenPlacement> placements;
};

class RecordingAdapter final : public AccessibilityAdapter {
public:
    explicit RecordingAdapter(AdapterLog& log) : log_(log) {}
    void update_if_active(const TreeUpdate& u, ScreenPlacement p) override {
        // The number of nodes is enough to tell updates apart here: an app that draws nothing
        // gives a tree of the window alone, logged as "update 1".
        log_.calls.push_back("update " + std::to_string(u.nodes.size()));
        log_.placements.push_back(p);
    }
    void update_window_focus_state(bool f) override { log_.calls.push_back(f ? "focus on" : "focus off"); }
    void set_window_title(const std::string& t) override { log_.calls.push_back("title " + t); }

private:
    AdapterLog& log_;
};

class BurstApp final : public App {
public:
    explicit BurstApp(std::size_t& seen) : seen_(seen) {}
    void raw_input_hook(const Context&, RawInput& raw) override {
        // Assigned and not added up, so it holds the count of the latest frame by itself, which is
        // what a limit per frame has to be measured against.
        seen_ = static_cast<std::size_t>(std::count_if(raw.events.begin(), raw.events.end(), [](const Event& e) {
            return e.get_if<Event::AccessibilityAction>() != nullptr;
        }));
    }
    void logic(const Context& ctx, const WindowState&) override {
        // Sent from within a frame, so the test can see that a new title reaches the adapter as
        // well as the window.
        ctx.send_viewport_cmd({ViewportCommand::Title{"Renamed"}});
    }
    void ui(Ui&, const WindowState&) override {}

private:
    std::size_t& seen_;
};

TEST(HostAccessibility, TheHostFeedsTheAdapterAndBoundsABurstOfRequests) {
    scripted::World world;
    world.scale = 1.5;
    world.screen_position = {7, 9};
    // The adapter, the app and the factories hold references to this log, the world and the
    // counter, so all of them are declared before the host and outlive it.
    AdapterLog log;
    world.make_adapter = [&](const AdapterSetup& s, std::shared_ptr<EventProxy> proxy) {
        EXPECT_EQ(s.window_title, "Tarvold");
        EXPECT_NE(proxy, nullptr);
        return std::make_unique<RecordingAdapter>(log);
    };
    scripted::ScriptedPlatform platform(world);
    std::size_t seen = 0;
    Host host(
        "tarvold", WindowOptions{"Tarvold", {640, 480}, {640, 480}, false},
        [&](CreationContext) -> std::expected<std::unique_ptr<App>, std::string> {
            return std::make_unique<BurstApp>(seen);
        },
        platform,
        [](std::shared_ptr<gpu::Device> d, std::shared_ptr<gpu::Queue> q, gpu::TextureFormat f) {
            return Renderer::create(std::move(d), std::move(q), f, {[] { return some_face(); }});
        });
    host.resumed();
    ASSERT_FALSE(host.error().has_value());
    // Attached while the window is hidden.
    const auto attached = std::find(world.calls.begin(), world.calls.end(), "accessibility_adapter Tarvold");
    ASSERT_NE(attached, world.calls.end());
    EXPECT_LT(attached - world.calls.begin(),
              std::find(world.calls.begin(), world.calls.end(), "visible true") - world.calls.begin());

    // The requests all arrive before one frame is drawn. They name a node no widget owns, as a
    // limit on their number has to hold whether or not the target exists.
    for (int i = 0; i < 200; ++i) world.proxy->send({AccessEvent::Kind::ActionRequested, {nid(5), action::kClick, {}}});
    while (auto e = platform.poll())
        if (const auto* a = std::get_if<AccessEvent>(&e->value)) host.user_event(*a);
    // Sent before the redraw, which puts "focus off" ahead of the frame's update in the log; the
    // title follows because the app's command comes out of that frame.
    host.window_event({WindowEvent::Focused{false}});
    host.window_event({WindowEvent::RedrawRequested{}});
    EXPECT_EQ(seen, kMaxAccessibilityActionsPerFrame);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"focus off", "update 1", "title Renamed"}));
    // The root's transform: the frame's pixels per point, and the window's place.
    ASSERT_EQ(log.placements.size(), 1u);
    // The scale is read back from the context and not written out as a number, because the tree's
    // points become pixels by the value this frame was drawn with.
    EXPECT_EQ(log.placements[0],
              (ScreenPlacement{7, 9, static_cast<double>(host.context().pixels_per_point()), 800, 600}));
}

}  // namespace
}  // namespace kx::ui::native
