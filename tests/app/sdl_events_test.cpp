/*
 * Exercises translate_sdl_event, which appends zero or more shell events for one SDL event, given
 * a context holding the window size in points and the drawable size in pixels. The tests pin down
 * dropping touch-synthesized mouse input, converting positions to drawable pixels, sending
 * modifiers before keys, and minimum_turn_seconds staying just under a display frame.
 */
#include "app/sdl_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace vorla::app;
using namespace vorla::app::shell_event;

namespace {

// A window of 640 x 360 points drawn at twice the density.
constexpr SdlEventContext hidpi { { 640, 360 }, { 1280, 720 } };

// Collects the output in a fresh vector so each call sees only the events of one input.
std::vector<ShellEvent> translate(SDL_Event const& event, SdlEventContext const& context = hidpi)
{
    std::vector<ShellEvent> out;
    translate_sdl_event(event, context, out);
    return out;
}

SDL_Event of_type(uint32_t type)
{
    SDL_Event event {};
    event.type = type;
    return event;
}

}

TEST(SdlEvents, MouseFromTouchIsDropped)
{
    // Button, motion and wheel events tagged SDL_TOUCH_MOUSEID all yield nothing; the touch itself
    // arrives as finger events.
    auto button = of_type(SDL_MOUSEBUTTONDOWN);
    button.button.button = SDL_BUTTON_LEFT;
    button.button.x = 100;
    button.button.y = 50;
    button.button.which = SDL_TOUCH_MOUSEID;
    EXPECT_TRUE(translate(button).empty());
    auto motion = of_type(SDL_MOUSEMOTION);
    motion.motion.which = SDL_TOUCH_MOUSEID;
    EXPECT_TRUE(translate(motion).empty());
    auto wheel = of_type(SDL_MOUSEWHEEL);
    wheel.wheel.which = SDL_TOUCH_MOUSEID;
    EXPECT_TRUE(translate(wheel).empty());

    // A real mouse: the position in drawable pixels comes first, so the tap lands there.
    button.button.which = 0;
    auto events = translate(button);
    ASSERT_EQ(events.size(), 2u);
    auto const& cursor = std::get<CursorMoved>(events[0]);
    // With a scale of 1280 / 640 = 2, the point (100, 50) becomes pixel (200, 100).
    EXPECT_EQ(cursor.x, 200);
    EXPECT_EQ(cursor.y, 100);
    EXPECT_EQ(std::get<MouseButton>(events[1]).which, MouseButton::Which::Left);
    EXPECT_TRUE(std::get<MouseButton>(events[1]).pressed);

    motion.motion.which = 0;
    motion.motion.xrel = 3;
    motion.motion.yrel = -2;
    // Relative motion of (3, -2) is not doubled, unlike absolute positions.
    events = translate(motion);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<RawMotion>(events[0]).dx, 3);
    EXPECT_EQ(std::get<RawMotion>(events[0]).dy, -2) << "raw motion stays in device units";
}

TEST(SdlEvents, FingersInPixels)
{
    auto finger = of_type(SDL_FINGERDOWN);
    finger.tfinger.fingerId = 5;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.5f;
    auto events = translate(finger);
    ASSERT_EQ(events.size(), 1u);
    auto const& touch = std::get<Touch>(events[0]);
    EXPECT_EQ(touch.phase, Touch::Phase::Started);
    // Finger coordinates are fractions of the surface: 0.25 x 1280 = 320 and 0.5 x 720 = 360.
    EXPECT_EQ(touch.x, 320);
    EXPECT_EQ(touch.y, 360);
    finger.type = SDL_FINGERUP;
    EXPECT_EQ(std::get<Touch>(translate(finger)[0]).phase, Touch::Phase::Ended);
    EXPECT_EQ(std::get<Touch>(translate(finger)[0]).id, touch.id);
    // Changing only the device makes the id differ, so ids combine device and finger number.
    finger.tfinger.touchId = 1;
    EXPECT_NE(std::get<Touch>(translate(finger)[0]).id, touch.id) << "the same finger number on another device";
}

TEST(SdlEvents, KeysWheelDropsAndWindow)
{
    auto key = of_type(SDL_KEYDOWN);
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    // Left Alt maps to the generic alt bit, and a repeat count of 1 becomes a true flag.
    key.key.keysym.mod = KMOD_LALT;
    key.key.repeat = 1;
    auto events = translate(key);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<Modifiers>(events[0]).bits, modifier_alt) << "the modifiers reach the shell before the key";
    auto const& input = std::get<KeyInput>(events[1]);
    EXPECT_EQ(input.scancode, SDL_SCANCODE_RETURN);
    EXPECT_TRUE(input.pressed);
    EXPECT_TRUE(input.repeat);

    auto wheel = of_type(SDL_MOUSEWHEEL);
    wheel.wheel.preciseY = 1.5f;
    // A flipped wheel negates the precise amount, turning 1.5 into -1.5.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_EQ(std::get<Wheel>(translate(wheel)[0]).delta_y, -1.5);

    char path[] = "/home/me/Game (E).md";
    auto drop = of_type(SDL_DROPFILE);
    drop.drop.file = path;
    EXPECT_EQ(std::get<FileDropped>(translate(drop)[0]).path, path);
    auto text = of_type(SDL_DROPTEXT);
    text.drop.file = path;
    EXPECT_TRUE(translate(text).empty());

    auto resized = of_type(SDL_WINDOWEVENT);
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 640;
    resized.window.data2 = 360;
    // A 640 x 360 point window reports the 1280 x 720 drawable size under the hidpi context.
    EXPECT_EQ(std::get<Resized>(translate(resized)[0]).size, (PixelSize { 1280, 720 })) << "the surface is sized in pixels";

    EXPECT_TRUE(std::holds_alternative<CloseRequested>(translate(of_type(SDL_QUIT))[0]));
    EXPECT_TRUE(std::holds_alternative<Suspended>(translate(of_type(SDL_APP_WILLENTERBACKGROUND))[0]));
    EXPECT_TRUE(std::holds_alternative<Resumed>(translate(of_type(SDL_APP_DIDENTERFOREGROUND))[0]));
}

TEST(SdlEvents, TurnsNeverOutpaceTheDisplay)
{
    // A rate of 0 means unknown and falls back to 60 Hz with a margin, giving 1/63 s.
    EXPECT_NEAR(minimum_turn_seconds(0), 1.0 / 63, 1e-9) << "60 Hz when unknown";
    EXPECT_LT(minimum_turn_seconds(144), 1.0 / 144) << "a loop with vertical sync is never held back";
    // At 144 Hz the minimum lies between 1/160 s and 1/144 s, just short of one frame.
    EXPECT_GT(minimum_turn_seconds(144), 1.0 / 160);
}
