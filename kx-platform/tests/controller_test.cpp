// The controller layer over SDL virtual pads: buttons by position, the left
// stick with up positive, triggers as buttons with their two thresholds, a
// press made while input was refused arriving only as its release, the
// poll's bound, disconnection and the PlayStation family.
#include "kx/platform/controller.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/virtual_pad.hpp"

namespace kx::platform {
namespace {

using testkit::VirtualPad;
using Kind = GamepadEvent::Kind;

// A trigger's joystick value for a trigger position from 0 to 1: the mapping
// spreads the joystick's whole range over the trigger's.
Sint16 trigger(float position) { return static_cast<Sint16>(position * 65535.0f - 32768.0f); }

struct Pads : ::testing::Test {
    GamepadInput input = [] {
        auto opened = GamepadInput::open();
        EXPECT_TRUE(opened) << opened.error();
        return std::move(*opened);
    }();
    // Accepting polls until nothing more arrives.
    std::vector<GamepadEvent> drain() {
        std::vector<GamepadEvent> all;
        for (int i = 0; i < 8; ++i) {
            auto got = input.poll_events(true);
            all.insert(all.end(), got.begin(), got.end());
        }
        return all;
    }
    GamepadEvent button(std::uint8_t code, bool pressed, const VirtualPad& pad) const {
        return {Kind::Button, code, pressed, 0.0f, static_cast<std::uintptr_t>(pad.instance())};
    }
};

TEST_F(Pads, ButtonsArePositionsAndTheStickIsUpPositive) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    drain();
    // Mapped buttons, then two the vocabulary leaves out (stick click, guide).
    const std::vector<std::pair<VirtualPad::Button, std::uint8_t>> mapped{
        {VirtualPad::A, pad_button::kSouth},         {VirtualPad::B, pad_button::kEast},
        {VirtualPad::Y, pad_button::kNorth},         {VirtualPad::X, pad_button::kWest},
        {VirtualPad::Back, pad_button::kSelect},     {VirtualPad::Start, pad_button::kStart},
        {VirtualPad::LeftShoulder, pad_button::kLeftShoulder}, {VirtualPad::RightShoulder, pad_button::kRightShoulder},
        {VirtualPad::DpadUp, pad_button::kUp},       {VirtualPad::DpadDown, pad_button::kDown},
        {VirtualPad::DpadLeft, pad_button::kLeft},   {VirtualPad::DpadRight, pad_button::kRight}};
    std::vector<GamepadEvent> want;
    for (auto [b, code] : mapped) {
        pad.button(b, true);
        pad.button(b, false);
        want.push_back(button(code, true, pad));
        want.push_back(button(code, false, pad));
    }
    pad.button(VirtualPad::LeftStick, true);
    pad.button(VirtualPad::Guide, true);
    EXPECT_EQ(drain(), want);

    pad.axis(VirtualPad::LeftX, 32767);
    pad.axis(VirtualPad::LeftY, -32768);  // pushed up
    pad.axis(VirtualPad::RightX, 32767);  // no event
    const auto id = static_cast<std::uintptr_t>(pad.instance());
    EXPECT_EQ(drain(), (std::vector<GamepadEvent>{{Kind::Axis, pad_axis::kX, false, 1.0f, id},
                                                  {Kind::Axis, pad_axis::kY, false, 1.0f, id}}));

    // A trigger presses at 0.75 and lets go only at 0.65.
    pad.axis(VirtualPad::TriggerRight, trigger(0.8f));
    pad.axis(VirtualPad::TriggerRight, trigger(0.7f));
    EXPECT_EQ(drain(), (std::vector<GamepadEvent>{button(pad_button::kRightTrigger, true, pad)}));
    pad.axis(VirtualPad::TriggerRight, trigger(0.6f));
    pad.axis(VirtualPad::TriggerRight, trigger(0.7f));
    EXPECT_EQ(drain(), (std::vector<GamepadEvent>{button(pad_button::kRightTrigger, false, pad)}));
}

TEST_F(Pads, APressMadeWhileRefusedArrivesOnlyAsItsRelease) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok());
    drain();
    EXPECT_TRUE(input.poll_events(false).empty());
    pad.button(VirtualPad::A, true);
    pad.axis(VirtualPad::LeftX, 32767);
    pad.axis(VirtualPad::TriggerLeft, trigger(1.0f));
    EXPECT_TRUE(input.poll_events(false).empty());
    pad.button(VirtualPad::A, false);
    pad.axis(VirtualPad::TriggerLeft, trigger(0.0f));
    // The first accepting poll moves the ignore instant to now, so what was
    // pressed before it still counts as old.
    EXPECT_EQ(drain(), (std::vector<GamepadEvent>{button(pad_button::kSouth, false, pad),
                                                  button(pad_button::kLeftTrigger, false, pad)}));
    pad.button(VirtualPad::A, true);
    EXPECT_EQ(drain(), (std::vector<GamepadEvent>{button(pad_button::kSouth, true, pad)}));
}

TEST_F(Pads, EventsBeyondAPollsBoundWait) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok());
    drain();
    VirtualPad::tick();
    for (int i = 0; i < 35; ++i) {
        SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(pad.instance()), VirtualPad::A, 1);
        SDL_JoystickUpdate();
        SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(pad.instance()), VirtualPad::A, 0);
        SDL_JoystickUpdate();
    }
    EXPECT_EQ(input.poll_events(true).size(), GamepadInput::kPollLimit);
    EXPECT_EQ(input.poll_events(true).size(), 70 - GamepadInput::kPollLimit);
}

TEST_F(Pads, AnUnpluggedPadIsDisconnected) {
    auto pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->ok());
    drain();
    const auto id = static_cast<std::uintptr_t>(pad->instance());
    pad->button(VirtualPad::A, true);
    pad.reset();
    const auto got = drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), (GamepadEvent{Kind::Disconnected, 0, false, 0.0f, id}));
    EXPECT_EQ(input.kind(id), PadKind{PadKind::Other});
    input.rumble(true, 1.0f);  // plays nothing, with or without pads
}

TEST_F(Pads, PlayStationPadsAreKnownByVendorOrName) {
    VirtualPad sony("Wireless Controller", 0x054C);
    VirtualPad other("Generic Pad", 0x1234);
    ASSERT_TRUE(sony.ok() && other.ok());
    drain();
    EXPECT_EQ(input.kind(static_cast<std::uintptr_t>(sony.instance())), PadKind{PadKind::PlayStation});
    EXPECT_EQ(input.kind(static_cast<std::uintptr_t>(other.instance())), PadKind{PadKind::Other});

    struct Case {
        std::optional<std::uint16_t> vendor;
        const char* name;
        PadKind::Value want;
    };
    for (const Case& c : {Case{std::nullopt, "Sony DualSense Wireless", PadKind::PlayStation},
                          Case{std::nullopt, "dUaLsEnSe", PadKind::PlayStation},
                          Case{std::nullopt, "PS4 Controller", PadKind::PlayStation},
                          Case{std::nullopt, "PlayStation 3 pad", PadKind::PlayStation},
                          Case{std::nullopt, "DUALSHOCK", PadKind::PlayStation},
                          Case{0x054C, "Anything", PadKind::PlayStation},
                          Case{std::nullopt, "PS 4 Controller", PadKind::Other},
                          Case{0x045E, "Xbox Controller", PadKind::Other}}) {
        EXPECT_EQ(PadKind::identify(c.vendor, c.name).value, c.want) << c.name;
    }
}

}  // namespace
}  // namespace kx::platform
