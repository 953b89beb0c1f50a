/*
 * Bridges SDL and the Shell. translate_sdl_event turns one SDL event into zero or more shell
 * events, with positions rescaled to drawable pixels. run_sdl_event_loop drives the shell turn by
 * turn: block for input when the shell asks to wait, drain the queue, send Idle and, if requested,
 * Redraw. It then handles events until a period a little under one display refresh has passed
 * since the turn began. The loop ends once the shell reports it is finished.
 */
#include "app/sdl_events.h"

#include "app/sdl_window.h"

#include <SDL.h>
#include <chrono>
#include <cstdlib>
#include <optional>

namespace vorla::app {

using namespace shell_event;

namespace {

// Ratio of drawable pixels to window units, for example 2.0 for a 1280-wide window with a
// 2560-pixel drawable. A zero source size yields 1 instead of a division by zero.
double scale_between(uint32_t from, uint32_t to)
{
    return from == 0 ? 1.0 : double(to) / double(from);
}

// Touch ids are per device; fold the device in so two screens never share a finger id.
uint64_t touch_id(SDL_TouchFingerEvent const& finger)
{
    return uint64_t(finger.fingerId) ^ (uint64_t(finger.touchId) << 32);
}

MouseButton::Which mouse_button(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Which::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Which::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Which::Middle;
    default: return MouseButton::Which::Other;
    }
}

}

// Left and right variants of each SDL modifier map to one bit; with no modifier held the result is
// 0.
uint32_t modifier_bits(uint16_t sdl_modifiers)
{
    uint32_t bits = 0;
    if (sdl_modifiers & KMOD_SHIFT)
        bits |= 1u << 2;
    if (sdl_modifiers & KMOD_CTRL)
        bits |= 1u << 5;
    if (sdl_modifiers & KMOD_ALT)
        bits |= modifier_alt;
    if (sdl_modifiers & KMOD_GUI)
        bits |= 1u << 11;
    return bits;
}

void translate_sdl_event(SDL_Event const& event, SdlEventContext const& context, std::vector<ShellEvent>& out)
{
    double sx = scale_between(context.window.width, context.drawable.width);
    double sy = scale_between(context.window.height, context.drawable.height);
    switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        out.push_back(CloseRequested {});
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        out.push_back(Suspended {});
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        out.push_back(Resumed {});
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.push_back(Resized { context.drawable });
            break;
        case SDL_WINDOWEVENT_CLOSE:
            out.push_back(CloseRequested {});
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.push_back(Focus { true });
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.push_back(Focus { false });
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Modifiers goes out before the key so the shell sees the current state with it. Keys SDL
        // cannot identify send only the modifiers.
        out.push_back(Modifiers { modifier_bits(event.key.keysym.mod) });
        if (event.key.keysym.scancode != SDL_SCANCODE_UNKNOWN)
            out.push_back(KeyInput { int(event.key.keysym.scancode), event.type == SDL_KEYDOWN, event.key.repeat != 0 });
        break;
    case SDL_MOUSEMOTION:
        // Mouse events SDL synthesises from touch are dropped; the finger events report the same
        // contact.
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            break;
        out.push_back(RawMotion { double(event.motion.xrel), double(event.motion.yrel) });
        out.push_back(CursorMoved { event.motion.x * sx, event.motion.y * sy });
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID)
            break;
        // A button event also moves the cursor, so the click lands where SDL reports it even
        // without a prior motion event.
        out.push_back(CursorMoved { event.button.x * sx, event.button.y * sy });
        out.push_back(MouseButton { mouse_button(event.button.button), event.type == SDL_MOUSEBUTTONDOWN });
        break;
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID)
            break;
        double delta = event.wheel.preciseY;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            delta = -delta;
        out.push_back(Wheel { Wheel::Unit::Lines, delta });
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        auto phase = event.type == SDL_FINGERDOWN ? Touch::Phase::Started
            : event.type == SDL_FINGERMOTION      ? Touch::Phase::Moved
                                                  : Touch::Phase::Ended;
        // Finger positions come normalised to the window.
        out.push_back(Touch { phase, touch_id(event.tfinger), event.tfinger.x * double(context.drawable.width),
            event.tfinger.y * double(context.drawable.height) });
        break;
    }
    case SDL_DROPFILE:
        if (event.drop.file)
            out.push_back(FileDropped { event.drop.file });
        break;
    default:
        break;
    }
}

double minimum_turn_seconds(int refresh_hz)
{
    if (refresh_hz <= 0)
        refresh_hz = 60;
    // At 60 Hz this is 1 / 63 s, about 15.9 ms, just under one refresh. A zero or negative rate
    // counts as 60 Hz.
    return 1.0 / (double(refresh_hz) * 1.05);
}

namespace {

// A test hook: $VORLA_CLOSE_AFTER_FRAMES closes the window after that many presented frames.
std::optional<uint64_t> close_after_frames()
{
    char const* text = std::getenv("VORLA_CLOSE_AFTER_FRAMES");
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    unsigned long long count = std::strtoull(text, &end, 10);
    // Trailing characters reject the value, so "10x" disables the hook, while "0" closes at the
    // first check.
    if (*end != '\0')
        return std::nullopt;
    return count;
}

class EventPump {
public:
    EventPump(Shell& shell, SdlWindow& window) : m_shell(shell), m_window(window) { m_events.reserve(8); }

    void dispatch(SDL_Event& event)
    {
        m_events.clear();
        translate_sdl_event(event, m_window.event_context(), m_events);
        // SDL leaves the dropped text's memory to the receiver, so it is freed here, after
        // translation has read it.
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
            SDL_free(event.drop.file);
        for (auto const& shell_event : m_events) {
            if (m_shell.finished())
                break;
            m_shell.handle_event(shell_event);
        }
    }

    // Handles events until `deadline`, or until one arrives when there is no deadline.
    void wait(std::optional<std::chrono::steady_clock::time_point> deadline)
    {
        SDL_Event event;
        // With no deadline, at most one event is handled, after waiting up to 250 ms.
        if (!deadline) {
            if (SDL_WaitEventTimeout(&event, 250))
                dispatch(event);
            return;
        }
        for (;;) {
            // Milliseconds left, truncated, so under 1 ms left ends the wait. Events arriving
            // before the deadline are dispatched as they come.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0 || m_shell.finished())
                return;
            if (SDL_WaitEventTimeout(&event, int(left)))
                dispatch(event);
        }
    }

    void drain()
    {
        SDL_Event event;
        while (!m_shell.finished() && SDL_PollEvent(&event))
            dispatch(event);
    }

private:
    Shell& m_shell;
    SdlWindow& m_window;
    std::vector<ShellEvent> m_events;
};

}

void run_sdl_event_loop(Shell& shell, SdlWindow& window)
{
    EventPump pump(shell, window);
    auto close_after = close_after_frames();
    bool close_sent = false;
    shell.handle_event(Resumed {});
    while (!shell.finished()) {
        auto turn_start = std::chrono::steady_clock::now();
        // The loop blocks only when the shell asks. Either way every queued event is drained, so
        // Idle and Redraw see the latest input.
        if (shell.should_wait())
            pump.wait(std::nullopt);
        pump.drain();
        if (shell.finished())
            break;
        shell.handle_event(Idle {});
        if (shell.take_redraw_request())
            shell.handle_event(Redraw {});
        // The hook's quit goes through SDL's queue, reaches the shell as CloseRequested later in
        // the loop, and is sent only once.
        if (close_after && !close_sent && window.presented_frames() >= *close_after) {
            SDL_Event quit {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            close_sent = true;
        }
        auto period = std::chrono::duration<double>(minimum_turn_seconds(window.refresh_rate()));
        pump.wait(turn_start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period));
    }
}

}
