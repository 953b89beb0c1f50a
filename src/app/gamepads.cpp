/*
 * Turns SDL game controllers into GamepadReadings and PadStates. SdlGamepads keeps one open handle
 * per attached controller, with a parallel bitmask of the buttons seen down at the last
 * drain_events. drain_events rebuilds that list when the joystick count changes or a handle
 * detaches, and reports whether any button went down; read samples every attached handle into a
 * reading. pad_state_from folds a reading into pad bits and axis values. open_sdl_gamepads starts
 * SDL's controller subsystem, which the service's destructor quits after closing its handles.
 */
#include "app/gamepads.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace vorla::app {

using namespace vorla::core;

// Maps each button field through a member-pointer table to its pad bit. Both a digital trigger
// button and an analog trigger past half travel set LT or RT, so a pad with only one kind still
// reports the press; a missing analog trigger reads 0.
PadState pad_state_from(GamepadReading const& reading)
{
    PadState state;
    struct Bit {
        bool GamepadReading::*field;
        uint32_t mask;
    };
    static constexpr Bit bits[] = {
        { &GamepadReading::south, pad::A }, { &GamepadReading::east, pad::B }, { &GamepadReading::west, pad::X },
        { &GamepadReading::north, pad::Y }, { &GamepadReading::left_shoulder, pad::LB },
        { &GamepadReading::right_shoulder, pad::RB }, { &GamepadReading::left_trigger_button, pad::LT },
        { &GamepadReading::right_trigger_button, pad::RT }, { &GamepadReading::left_stick, pad::LeftStick },
        { &GamepadReading::right_stick, pad::RightStick }, { &GamepadReading::start, pad::Start },
        { &GamepadReading::back, pad::Select }, { &GamepadReading::dpad_up, pad::Up },
        { &GamepadReading::dpad_down, pad::Down }, { &GamepadReading::dpad_left, pad::Left },
        { &GamepadReading::dpad_right, pad::Right }, { &GamepadReading::guide, pad::Guide },
    };
    for (auto const& bit : bits)
        if (reading.*bit.field)
            state.pressed |= bit.mask;
    state.left_x = reading.left_x;
    state.left_y = reading.left_y;
    state.right_x = reading.right_x;
    state.right_y = reading.right_y;
    state.lt = reading.left_trigger.value_or(0.0f);
    state.rt = reading.right_trigger.value_or(0.0f);
    if (state.lt > 0.5f)
        state.pressed |= pad::LT;
    if (state.rt > 0.5f)
        state.pressed |= pad::RT;
    // Every reading describes a pad that was attached when read, so the state is marked connected.
    state.connected = true;
    return state;
}

namespace {

float axis_value(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    // SDL axes run from -32768 to 32767; dividing by 32767 maps full deflection to 1, and the
    // clamp pulls -32768 (about -1.00003) back to -1. Trigger axes run from 0 to 32767, so they
    // land in 0 to 1.
    return std::clamp(float(SDL_GameControllerGetAxis(controller, axis)) / 32767.0f, -1.0f, 1.0f);
}

class SdlGamepads final : public GamepadService {
public:
    ~SdlGamepads() override
    {
        for (auto* controller : m_open)
            SDL_GameControllerClose(controller);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    bool drain_events() override
    {
        SDL_GameControllerUpdate();
        bool pressed = false;
        // The window's event loop may have taken the controller events already, so a press
        // is also any button that was up at the previous read.
        SDL_Event events[32];
        int count;
        // The queued events are removed only to empty the queue; any one of them counts as a
        // press.
        while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONDOWN)) > 0)
            pressed = true;
        if (devices_changed())
            refresh_open_controllers();
        for (size_t i = 0; i < m_open.size(); ++i) {
            for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
                // Each SDL button is one bit of a uint32_t. A press is a button down now and up at
                // the last drain, so a held button counts once; a newly opened handle starts with
                // every bit clear, so a button already held when a pad connects counts as a press.
                bool down = SDL_GameControllerGetButton(m_open[i], SDL_GameControllerButton(button));
                uint32_t bit = 1u << button;
                if (down && !(m_previous[i] & bit))
                    pressed = true;
                m_previous[i] = down ? (m_previous[i] | bit) : (m_previous[i] & ~bit);
            }
        }
        return pressed;
    }

    void read(std::vector<GamepadReading>& out) override
    {
        // Detached handles are skipped but not closed here; the refresh in drain_events closes
        // them.
        out.clear();
        for (auto* controller : m_open) {
            if (!SDL_GameControllerGetAttached(controller))
                continue;
            auto button = [controller](SDL_GameControllerButton which) { return SDL_GameControllerGetButton(controller, which) != 0; };
            GamepadReading reading;
            // The joystick instance id stays the same while the device stays attached, which is
            // what GamepadReading::id promises.
            reading.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            reading.south = button(SDL_CONTROLLER_BUTTON_A);
            reading.east = button(SDL_CONTROLLER_BUTTON_B);
            reading.west = button(SDL_CONTROLLER_BUTTON_X);
            reading.north = button(SDL_CONTROLLER_BUTTON_Y);
            reading.left_shoulder = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
            reading.right_shoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
            reading.left_stick = button(SDL_CONTROLLER_BUTTON_LEFTSTICK);
            reading.right_stick = button(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
            reading.start = button(SDL_CONTROLLER_BUTTON_START);
            reading.back = button(SDL_CONTROLLER_BUTTON_BACK);
            reading.guide = button(SDL_CONTROLLER_BUTTON_GUIDE);
            reading.dpad_up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
            reading.dpad_down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            reading.dpad_left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            reading.dpad_right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            // SDL's stick y already grows downward.
            reading.left_x = axis_value(controller, SDL_CONTROLLER_AXIS_LEFTX);
            reading.left_y = axis_value(controller, SDL_CONTROLLER_AXIS_LEFTY);
            reading.right_x = axis_value(controller, SDL_CONTROLLER_AXIS_RIGHTX);
            reading.right_y = axis_value(controller, SDL_CONTROLLER_AXIS_RIGHTY);
            if (SDL_GameControllerHasAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT))
                reading.left_trigger = axis_value(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
            if (SDL_GameControllerHasAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT))
                reading.right_trigger = axis_value(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
            out.push_back(reading);
        }
    }

private:
    // A change is a joystick count that differs from the last call, or any open handle that has
    // detached; the starting count of -1 matches no real count, so the first call always
    // refreshes.
    bool devices_changed()
    {
        int count = SDL_NumJoysticks();
        bool changed = count != m_device_count;
        m_device_count = count;
        for (auto* controller : m_open)
            changed |= !SDL_GameControllerGetAttached(controller);
        return changed;
    }

    // Keeps one open handle per attached controller, in the layer's device order.
    void refresh_open_controllers()
    {
        std::vector<SDL_GameController*> open;
        std::vector<uint32_t> previous;
        int count = SDL_NumJoysticks();
        for (int index = 0; index < count; ++index) {
            if (!SDL_IsGameController(index))
                continue;
            auto id = SDL_JoystickGetDeviceInstanceID(index);
            SDL_GameController* controller = nullptr;
            uint32_t held = 0;
            // Reuses the handle already open for this instance id, keeping its button bits, and
            // nulls the old slot so the close loop below skips it.
            for (size_t i = 0; i < m_open.size(); ++i) {
                if (m_open[i] && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_open[i])) == id) {
                    controller = std::exchange(m_open[i], nullptr);
                    held = m_previous[i];
                }
            }
            // A device not open yet is opened; if opening fails it is left out of the list.
            if (!controller)
                controller = SDL_GameControllerOpen(index);
            if (controller) {
                open.push_back(controller);
                previous.push_back(held);
            }
        }
        // Handles still here were not claimed by any attached device, so they are closed.
        for (auto* stale : m_open)
            if (stale)
                SDL_GameControllerClose(stale);
        m_open = std::move(open);
        m_previous = std::move(previous);
    }

    std::vector<SDL_GameController*> m_open;
    std::vector<uint32_t> m_previous;
    int m_device_count { -1 };
};

}

std::unique_ptr<GamepadService> open_sdl_gamepads()
{
    // On failure SDL's error is printed and no service is made; otherwise the service keeps the
    // subsystem running until it is destroyed.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "no gamepads: %s\n", SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SdlGamepads>();
}

}
