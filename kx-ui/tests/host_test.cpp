/*
 * Runs a native Host without a real window or GPU and checks what it does with events, frames, GPU
 * outcomes and time. A test sets fields of the World, which the scripted platform reads and
 * writes, then calls the host directly or lets run_loop drive it. The host calls back into a
 * RecordingApp, which copies what it gets into the fixture's Recorder, so results are read from
 * two places: the World for what reached the platform, the Recorder for what reached the
 * application. Most tests call resumed() first, because that call creates the window, the surface
 * and the app. Time is the World's own clock, which is why rates and due times can be compared
 * exactly.
 */
#include "kx/ui/native/host.hpp"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/gpu/renderer.hpp"
#include "kx/ui/native/accessibility_adapter.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/widgets/button.hpp"

#include "scripted_platform.hpp"

namespace kx::ui::native {
namespace {

using namespace std::chrono_literals;
using scripted::World;

// The static local loads the font on the first call and later calls share it, so the many hosts
// made here don't read the file again. The tests need DejaVu Sans at this path on the machine they
// run on.
std::shared_ptr<const LoadedFace> host_face() {
    static const auto face = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return LoadedFace::from_bytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }();
    return face;
}

RendererFactory test_renderer() {
    return [](std::shared_ptr<gpu::Device> d, std::shared_ptr<gpu::Queue> q, gpu::TextureFormat f) {
        return Renderer::create(std::move(d), std::move(q), f, {[] { return host_face(); }});
    };
}

// Records what the host hands it; optionally asks for repaints and commands.
struct Recorder {
    std::vector<RawInput> hooks;  // every raw_input_hook call
    std::size_t logic = 0, ui = 0;
    // Unset means the app asks for no repaint at all, while a zero duration asks for one at once;
    // RepaintPolicy expects different frame rates from the two.
    std::optional<Duration> repaint;
    std::vector<ViewportCommand> commands_once;
    std::optional<WindowState> last_state;
    std::function<void(Ui&)> paint;  // what each frame draws
};

// Holds the Recorder by reference, so the Recorder has to outlive the host that owns the app. In
// the fixture it does: hosts are locals of a test body and are gone before the fixture's members.
class RecordingApp final : public App {
public:
    RecordingApp(Recorder& r, Context ctx) : r_(r), ctx_(std::move(ctx)) {}
    // Takes a copy, so a test can look at the input of a frame long after the host has moved on.
    void raw_input_hook(const Context&, RawInput& raw) override { r_.hooks.push_back(raw); }
    void logic(const Context& ctx, const WindowState& ws) override {
        ++r_.logic;
        r_.last_state = ws;
        if (r_.repaint) ctx.request_repaint_after(*r_.repaint);
        // The commands go out in the first frame after they were set and the list is then emptied;
        // without the clear, a Title or Close would be sent again with each later frame.
        for (auto& c : r_.commands_once) ctx.send_viewport_cmd(c);
        r_.commands_once.clear();
    }
    void ui(Ui& ui, const WindowState&) override {
        ++r_.ui;
        if (r_.paint) r_.paint(ui);
    }

private:
    Recorder& r_;
    Context ctx_;
};

class HostTest : public ::testing::Test {
protected:
    // Does no set-up beyond constructing the host. The creator captures the fixture and reads
    // creator_error when the host calls it, so a test can still change that field up to the
    // resumed() call.
    std::unique_ptr<Host> make_host() {
        auto host = std::make_unique<Host>(
            "tarvold", WindowOptions{"Tarvold", {1280, 800}, {640, 480}, false},
            [this](CreationContext c) -> std::expected<std::unique_ptr<App>, std::string> {
                if (creator_error) return std::unexpected(*creator_error);
                return std::make_unique<RecordingApp>(rec, c.context);
            },
            platform, test_renderer());
        return host;
    }
    void event(Host& h, WindowEvent e) { h.window_event(e); }
    // Delivers the redraw event straight to the host, whether or not the host had asked for one,
    // and leaves the clock alone. Tests that care about pacing move world.now themselves.
    void frame(Host& h) { h.window_event({WindowEvent::RedrawRequested{}}); }

    World world;
    // Refers to the World declared just above, so the two must stay in this order for the World to
    // be constructed first.
    scripted::ScriptedPlatform platform{world};
    Recorder rec;
    std::optional<std::string> creator_error;
};

TEST_F(HostTest, InitializeChoosesTheFirstNonSrgbFormatAndShowsTheWindow) {
    auto host = make_host();
    host->resumed();
    ASSERT_FALSE(host->error().has_value()) << *host->error();
    ASSERT_EQ(world.configured.size(), 1u);
    EXPECT_EQ(world.configured[0].format, gpu::TextureFormat::Bgra8Unorm);
    // The surface takes the size the window really has, 800 wide in the scripted World, and not
    // the 1280 that the window options ask for.
    EXPECT_EQ(world.configured[0].width, 800u);
    EXPECT_EQ(world.configured[0].desired_maximum_frame_latency, 2u);
    EXPECT_EQ(world.calls.front(), "create_window Tarvold 1280x800 min 640x480");
    // Being the last call of the set-up matters: the window is shown after everything else has
    // succeeded, so a failed start doesn't flash an empty window.
    EXPECT_EQ(world.calls.back(), "visible true");
    EXPECT_TRUE(world.redraw);
    EXPECT_EQ(host->pending_input().max_texture_side, std::optional<std::uint64_t>(8192));
    EXPECT_TRUE(host->context().accessibility_active());
    // A later resume changes nothing; a direct second set-up finds the creator used.
    host->resumed();
    EXPECT_EQ(world.configured.size(), 1u);
    EXPECT_EQ(host->initialize().error(), "The native app was already initialized");
}

TEST_F(HostTest, OnlySrgbFormatsTakeTheFirst) {
    world.formats = {gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureFormat::Bgra8UnormSrgb};
    auto host = make_host();
    host->resumed();
    ASSERT_EQ(world.configured.size(), 1u);
    EXPECT_EQ(world.configured[0].format, gpu::TextureFormat::Rgba8UnormSrgb);
}

TEST_F(HostTest, SetUpFailuresGiveTheirMessages) {
    // With no format to pick, set-up stops: the error is kept, an exit is requested and no window
    // is left behind.
    world.formats.clear();
    auto host = make_host();
    host->resumed();
    EXPECT_EQ(host->error(), "GPU initialization failed: The window exposes no supported graphics format.");
    EXPECT_TRUE(host->exit_requested());
    EXPECT_EQ(host->window(), nullptr);

    // A World and platform of its own keep this case apart from the host above. Both adapter
    // requests fail, so the list holds false for the first try and true for the fallback.
    World w2;
    w2.hardware_adapter = false;
    w2.software_adapter = false;
    scripted::ScriptedPlatform p2(w2);
    Host h2(
        "tarvold", {},
        [](CreationContext) -> std::expected<std::unique_ptr<App>, std::string> {
            // If the creator ran before the adapter was found, this text would be the host's
            // error. The expected GPU message shows that the app is not created until the GPU is
            // ready.
            return std::unexpected(std::string("unused"));
        },
        p2, test_renderer());
    h2.resumed();
    EXPECT_EQ(h2.error(), "GPU initialization failed: No graphics adapter is available: none here");
    EXPECT_EQ(w2.adapter_fallbacks, (std::vector<bool>{false, true}));

    creator_error = "the shell cannot start";
    // Assigning into the existing object keeps its address, so the platform that refers to it sees
    // the reset state, with formats available again. The failure below can then come from the
    // creator alone.
    world = World{};
    auto h3 = make_host();
    h3->resumed();
    EXPECT_EQ(h3->error(), "the shell cannot start");
}

TEST_F(HostTest, SoftwareFallbackIsUsedWithoutHardware) {
    world.hardware_adapter = false;
    auto host = make_host();
    host->resumed();
    EXPECT_FALSE(host->error().has_value());
    EXPECT_EQ(world.adapter_fallbacks, (std::vector<bool>{false, true}));
}

TEST_F(HostTest, MovesBetweenFramesArriveWithTheHostsExtraMove) {
    auto host = make_host();
    host->resumed();
    // This first frame takes whatever input the set-up left pending; clearing the hooks afterwards
    // leaves just the events sent by the test.
    frame(*host);
    rec.hooks.clear();
    event(*host, {WindowEvent::CursorMoved{10, 20}});
    event(*host, {WindowEvent::CursorMoved{30, 40}});
    event(*host, {WindowEvent::MouseButton{MouseButtonCode::Left, true}});
    frame(*host);
    ASSERT_EQ(rec.hooks.size(), 1u);
    const auto& ev = rec.hooks[0].events;
    // Three events were sent and four arrive: both moves are kept unmerged, the button carries the
    // last position (30, 40), and the host appends one more move to that same position.
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].get_if<Event::PointerMoved>()->pos, (Pos2{10, 20}));
    EXPECT_EQ(ev[1].get_if<Event::PointerMoved>()->pos, (Pos2{30, 40}));
    EXPECT_EQ(ev[2].get_if<Event::PointerButton>()->pos, (Pos2{30, 40}));
    EXPECT_EQ(ev[3].get_if<Event::PointerMoved>()->pos, (Pos2{30, 40}));
    EXPECT_EQ(rec.hooks[0].screen_rect, (Rect{{0, 0}, {800, 600}}));
    EXPECT_EQ(rec.logic, 2u);
    EXPECT_EQ(world.presents, 2u);
}

// On a surface that shows copies of a kept canvas, a frame that changes no
// pixel sends nothing; a changed picture is sent, and so is the same one
// after an event of the window that may have spoilt what it shows.
TEST_F(HostTest, AFrameThatChangesNoPixelIsNotPresented) {
    world.takes_copies = true;
    // Captured by reference in the paint function, so a step that assigns to it changes the
    // picture of the very next frame.
    Color32 fill{200, 40, 40, 255};
    rec.paint = [&](Ui& ui) { ui.painter().rect_filled({{10, 10}, {60, 40}}, {}, fill); };
    auto host = make_host();
    host->resumed();
    // Runs the step, then one frame, and returns the running total of presents. A total equal to
    // the one before therefore means that this frame sent nothing.
    const auto presents_after = [&](auto&& step) {
        step();
        frame(*host);
        return world.presents;
    };
    const auto nothing = [] {};
    EXPECT_EQ(presents_after(nothing), 1u) << "the first frame";
    EXPECT_EQ(presents_after(nothing), 1u) << "the same picture";
    EXPECT_EQ(presents_after([&] { fill = Color32{40, 200, 40, 255}; }), 2u) << "a new colour";
    EXPECT_EQ(presents_after(nothing), 2u);
    EXPECT_EQ(presents_after([&] { event(*host, {WindowEvent::Other{}}); }), 3u) << "an exposure";
    EXPECT_EQ(presents_after([&] { event(*host, {WindowEvent::Resized{world.size}}); }), 4u) << "a resize";
    EXPECT_EQ(presents_after(nothing), 4u);
    // Seven calls of the helper so far and seven runs of ui, against four presents: skipping
    // happens after the picture is drawn, so the application's own state keeps advancing.
    EXPECT_EQ(rec.ui, 7u) << "every frame still ran";
    // A frame whose image could not be had leaves the canvas behind: the
    // next one is drawn and sent whole.
    world.acquire_script = {gpu::AcquireOutcome::Timeout};
    // The colour is new, yet the total stays at 4 because no image could be acquired. The
    // following frame paints the same colour and still has to be sent, or the window would go on
    // showing the old one.
    EXPECT_EQ(presents_after([&] { fill = Color32{40, 40, 200, 255}; }), 4u);
    EXPECT_EQ(presents_after(nothing), 5u);
    EXPECT_EQ(presents_after(nothing), 5u);
}

// On a software adapter whose window takes pixels, frames skip the surface:
// the first goes whole, then only the tiles that changed, and nothing when
// none did; after an event of the window, the whole frame again.
TEST_F(HostTest, ASoftwareFrameIsPutIntoTheWindowByChangedTiles) {
    world.blits = true;
    world.hardware_adapter = false;
    Rect box{{10, 10}, {60, 40}};
    rec.paint = [&](Ui& ui) { ui.painter().rect_filled(box, {}, Color32{200, 40, 40, 255}); };
    auto host = make_host();
    host->resumed();
    const gpu::ScissorRect whole{0, 0, world.size.width, world.size.height};
    // Empties the list before the frame, so the result holds the rectangles of that frame alone.
    const auto puts_of_frame = [&] {
        world.puts.clear();
        frame(*host);
        return world.puts;
    };
    EXPECT_EQ(puts_of_frame(), std::vector{whole});
    EXPECT_TRUE(puts_of_frame().empty()) << "the same picture";
    box = box.translate({100, 0});
    const std::vector<gpu::ScissorRect> moved = puts_of_frame();
    ASSERT_FALSE(moved.empty());
    for (const gpu::ScissorRect& r : moved) {
        // For the 800 by 600 window the limit is 120000 pixels, a quarter of 480000. A
        // whole-window put would fail it, while rectangles around the old and new place of the box
        // stay well below.
        EXPECT_LT(r.width * r.height, whole.width * whole.height / 4) << "only around the boxes";
    }
    event(*host, {WindowEvent::Other{}});
    EXPECT_EQ(puts_of_frame(), std::vector{whole}) << "after an exposure";
    EXPECT_EQ(world.presents, 0u) << "the surface is not used";
    // Four frames ran and three had something to put: the first, the moved box and the one after
    // the exposure. The unchanged frame neither flushes nor counts as presented.
    EXPECT_EQ(world.flushes, 3u);
    EXPECT_EQ(host->presented_frames(), 3u);
}

// A blitter that offers room the window system reads in place gets the
// frame read back into it: each put points into the room, one rectangle
// after another from its start. Room too small for a frame is not used.
TEST_F(HostTest, ASoftwareFrameIsReadIntoTheBlittersRoom) {
    world.blits = true;
    world.hardware_adapter = false;
    // Exactly one frame at four bytes a pixel, 800 * 600 * 4 = 1920000 bytes, which is the least
    // room the host will read a whole frame into.
    world.blit_room = std::size_t{world.size.width} * world.size.height * 4;
    Rect box{{10, 10}, {60, 40}};
    rec.paint = [&](Ui& ui) {
        ui.painter().rect_filled(box, {}, Color32{200, 40, 40, 255});
        // Lies 300 points below the first box so that a move changes two separate areas of the
        // window, which gives the offsets below more than one rectangle to add up.
        ui.painter().rect_filled(box.translate({0, 300}), {}, Color32{40, 200, 40, 255});
    };
    auto host = make_host();
    host->resumed();
    // Rebuilds the offsets from the rectangles alone: each starts where the one before ended,
    // tightly packed. If the first were 64 by 64, the second would have to start at byte 64 * 64 *
    // 4 = 16384.
    const auto offsets_of_frame = [&] {
        world.puts.clear();
        world.put_offsets.clear();
        frame(*host);
        std::vector<std::ptrdiff_t> expected;
        std::ptrdiff_t at = 0;
        for (const gpu::ScissorRect& r : world.puts) {
            expected.push_back(at);
            at += std::ptrdiff_t{r.width} * r.height * 4;
        }
        EXPECT_EQ(world.put_offsets, expected);
        return world.puts.size();
    };
    EXPECT_EQ(offsets_of_frame(), 1u) << "the whole frame";
    box = box.translate({200, 0});
    EXPECT_GE(offsets_of_frame(), 2u) << "the tiles around both boxes";
    // Sixteen bytes hold four pixels, so the room no longer fits a frame and the host has to fall
    // back to memory of its own. The frame must still be presented.
    world.blit_room = 16;
    box = box.translate({200, 0});
    world.put_offsets.clear();
    frame(*host);
    ASSERT_FALSE(world.put_offsets.empty());
    // The scripted blitter records -1 for a put whose pixels don't lie in the room it offered.
    for (const std::ptrdiff_t at : world.put_offsets) EXPECT_EQ(at, -1) << "the host's own buffer";
    EXPECT_EQ(host->presented_frames(), 3u);
}

TEST_F(HostTest, KeyTranslation) {
    auto host = make_host();
    host->resumed();
    frame(*host);
    rec.hooks.clear();
    const auto key = [&](LogicalKey k, std::optional<std::string> text) {
        event(*host, {WindowEvent::KeyboardInput{std::move(k), true, false, std::move(text)}});
    };
    const auto ch = [](std::string s) { return LogicalKey{LogicalKey::Character{std::move(s)}}; };

    world.clipboard = "pasted";
    event(*host, {WindowEvent::ModifiersChanged{{false, true, false, false}}});  // Control is the command key
    // The command key with v becomes a Paste holding the clipboard's text, followed by the key
    // press itself. The "v" that comes along as text is dropped, or a paste would also type the
    // letter.
    key(ch("v"), "v");
    key(ch("\xc3\xa9"), std::nullopt);  // no Key for it: nothing at all with command held
    event(*host, {WindowEvent::ModifiersChanged{{true, false, false, false}}});
    key(ch("a"), "a");  // alt: the key, but no text
    event(*host, {WindowEvent::ModifiersChanged{{}}});
    key({LogicalKey::Named{NamedKey::Tab}}, "\t");  // a control character is no text
    // Leaves no trace in the recorded events: it has neither a Key of its own there nor any text,
    // so Space follows Tab directly.
    key({LogicalKey::Named{NamedKey::F21}}, std::nullopt);
    key(ch(" "), " ");
    // A key that can't be identified can still type: its text goes through without a key event.
    key({LogicalKey::Unidentified{}}, "\xc3\xa9");
    frame(*host);

    ASSERT_EQ(rec.hooks.size(), 1u);
    const auto& ev = rec.hooks[0].events;
    // Adds up as two for the paste, none for the accented letter, one each for alt with a and for
    // Tab, none for F21, two for the space and one for the unidentified key. The host adds no
    // pointer move here, as no cursor position was ever given.
    ASSERT_EQ(ev.size(), 7u);
    EXPECT_EQ(ev[0].get_if<Event::Paste>()->text, "pasted");
    EXPECT_EQ(ev[1].get_if<Event::KeyEvent>()->key, Key::V);
    EXPECT_TRUE(ev[1].get_if<Event::KeyEvent>()->modifiers.command);
    EXPECT_EQ(ev[2].get_if<Event::KeyEvent>()->key, Key::A);
    EXPECT_EQ(ev[3].get_if<Event::KeyEvent>()->key, Key::Tab);
    EXPECT_EQ(ev[4].get_if<Event::KeyEvent>()->key, Key::Space);
    EXPECT_EQ(ev[5].get_if<Event::Text>()->text, " ");
    EXPECT_EQ(ev[6].get_if<Event::Text>()->text, "\xc3\xa9");
    EXPECT_FALSE(rec.hooks[0].modifiers.mac_cmd);
}

TEST_F(HostTest, PreeditCursorNeedsCharacterBoundaries) {
    auto host = make_host();
    host->resumed();
    frame(*host);
    rec.hooks.clear();
    using Ime = WindowEvent::Ime;
    // The cursor range arrives in bytes and leaves in characters. The text is four bytes, with the
    // accented letter at 1 and 2, so bytes 1 to 3 enclose that one letter and become characters 1
    // to 2.
    event(*host, {Ime{Ime::Kind::Preedit, "a\xc3\xa9z", std::pair<std::size_t, std::size_t>{1, 3}}});
    // Byte 2 falls inside the two-byte letter, so there is no character position for it. The
    // preedit event is still delivered, just without a cursor.
    event(*host, {Ime{Ime::Kind::Preedit, "a\xc3\xa9z", std::pair<std::size_t, std::size_t>{1, 2}}});
    frame(*host);
    const auto& ev = rec.hooks.at(0).events;
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].get_if<Event::Ime>()->ime.cursor_range,
              (std::optional<std::pair<std::uint64_t, std::uint64_t>>{{1, 2}}));
    EXPECT_FALSE(ev[1].get_if<Event::Ime>()->ime.cursor_range.has_value());
}

TEST_F(HostTest, PositionsFollowAScaleChangeAtTheStartOfAFrame) {
    world.scale = 2.0;
    auto host = make_host();
    host->resumed();
    frame(*host);
    rec.hooks.clear();
    // Sent while the scale is 2, where these pixels would be the point (100, 50). The frame runs
    // at scale 1, so the application must get (200, 100), in line with the layout of that frame.
    event(*host, {WindowEvent::CursorMoved{200, 100}});
    world.scale = 1.0;
    event(*host, {WindowEvent::ScaleFactorChanged{1.0}});
    frame(*host);
    const auto& ev = rec.hooks.at(0).events;
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev[0].get_if<Event::PointerMoved>()->pos, (Pos2{200, 100}));
}

TEST_F(HostTest, RawMotionMergesWhileNothingComesBetween) {
    auto host = make_host();
    host->resumed();
    frame(*host);
    rec.hooks.clear();
    host->device_event({DeviceEvent::MouseMotion{1, 2}});  // pointer outside, no grab: ignored
    event(*host, {WindowEvent::CursorMoved{5, 5}});
    host->device_event({DeviceEvent::MouseMotion{1, 2}});
    host->device_event({DeviceEvent::MouseMotion{3, 4}});
    frame(*host);
    const auto& ev = rec.hooks.at(0).events;
    // The cursor move, one merged motion and the host's closing move. The two raw motions that
    // count are summed, (1 + 3, 2 + 4) = (4, 6); the one sent before the pointer entered is not in
    // the sum.
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[1].get_if<Event::MouseMoved>()->delta, (Vec2{4, 6}));
}

TEST_F(HostTest, MinimisedOrOccludedWindowsRunNoFrames) {
    auto host = make_host();
    host->resumed();
    world.minimized = true;
    event(*host, {WindowEvent::Resized{{0, 0}}});
    EXPECT_EQ(world.configured.size(), 1u);  // a zero size leaves the configuration alone
    frame(*host);
    EXPECT_EQ(rec.logic, 0u);
    EXPECT_TRUE(rec.hooks.empty());
    // With no frame to run there is nothing to wake up for, so the loop gets no deadline and a
    // minimised window costs no work.
    EXPECT_FALSE(host->about_to_wait().has_value());
    world.minimized = false;
    world.size = {1024, 768};
    event(*host, {WindowEvent::Resized{world.size}});
    ASSERT_EQ(world.configured.size(), 2u);
    EXPECT_EQ(world.configured[1].width, 1024u);
    frame(*host);
    EXPECT_EQ(rec.logic, 1u);

    event(*host, {WindowEvent::Occluded{true}});
    // One call comes from the frame above and one from the occlusion event itself. The application
    // hears of the change at once, since no frame will follow to carry it.
    EXPECT_EQ(rec.hooks.size(), 2u);  // the hook runs at once, outside a frame
    frame(*host);
    EXPECT_EQ(rec.logic, 1u);
    EXPECT_FALSE(host->about_to_wait().has_value());
}

TEST_F(HostTest, OutdatedSurfacePresentsNothingAndReconfigures) {
    auto host = make_host();
    host->resumed();
    world.acquire_script = {gpu::AcquireOutcome::Outdated};
    // Cleared so that the true checked below can only have been set by the host while it handled
    // this frame.
    world.redraw = false;
    frame(*host);
    EXPECT_EQ(world.presents, 0u);
    EXPECT_EQ(world.configured.size(), 2u);
    EXPECT_TRUE(world.redraw);
    EXPECT_FALSE(host->error().has_value());

    // A lost surface can't be configured again as an outdated one can, so a second surface is
    // created. Neither outcome is an error of the host; the validation failure below is.
    world.acquire_script = {gpu::AcquireOutcome::Lost};
    frame(*host);
    EXPECT_EQ(world.surfaces_created, 2u);
    EXPECT_FALSE(host->error().has_value());

    world.acquire_script = {gpu::AcquireOutcome::Validation};
    frame(*host);
    EXPECT_EQ(host->error(), "The graphics surface failed validation");
}

TEST_F(HostTest, GpuErrorsReachTheDiagnosticSinkBounded) {
    auto host = make_host();
    std::vector<std::string> lines;
    // Set before resumed() so that the sink is in place from the first GPU call of the set-up.
    host->set_diagnostic_sink([&lines](std::string_view line) { lines.emplace_back(line); });
    host->resumed();
    ASSERT_FALSE(host->error().has_value());
    // The same error every frame is shown once and only counted after that.
    for (int i = 0; i < 1000; ++i) world.gpu.device->report_error("write_buffer", "too long");
    EXPECT_EQ(lines, std::vector<std::string>{"GPU error in write_buffer: too long"});
    ASSERT_EQ(host->gpu_errors().kept().size(), 1u);
    EXPECT_EQ(host->gpu_errors().kept()[0].count, 1000u);

    // Sixteen distinct errors are kept; beyond them one notice, then counts.
    for (int i = 1; i < 40; ++i) world.gpu.device->report_error("create_texture", "size " + std::to_string(i));
    EXPECT_EQ(host->gpu_errors().kept().size(), GpuErrorLog::kKeptErrors);
    EXPECT_EQ(host->gpu_errors().total(), 1039u);
    ASSERT_EQ(lines.size(), GpuErrorLog::kKeptErrors + 1);
    EXPECT_EQ(lines[15], "GPU error in create_texture: size 15");
    EXPECT_EQ(lines[16], "Further GPU errors after 16 distinct ones are counted, not shown.");
}

TEST_F(HostTest, RepaintPolicy) {
    // An application that asks for nothing gets a frame a second.
    {
        auto host = make_host();
        // Closing half a second after the sixth frame keeps the count clear of the edge; at
        // exactly 5 s it would depend on whether the close or the frame came first.
        world.close_at = world.now + 5500ms;
        ASSERT_TRUE(run_loop(*host, platform).has_value());
        EXPECT_EQ(rec.logic, 6u);  // at 0, 1, 2, 3, 4 and 5 s
    }
    // One that asks for 16 ms gets a frame about every 16 ms.
    world = World{};
    rec = Recorder{};
    rec.repaint = Duration{0, 16'000'000};
    {
        auto host = make_host();
        world.close_at = world.now + 1000ms;
        ASSERT_TRUE(run_loop(*host, platform).has_value());
        // One second holds 1000 / 16 = 62.5 periods, so about 63 frames; the bounds leave a little
        // room on both sides.
        EXPECT_GE(rec.logic, 60u);
        EXPECT_LE(rec.logic, 64u);
    }
    // One that asks for a repaint at once every frame is held to 60 a second.
    world = World{};
    rec = Recorder{};
    rec.repaint = Duration::zero();
    {
        auto host = make_host();
        world.close_at = world.now + 1000ms;
        ASSERT_TRUE(run_loop(*host, platform).has_value());
        EXPECT_GE(rec.logic, 60u);
        EXPECT_LE(rec.logic, 62u);
    }
}

TEST_F(HostTest, InputIsDrawnAtTheRedrawRateAndNoneIsLost) {
    // The pointer moves every millisecond for a second: the frames come at the
    // rate the application draws at, at most 60 a second unless it asks for
    // more, and every position reaches one of them in order.
    struct Case {
        const char* what;
        std::optional<Duration> repaint;
        // Both ends are inclusive. They bracket one second at the expected rate: 1000 / 16.67 is
        // 60 frames, and 1000 / 4.17 is 240.
        std::size_t min_frames, max_frames;
    };
    const Case cases[] = {
        {"asks for nothing: input at 60 a second", std::nullopt, 59, 62},
        {"asks for 16 ms", Duration{0, 16'000'000}, 59, 64},
        {"asks for a frame at once", Duration::zero(), 59, 62},
        {"draws at 240 a second", Duration{0, 4'166'667}, 238, 242},
    };
    for (const Case& c : cases) {
        world = World{};
        rec = Recorder{};
        rec.repaint = c.repaint;
        // The 300 microseconds keep the moves off whole milliseconds, so none falls on the same
        // instant as the start or the close. The last one comes at 999.3 ms, still before the end.
        for (int i = 0; i < 1000; ++i)
            world.timed.push_back({world.now + std::chrono::milliseconds(i) + 300us,
                                   {WindowEvent{WindowEvent::CursorMoved{static_cast<float>(i), 5}}}});
        auto host = make_host();
        world.close_at = world.now + 1000ms;
        ASSERT_TRUE(run_loop(*host, platform).has_value()) << c.what;
        EXPECT_GE(rec.logic, c.min_frames) << c.what;
        EXPECT_LE(rec.logic, c.max_frames) << c.what;
        std::vector<float> xs;
        // Looks at every hook call, whether or not a frame followed it. Equal neighbours are
        // skipped because the host repeats the last position at the end of a frame's input; each
        // scripted x is different, so this can't hide a lost move.
        for (const RawInput& raw : rec.hooks)
            for (const Event& e : raw.events)
                if (const auto* m = e.get_if<Event::PointerMoved>(); m && (xs.empty() || xs.back() != m->pos.x))
                    xs.push_back(m->pos.x);
        ASSERT_EQ(xs.size(), 1000u) << c.what;
        // Comparing floats for equality is fine here, as whole numbers up to 999 are exact. With
        // the count checked first, this loop proves the order as well.
        for (std::size_t i = 0; i < xs.size(); ++i) ASSERT_EQ(xs[i], static_cast<float>(i)) << c.what;
    }
}

TEST_F(HostTest, InputAfterAQuietSpellIsDrawnAtOnce) {
    auto host = make_host();
    host->resumed();
    frame(*host);  // asks for nothing: the next frame a second later
    world.redraw = false;
    // Input soon after a frame waits for the redraw rate; later input is drawn at once.
    world.now += 5ms;
    event(*host, {WindowEvent::KeyboardInput{{LogicalKey::Named{NamedKey::Enter}}, true, false, std::nullopt}});
    EXPECT_FALSE(world.redraw);
    // The frame ran 5 ms ago and the next may come 16.67 ms after it, so 11.67 ms remain. The
    // input moves the repaint forward from the one second that an idle window would wait.
    EXPECT_EQ(host->repaint_at() - world.now, 16'666'667ns - 5ms);
    world.now += 500ms;
    frame(*host);
    world.redraw = false;
    // Longer than one period at 60 a second but well short of the idle second, so a frame that is
    // now due can only be due because of the input.
    world.now += 400ms;
    event(*host, {WindowEvent::KeyboardInput{{LogicalKey::Named{NamedKey::Enter}}, false, false, std::nullopt}});
    EXPECT_TRUE(world.redraw);
    EXPECT_EQ(host->repaint_at(), world.now);
}

// A page of rows in a short scroll area whose last button scrolls itself
// into view when it gains the focus, as the pages' controls do.
struct FarButton {
    static constexpr float kViewHeight = 200.0f;
    Id id = Id::make("far-button");
    std::size_t frames = 0;
    bool focused = false;
    Rect view, rect;
};

class ScrollingApp final : public App {
public:
    explicit ScrollingApp(FarButton& far) : far_(far) {}
    void raw_input_hook(const Context&, RawInput&) override {}
    void logic(const Context&, const WindowState&) override { ++far_.frames; }
    void ui(Ui& ui, const WindowState&) override {
        ScrollAreaOptions options;
        options.max_height = FarButton::kViewHeight;
        ScrollArea(options).show(ui, [&](Ui& inner) {
            far_.view = inner.clip_rect();
            // Forty rows are far taller than the 200-point view, which puts the button after them
            // out of sight until something scrolls.
            for (int i = 0; i < 40; ++i) (void)Button(WidgetText("Row " + std::to_string(i))).ui(inner);
            Button button{WidgetText("Far")};
            button.id = far_.id;
            const Response r = std::move(button).ui(inner);
            // Asks for the scroll just in the frame where the focus arrives. Testing has_focus()
            // instead would repeat the request for as long as the button kept it.
            if (r.gained_focus) r.scroll_to_me(kAlignNone);
            far_.focused = r.has_focus();
            far_.rect = r.rect;
        });
    }

private:
    FarButton& far_;
};

// A screen reader's focus request reaches an idle window (one that asks
// for a frame a second) at once: it asks for a frame, that frame moves the
// focus and asks for the next, which shows the control in the view.
TEST_F(HostTest, AnAccessibilityFocusOnAnIdleWindowDrawsTheControlInView) {
    // Declared before the host, whose app keeps a reference to it, so it is destroyed after the
    // host.
    FarButton far;
    Host host(
        "tarvold", WindowOptions{"Tarvold", {1280, 800}, {640, 480}, false},
        [&](CreationContext) -> std::expected<std::unique_ptr<App>, std::string> {
            return std::make_unique<ScrollingApp>(far);
        },
        platform, test_renderer());
    host.resumed();
    frame(host);
    frame(host);
    ASSERT_EQ(far.frames, 2u);
    // Guards the test itself: if the button were in view from the start, the checks at the end
    // would pass without any scrolling.
    ASSERT_GT(far.rect.min.y, far.view.max.y) << "the button starts below the view";
    world.redraw = false;
    world.now += 400ms;

    host.user_event({AccessEvent::Kind::ActionRequested, {far.id, action::kFocus, {}}});
    EXPECT_TRUE(world.redraw) << "the request asks for a frame";
    EXPECT_EQ(host.repaint_at(), world.now);
    frame(host);
    EXPECT_TRUE(far.focused);
    EXPECT_LE(host.repaint_at() - world.now, 16'666'667ns) << "the scroll asks for the next frame";
    // Just over the 16.67 ms period, so the frame the scroll asked for is due by now.
    world.now += 17ms;
    frame(host);
    EXPECT_TRUE(far.focused);
    // Both edges are checked, so the button has to be wholly inside the view and not merely
    // touching it.
    EXPECT_GE(far.rect.min.y, far.view.min.y);
    EXPECT_LE(far.rect.max.y, far.view.max.y);
}

// Covers the two choices behind the next frame's time: which moment to count from, and how far to
// stretch or cut the requested delay. Counting from the due time is what keeps a steady rate;
// counted from a start 900 microseconds late, every frame would add that lateness to the next.
TEST(NextRepaint, KeepsTheRateFromWhenTheFrameWasDue) {
    const Clock::time_point due{std::chrono::seconds(100)};
    const Duration d60{0, 16'666'667};
    struct Case {
        const char* what;
        Clock::duration start_after_due;
        Duration delay;
        Clock::duration next_after_due;
    };
    const Case cases[] = {
        {"woken late, still on time: the period holds", 900us, d60, 16'666'667ns},
        {"started a whole period late: counted from the start", 20ms, d60, 20ms + 16'666'667ns},
        {"input before the frame was due: counted from the start", -5ms, d60, -5ms + 16'666'667ns},
        {"at once: the next frame at 60 a second", 0ns, Duration::zero(), 16'666'667ns},
        {"a minute: a second at most", 0ns, Duration::seconds(60), 1s},
    };
    // Times are taken relative to due, so the fixed start of 100 s drops out. For the input case,
    // a start 5 ms early plus 16.67 ms gives 11.67 ms after due.
    for (const Case& c : cases)
        EXPECT_EQ(next_repaint(due, due + c.start_after_due, c.delay) - due, c.next_after_due) << c.what;
}

TEST_F(HostTest, CloseCallsTheHookOnceUnfocusedAndEndsTheLoop) {
    auto host = make_host();
    // Queued before the loop starts, so the close is handled ahead of any frame. That is why logic
    // stays at zero although the hook has run.
    world.events.push_back({WindowEvent{WindowEvent::CloseRequested{}}});
    ASSERT_TRUE(run_loop(*host, platform).has_value());
    ASSERT_EQ(rec.hooks.size(), 1u);
    EXPECT_FALSE(rec.hooks[0].focused);
    EXPECT_EQ(rec.logic, 0u);
}

TEST_F(HostTest, TitleThenCloseSetsTheTitleAndEndsTheLoop) {
    auto host = make_host();
    rec.commands_once = {{ViewportCommand::Title{"Next"}}, {ViewportCommand::Close{}}};
    ASSERT_TRUE(run_loop(*host, platform).has_value());
    EXPECT_NE(std::find(world.calls.begin(), world.calls.end(), "title Next"), world.calls.end());
    EXPECT_EQ(rec.logic, 1u);
    EXPECT_EQ(rec.hooks.size(), 1u);  // the frame's hook only: a close command skips the last call
}

// Builds the output of a frame by hand, so a test can pass cursor changes and commands to
// apply_output without running the application.
FrameOutput output_with(CursorIcon cursor, std::vector<ViewportCommand> commands = {}) {
    FrameOutput out;
    out.cursor = cursor;
    out.viewport_outputs[0].commands = std::move(commands);
    return out;
}

TEST_F(HostTest, CursorIsAppliedOnlyWhenItChanges) {
    auto host = make_host();
    host->resumed();
    world.calls.clear();
    host->apply_output(output_with(CursorIcon::Move));
    host->apply_output(output_with(CursorIcon::Move));
    // Lies outside the known icons. The expected calls show that it hides the cursor and sets no
    // icon, and that the next valid icon makes it visible again.
    host->apply_output(output_with(static_cast<CursorIcon>(200)));
    host->apply_output(output_with(CursorIcon::Default));
    EXPECT_EQ(world.calls, (std::vector<std::string>{"cursor_icon 2", "cursor_visible true", "cursor_visible false",
                                                     "cursor_icon 0", "cursor_visible true"}));
}

TEST_F(HostTest, DialogsOneAtATimeAndTheirResultComesWithTheNextFrame) {
    auto host = make_host();
    host->resumed();
    frame(*host);
    world.calls.clear();
    // An empty answer stands for a dialog closed without a choice. The application must still be
    // told, so it gets a dialog_result whose path is empty, which differs from having no
    // dialog_result.
    world.pick_answers = {std::nullopt};
    host->apply_output(output_with(CursorIcon::Default, {{ViewportCommand::PickFolder{"Data", std::nullopt}},
                                                         {ViewportCommand::PickFile{"Other", "", {}, std::nullopt}}}));
    // Both commands came in one output and just the first opened a dialog; the second is dropped,
    // as no later call for it appears.
    EXPECT_EQ(world.calls, std::vector<std::string>{"pick folder Data"});
    rec.hooks.clear();
    frame(*host);
    frame(*host);
    ASSERT_EQ(rec.hooks.size(), 2u);
    ASSERT_TRUE(rec.hooks[0].dialog_result.has_value());
    EXPECT_FALSE(rec.hooks[0].dialog_result->path.has_value());
    EXPECT_FALSE(rec.hooks[1].dialog_result.has_value());
}

TEST_F(HostTest, CursorGrabFollowsFocus) {
    auto host = make_host();
    host->resumed();
    event(*host, {WindowEvent::Focused{false}});
    world.calls.clear();
    // The grab is requested while the window lacks the focus, so it is remembered and not applied.
    // Gaining the focus below then applies it without a new command, and losing the focus releases
    // it.
    host->apply_output(output_with(CursorIcon::Default, {{ViewportCommand::CursorGrab{true}}}));
    // The output also carries a cursor, which may or may not cause calls of its own, so these are
    // let through. A grab as the last call would fail.
    EXPECT_TRUE(world.calls.empty() || world.calls.back().starts_with("cursor_icon") ||
                world.calls.back().starts_with("cursor_visible"));
    world.calls.clear();
    event(*host, {WindowEvent::Focused{true}});
    EXPECT_EQ(world.calls, std::vector<std::string>{"cursor_grab true"});
    world.calls.clear();
    event(*host, {WindowEvent::Focused{false}});
    EXPECT_EQ(world.calls, std::vector<std::string>{"cursor_grab false"});
}

TEST_F(HostTest, EmptyCopiedTextLeavesTheClipboard) {
    auto host = make_host();
    host->resumed();
    world.clipboard = "kept";
    host->apply_output(output_with(CursorIcon::Default));
    EXPECT_EQ(world.clipboard, "kept");
    FrameOutput out = output_with(CursorIcon::Default);
    out.copied_text = "new";
    host->apply_output(out);
    EXPECT_EQ(world.clipboard, "new");
}

// The result is rounded to the nearest point, 1601 / 2 = 800.5 giving 801. A scale of zero or
// infinity counts as 1, and a quotient too large for 32 bits is held at the maximum: 4294967295 /
// 0.5 would be 8589934590.
TEST(HostHelpers, PointsFromPixels) {
    EXPECT_EQ(points_from_pixels(1601, 2.0), 801u);
    EXPECT_EQ(points_from_pixels(800, 0.0), 800u);
    EXPECT_EQ(points_from_pixels(800, std::numeric_limits<double>::infinity()), 800u);
    EXPECT_EQ(points_from_pixels(4294967295u, 0.5), 4294967295u);
}

}  // namespace
}  // namespace kx::ui::native
