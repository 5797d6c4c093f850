// A pad for tests: an SDL virtual joystick with a GameController mapping of
// its own, driven button by button and axis by axis. Header-only, so only
// the test programs that use it link SDL. The joystick layer must be up
// (`SDL_InitSubSystem(SDL_INIT_JOYSTICK)` or the controller layer) first.
#pragma once

#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>

namespace kx::testkit {

class VirtualPad {
public:
    // Layout of the virtual device: buttons 0 to 14 and axes 0 to 5 as the
    // mapping below names them.
    enum Button : int { A = 0, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
                        DpadUp, DpadDown, DpadLeft, DpadRight, ButtonCount };
    enum Axis : int { LeftX = 0, LeftY, RightX, RightY, TriggerLeft, TriggerRight, AxisCount };

    explicit VirtualPad(const char* name = "Tarvold Test Pad", Uint16 vendor = 0x1234) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = AxisCount;
        desc.nbuttons = ButtonCount;
        desc.vendor_id = vendor;
        desc.product_id = 0x0001;
        desc.name = name;
        device_ = SDL_JoystickAttachVirtualEx(&desc);
        if (device_ < 0) return;
        const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(device_);
        char text[64];
        SDL_JoystickGetGUIDString(guid, text, sizeof text);
        const std::string mapping = std::string(text) + "," + name +
                                    ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,"
                                    "leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,"
                                    "leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,";
        SDL_GameControllerAddMapping(mapping.c_str());
        joystick_ = SDL_JoystickOpen(device_);
        instance_ = joystick_ != nullptr ? SDL_JoystickInstanceID(joystick_) : -1;
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    ~VirtualPad() { unplug(); }

    bool ok() const { return joystick_ != nullptr; }
    SDL_JoystickID instance() const { return instance_; }

    // Each change is stamped after the one before: SDL counts milliseconds.
    void button(Button b, bool down) {
        tick();
        SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
        SDL_JoystickUpdate();
    }
    void axis(Axis a, Sint16 value) {
        tick();
        SDL_JoystickSetVirtualAxis(joystick_, a, value);
        SDL_JoystickUpdate();
    }
    void unplug() {
        if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        // Device indices shift as pads come and go; the instance stays.
        for (int i = 0; device_ >= 0 && i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_) SDL_JoystickDetachVirtual(i);
        }
        device_ = -1;
    }
    // Lets SDL's millisecond clock move on, so what follows is stamped later.
    static void tick() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }

private:
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID instance_ = -1;
};

}  // namespace kx::testkit
