/*
 * Tests for InputState and its helpers, with FakeGamepads supplying the readings through its
 * `connected` list. Each poll_pads call turns those readings into the four `pads` slots and moves
 * the last frame's state into `prev_pads`. menu_actions, pause_combo and core_input then read that
 * state, so each test polls before it asks for actions or core input. core_input maps pads and
 * keys through a ControlProfile and shows presses latched since the last clear_presses, and the
 * Keys test checks scancode mapping and display names.
 */
#include "app/input_state.h"
#include "support/fake_gamepads.h"

#include <SDL_scancode.h>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace vorla::app;
using namespace vorla::core;
using vorla::test::FakeGamepads;

namespace {

// Pads keeps a plain pointer to the fake so tests can change its readings, while the InputState
// owns it. The pointer stays valid only as long as `input` lives.
struct Pads {
    FakeGamepads* fake;
    InputState input;
    Pads()
        : Pads(std::make_unique<FakeGamepads>())
    {
    }
    // Members are initialised in declaration order, so `fake` takes service.get() before `input`
    // moves the pointer away. Swapping the two field declarations would leave `fake` null.
    explicit Pads(std::unique_ptr<FakeGamepads> service)
        : fake(service.get())
        , input(std::move(service))
    {
    }
};

// Pad X and pad B both map to NES B. A west reading arrives as pad::X, so a west press becomes
// Button::B in the CoreInputThroughTheProfile test.
constexpr PadBinding nes_pads[] = { { pad::A, uint32_t(Button::A) }, { pad::X, uint32_t(Button::B) },
    { pad::B, uint32_t(Button::B) }, { pad::Start, uint32_t(Button::Start) } };
// Keyboard bindings feed the first pad: X gives A and Z gives B.
constexpr KeyBinding nes_keys[] = { { uint8_t(Key::X), uint8_t(Button::A) }, { uint8_t(Key::Z), uint8_t(Button::B) } };
constexpr ControlProfile nes_profile { "NES", nes_pads, nes_keys, {}, {}, {} };

}

// Triggers count as pressed only above 0.5, so 0.6 sets RT and 0.5 sets only the analog `lt`. A
// default reading gives a trigger value of 0.
TEST(Gamepads, ReadingToPadState)
{
    GamepadReading reading;
    reading.south = true;
    reading.guide = true;
    reading.dpad_left = true;
    reading.left_y = -0.75f;
    reading.right_trigger = 0.6f;
    reading.left_trigger = 0.5f;
    auto state = pad_state_from(reading);
    EXPECT_EQ(state.pressed, pad::A | pad::Guide | pad::Left | pad::RT) << "a trigger at exactly 0.5 is not pressed";
    EXPECT_EQ(state.left_y, -0.75f);
    EXPECT_EQ(state.lt, 0.5f);
    EXPECT_EQ(state.rt, 0.6f);
    EXPECT_TRUE(state.connected);
    EXPECT_EQ(pad_state_from(GamepadReading {}).lt, 0.0f);
}

// The fake offers five connected readings, but only four slots exist, so the fifth gets none.
// press_event switches input_mode to Pad.
TEST(InputState, PollFillsSlotsInOrderAndKeepsThePrevious)
{
    Pads pads;
    GamepadReading a;
    a.south = true;
    pads.fake->connected = { a, {}, {}, {}, a };
    pads.fake->press_event = true;
    pads.input.poll_pads();
    EXPECT_EQ(pads.input.input_mode, InputMode::Pad);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(pads.input.pads[slot].connected) << "slot " << slot;
    EXPECT_EQ(pads.input.pads[0].pressed, pad::A);

    pads.fake->connected = {};
    pads.input.poll_pads();
    EXPECT_FALSE(pads.input.pads[0].connected);
    EXPECT_EQ(pads.input.prev_pads[0].pressed, pad::A);

    // With a null gamepad service, polling still works and leaves every slot disconnected.
    InputState without(nullptr);
    without.poll_pads();
    EXPECT_FALSE(without.pads[0].connected);
}

// A pad keeps its slot while it stays connected, whatever the layer's order; a new pad takes
// the lowest free slot, and its held buttons are its own presses, never another pad's.
TEST(InputState, PadsKeepTheirSlotsWhileConnected)
{
    Pads pads;
    auto& input = pads.input;
    // Each pad shows its id on its right stick.
    auto reading = [](int32_t id, bool a) {
        auto r = vorla::test::pad_reading(id);
        r.right_x = float(id) / 10.0f;
        r.south = a;
        return r;
    };
    auto slots = [&] {
        std::vector<long> ids;
        for (auto const& pad : input.pads)
            ids.push_back(pad.connected ? std::lround(pad.right_x * 10.0f) : 0);
        return ids;
    };
    // Accept is counted for a single 1/60 s menu step. A button held since the previous poll on
    // the same slot adds no Accept, so only a new press counts.
    auto accepts = [&] {
        std::vector<UiAction> actions;
        input.menu_actions(1.0f / 60.0f, actions, false);
        return std::ranges::count(actions, UiAction::Accept);
    };
    pads.fake->connected = { reading(1, false), reading(2, true), reading(3, false) };
    input.poll_pads();
    EXPECT_EQ(slots(), (std::vector<long> { 1, 2, 3, 0 }));
    // Pad 2 is the only one holding A, so exactly one Accept comes out.
    EXPECT_EQ(accepts(), 1);

    pads.fake->connected = { reading(2, true), reading(3, false) };
    input.poll_pads();
    // Pad 1 is gone and pads 2 and 3 now come first in the list, yet they keep slots 1 and 2.
    EXPECT_EQ(slots(), (std::vector<long> { 0, 2, 3, 0 }));
    // Pad 2 still holds A in the same slot, so it gives no new Accept.
    EXPECT_EQ(accepts(), 0);

    // A sixth pad waits for a free slot.
    pads.fake->connected = { reading(5, true), reading(2, true), reading(3, false), reading(4, false), reading(6, false) };
    input.poll_pads();
    EXPECT_EQ(slots(), (std::vector<long> { 5, 2, 3, 4 }));
    EXPECT_EQ(accepts(), 1);

    // Packing closes the gaps in slot order; the pads keep their edges.
    pads.fake->connected = { reading(4, false), reading(2, true) };
    input.poll_pads();
    // pack_pads moves pad 2 from slot 1 to slot 0 and pad 4 from slot 3 to slot 1. Their previous
    // state moves with them, so A held on pad 2 stays a held button and no new Accept appears.
    input.pack_pads();
    EXPECT_EQ(slots(), (std::vector<long> { 2, 4, 0, 0 }));
    EXPECT_EQ(accepts(), 0);
    EXPECT_EQ(input.frame_pad(0).pressed, pad::A);
    // A further poll keeps the packed arrangement rather than restoring the old slots.
    input.poll_pads();
    EXPECT_EQ(slots(), (std::vector<long> { 2, 4, 0, 0 }));
}

TEST(InputState, MenuRepeatTiming)
{
    Pads pads;
    GamepadReading down;
    down.dpad_down = true;
    pads.fake->connected = { down };
    std::vector<UiAction> actions;
    // Held for 0.5 s at 60 polls per second: at once, past 0.35 s and past 0.44 s.
    for (int frame = 0; frame < 30; ++frame) {
        pads.input.poll_pads();
        pads.input.menu_actions(1.0f / 60.0f, actions, false);
    }
    // Three Downs come out: one at the first frame and two more as the held time passes 0.35 s and
    // 0.44 s.
    EXPECT_EQ(actions, (std::vector<UiAction> { UiAction::Down, UiAction::Down, UiAction::Down }));

    // Releasing the d-pad yields no action and resets the repeat timer checked below.
    pads.fake->connected = { GamepadReading {} };
    pads.input.poll_pads();
    actions.clear();
    pads.input.menu_actions(1.0f / 60.0f, actions, false);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(pads.input.repeat_timers[1], 0.0f);
}

TEST(InputState, MenuThresholdsAndButtons)
{
    struct Case {
        char const* name;
        GamepadReading reading;
        bool suppress_start;
        std::vector<UiAction> expected;
    };
    auto reading = [](auto change) {
        GamepadReading r;
        change(r);
        return r;
    };
    // The stick needs more than 0.55 to count as a direction. Face-button actions come out in a
    // fixed order whatever was pressed. Suppressing Start leaves Guide working.
    Case const cases[] = {
        { "stick at 0.55 is not a direction", reading([](auto& r) { r.left_x = 0.55f; }), false, {} },
        { "stick past 0.55", reading([](auto& r) { r.left_x = 0.56f; }), false, { UiAction::Right } },
        { "stick up", reading([](auto& r) { r.left_y = -0.9f; }), false, { UiAction::Up } },
        { "face buttons in order", reading([](auto& r) { r.north = r.west = r.south = r.east = true; }), false,
            { UiAction::Accept, UiAction::Back, UiAction::Remove, UiAction::FindGames } },
        { "start opens the menu", reading([](auto& r) { r.start = true; }), false, { UiAction::Menu } },
        { "start suppressed while playing", reading([](auto& r) { r.start = true; }), true, {} },
        { "guide always opens the menu", reading([](auto& r) { r.guide = true; }), true, { UiAction::Menu } },
    };
    for (auto const& test : cases) {
        Pads pads;
        pads.fake->connected = { test.reading };
        pads.input.poll_pads();
        std::vector<UiAction> actions;
        pads.input.menu_actions(1.0f / 60.0f, actions, test.suppress_start);
        EXPECT_EQ(actions, test.expected) << test.name;
    }
}

// The combo fires only on the poll where Start and Back become held together. Trace: start alone
// gives false, both gives true, both held on gives false twice, back released gives false, both
// again gives true.
TEST(InputState, PauseComboFiresOnce)
{
    Pads pads;
    GamepadReading both;
    both.start = both.back = true;
    GamepadReading start_only;
    start_only.start = true;
    std::vector<bool> fired;
    for (auto const& reading : { start_only, both, both, both, start_only, both }) {
        pads.fake->connected = { reading };
        pads.input.poll_pads();
        fired.push_back(pads.input.pause_combo());
    }
    EXPECT_EQ(fired, (std::vector<bool> { false, true, false, false, false, true }));

    GamepadReading guide;
    guide.guide = true;
    // Guide alone on the second pad is enough to pause.
    pads.fake->connected = { GamepadReading {}, guide };
    pads.input.poll_pads();
    EXPECT_TRUE(pads.input.pause_combo()) << "any pad can pause";
}

TEST(InputState, CoreInputThroughTheProfile)
{
    Pads pads;
    GamepadReading p1;
    p1.dpad_up = true;
    // Up on the d-pad and down on the stick both reach pad 0, and together they give no vertical
    // button.
    p1.left_y = 0.8f; // up on the d-pad and down on the stick cancel out
    p1.west = true;
    GamepadReading p2;
    p2.left_x = 0.5f; // exactly 0.5 is no direction
    p2.south = true;
    pads.fake->connected = { p1, p2 };
    pads.input.poll_pads();
    pads.input.keys.set(Key::Z, true);
    pads.input.keys.set(Key::D, true);
    pads.input.mouse_dx = 3;
    pads.input.wheel = -2;

    auto input = pads.input.core_input(nes_profile);
    // Pad 0 gets B from west (pad X) and B again from key Z, plus Right from key D. The keyboard
    // feeds only the first pad.
    EXPECT_EQ(input.pads[0].button_bits, button_bit(Button::B) | button_bit(Button::Right));
    EXPECT_EQ(input.pads[1].button_bits, button_bit(Button::A));
    EXPECT_EQ(input.pads[2].button_bits, 0);
    // Slot 2 has no pad, so it gives no button bits and reports not connected.
    EXPECT_FALSE(input.pads[2].raw.connected);
    EXPECT_EQ(input.pads[1].raw.pressed, pad::A);
    EXPECT_TRUE(input.keys.has(Key::Z));
    EXPECT_EQ(input.mouse_dx, 3);
    EXPECT_EQ(input.wheel, -2);

    InputState keyboard_only(nullptr);
    keyboard_only.keys.set(Key::Left, true);
    keyboard_only.keys.set(Key::D, true);
    keyboard_only.keys.set(Key::W, true);
    keyboard_only.keys.set(Key::X, true);
    // Without any gamepads the keyboard still drives pad 0. Left and D cancel each other, leaving
    // Up and A from X.
    EXPECT_EQ(keyboard_only.core_input(nes_profile).pads[0].button_bits, button_bit(Button::Up) | button_bit(Button::A));
}

// A press stays latched until an emulated frame has seen it, even when it was let go
// before that frame: keys, pad buttons (between two polls) and mouse buttons alike.
TEST(InputState, PressesLastUntilAFrameSeesThem)
{
    Pads pads;
    auto& input = pads.input;
    GamepadReading west;
    west.west = true;
    pads.fake->connected = { west };
    // West is pressed in one poll and released in the next, so the live state shows nothing by the
    // time of the checks.
    input.poll_pads();
    pads.fake->connected = { GamepadReading {} };
    input.poll_pads();
    input.set_key(Key::Z, true);
    input.set_key(Key::Z, false);
    input.set_key(Key::Up, true); // held on
    input.set_mouse_button(2, true);
    input.set_mouse_button(2, false);
    EXPECT_FALSE(input.keys.has(Key::Z));
    EXPECT_EQ(input.pads[0].pressed, 0u);

    // core_input reports the latched taps: Z, pad X (hence B), the held Up, and mouse button 2.
    auto seen = input.core_input(nes_profile);
    EXPECT_TRUE(seen.keys.has(Key::Z));
    EXPECT_EQ(seen.pads[0].raw.pressed, pad::X);
    EXPECT_EQ(seen.pads[0].button_bits, button_bit(Button::B) | button_bit(Button::Up));
    EXPECT_EQ(seen.mouse_buttons, 2);
    EXPECT_EQ(input.frame_pad(0).pressed, pad::X);
    EXPECT_EQ(input.frame_mouse_buttons(), 2);

    // Seen once: what is still held stays, the taps are gone.
    input.clear_presses();
    seen = input.core_input(nes_profile);
    EXPECT_FALSE(seen.keys.has(Key::Z));
    EXPECT_TRUE(seen.keys.has(Key::Up));
    EXPECT_EQ(seen.pads[0].raw.pressed, 0u);
    EXPECT_EQ(seen.pads[0].button_bits, button_bit(Button::Up));
    EXPECT_EQ(seen.mouse_buttons, 0);

    // A pad that went away takes its presses with it; losing the focus lets everything go.
    pads.fake->connected = { west };
    input.poll_pads();
    pads.fake->connected = {};
    input.poll_pads();
    // A pad that disconnects before a frame sees its press loses the latched press.
    EXPECT_EQ(input.frame_pad(0).pressed, 0u);
    input.set_key(Key::X, true);
    // release_all drops held keys as well as latched ones.
    input.release_all();
    EXPECT_FALSE(input.frame_keys().any());
}

TEST(Keys, MapAndNames)
{
    struct Case {
        int scancode;
        std::optional<Key> key;
    };
    // Return and keypad Enter both map to Enter. Keypad digits, GUI, Application and F13 have no
    // Key and map to nullopt.
    Case const cases[] = {
        { SDL_SCANCODE_A, Key::A }, { SDL_SCANCODE_Z, Key::Z }, { SDL_SCANCODE_0, Key::Num0 },
        { SDL_SCANCODE_1, Key::Num1 }, { SDL_SCANCODE_9, Key::Num9 }, { SDL_SCANCODE_KP_ENTER, Key::Enter },
        { SDL_SCANCODE_RETURN, Key::Enter }, { SDL_SCANCODE_F12, Key::F12 }, { SDL_SCANCODE_GRAVE, Key::Grave },
        { SDL_SCANCODE_APOSTROPHE, Key::Quote }, { SDL_SCANCODE_RALT, Key::RAlt }, { SDL_SCANCODE_CAPSLOCK, Key::CapsLock },
        { SDL_SCANCODE_KP_1, std::nullopt }, { SDL_SCANCODE_LGUI, std::nullopt }, { SDL_SCANCODE_APPLICATION, std::nullopt },
        { SDL_SCANCODE_F13, std::nullopt },
    };
    for (auto const& test : cases)
        EXPECT_EQ(map_key(test.scancode), test.key) << "scancode " << test.scancode;

    // Names are not symmetric: RCtrl shows as "Ctrl", while RShift shows as "Right Shift" and RAlt
    // as "RAlt".
    EXPECT_EQ(key_name(Key::RCtrl), "Ctrl");
    EXPECT_EQ(key_name(Key::RAlt), "RAlt");
    EXPECT_EQ(key_name(Key::Escape), "Esc");
    EXPECT_EQ(key_name(Key::RShift), "Right Shift");
    EXPECT_EQ(key_name(Key::Num1), "Num1");
    EXPECT_EQ(std::string_view(button_name(Button::Select)), "Select");
}
