/*
 * Tests touch controls at a 1920 x 1080 target, with expected positions written in multiples of u.
 * Each test first calls `layout`, which fills `controls` for either a console profile or the Doom
 * arrangement. Fingers are then fed through `press`, `move` and `release`, and checked in `active`
 * and in `state()`. `state()` also returns the look motion since its previous call, so the order
 * of calls decides the look values. `layout` can run again while fingers are down, which tests how
 * held fingers survive a new control list.
 */
#include "app/touch_controls.h"

#include "app/inst.h"
#include "support/recording_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vorla::app;
using namespace vorla::core;
using Kind = TouchControl::Kind;

namespace {

constexpr ExtraButton start_select[] = { { "Select", uint8_t(Button::Select) }, { "Start", uint8_t(Button::Start) } };
constexpr ButtonSpec one_button[] = { { "Jump", uint8_t(Button::B), 2 } };
constexpr ButtonSpec three_buttons[] = { { "A", uint8_t(Button::A), 1 }, { "B", uint8_t(Button::B), 1 }, { "C", uint8_t(Button::C), 0 } };
constexpr ButtonSpec six_buttons[] = { { "LP", uint8_t(Button::X), 1 }, { "MP", uint8_t(Button::Y), 1 }, { "HP", uint8_t(Button::Z), 1 },
    { "LK", uint8_t(Button::A), 1 }, { "MK", uint8_t(Button::B), 1 }, { "HK", uint8_t(Button::C), 1 } };

// The Start and Select row is the default extras list, so passing `{}` is the only way to get a
// layout without the bottom row.
constexpr ControlProfile profile_with(std::span<ButtonSpec const> buttons, std::span<ExtraButton const> extras = start_select)
{
    return { "Test", {}, {}, buttons, extras, {} };
}

constexpr ControlProfile no_buttons {};

// The expected positions are written as multiples of this unit: 10.8 is 1080 / 100.
constexpr float u = 10.8f; // a 1920 x 1080 target

TouchControls console(ControlProfile const& profile)
{
    TouchControls touch;
    touch.layout(1920, 1080, profile, TouchControls::Game::Console);
    return touch;
}

TouchControls doom()
{
    TouchControls touch;
    touch.layout(1920, 1080, no_buttons, TouchControls::Game::Doom);
    return touch;
}

// After reporting the failure it returns 0 rather than aborting, so the calling test goes on with
// a valid index, the menu button.
size_t find(TouchControls const& touch, std::string_view label)
{
    for (size_t i = 0; i < touch.controls.size(); ++i)
        if (touch.controls[i].label == label)
            return i;
    ADD_FAILURE() << "no control " << label;
    return 0;
}

void expect_at(TouchControl const& control, float x, float y, float radius)
{
    EXPECT_NEAR(control.x, x, 0.01f) << control.label;
    EXPECT_NEAR(control.y, y, 0.01f) << control.label;
    EXPECT_NEAR(control.radius, radius, 0.01f) << control.label;
}

}

TEST(TouchControls, ConsoleLayout)
{
    auto touch = console(profile_with(three_buttons));
    ASSERT_EQ(touch.controls.size(), 1u + 1 + 3 + 2);
    EXPECT_EQ(touch.controls[0].kind, Kind::MenuButton);
    EXPECT_EQ(touch.controls[0].label, "II");
    // The menu button sits at (1920 - 6u, 8u) with radius 5.5u: 1855.2, 86.4 and 59.4. The d-pad
    // sits at (23u, 1080 - 23u) with radius 17u: 248.4, 831.6 and 183.6.
    expect_at(touch.controls[0], 1855.2f, 86.4f, 59.4f);
    EXPECT_EQ(touch.controls[1].kind, Kind::DPad);
    expect_at(touch.controls[1], 248.4f, 831.6f, 183.6f);

    // The first button is the anchor of the cluster. Here cx = cy - 840 = 1920 - 194.4 = 1725.6,
    // and cy = 885.6.
    float cx = 1920 - 18 * u, cy = 1080 - 18 * u;
    expect_at(touch.controls[2], cx, cy, 9 * u);
    for (int i = 1; i <= 2; ++i) {
        // The others sit 23u (248.4 px) from the anchor, measured counterclockwise with y flipped.
        // At 0.78π, cos ≈ -0.77 and sin ≈ 0.64, which gives about (1534.2, 727.3), up and to the
        // left. At 1.06π the sine is negative, so the third button, with radius 7u, lands slightly
        // below the anchor at about (1481.6, 932.1).
        double angle = (i == 1 ? 0.78 : 1.06) * std::numbers::pi;
        expect_at(touch.controls[2 + i], cx + 23 * u * float(std::cos(angle)), cy - 23 * u * float(std::sin(angle)), i == 2 ? 7 * u : 9 * u);
    }
    EXPECT_EQ(touch.controls[4].kind, Kind::CoreButton);
    EXPECT_EQ(touch.controls[4].bit, uint8_t(Button::C));

    // Extra buttons sit in a centred row along the bottom.
    expect_at(touch.controls[5], 960 - 9 * u, 1080 - 6 * u, 5.5f * u);
    // The two extras sit at 960 ± 97.2, 64.8 px above the bottom edge.
    expect_at(touch.controls[6], 960 + 9 * u, 1080 - 6 * u, 5.5f * u);
    EXPECT_EQ(touch.controls[6].bit, uint8_t(Button::Start));
}

TEST(TouchControls, ButtonArrangements)
{
    float cx = 1920 - 18 * u, cy = 1080 - 18 * u;
    // With `{}` as extras the list holds only the menu button, the d-pad and the button, so the
    // lone button is index 2 and has radius 12u.
    auto single = console(profile_with(one_button, {}));
    ASSERT_EQ(single.controls.size(), 3u);
    expect_at(single.controls[2], cx, cy, 12 * u);

    // Six buttons form two rows of three, the last column at C.
    auto grid = console(profile_with(six_buttons, {}));
    ASSERT_EQ(grid.controls.size(), 8u);
    // The columns are 19u apart and end at cx. Index i % 3 picks the column, and the first three
    // buttons go on the upper row, at cy - 19u.
    float xs[] = { cx - 38 * u, cx - 19 * u, cx };
    for (int i = 0; i < 6; ++i)
        expect_at(grid.controls[2 + i], xs[i % 3], i < 3 ? cy - 19 * u : cy, 9 * u);
}

TEST(TouchControls, DoomLayout)
{
    auto touch = doom();
    struct Expected {
        Kind kind;
        uint32_t mask;
        std::string_view label;
        float x, y, radius;
    };
    // The entries are in the order the Doom layout emits them. The Look entry has radius 0, and
    // its centre is at 0.62 × 1920 = 1190.4, half way down the screen.
    Expected const expected[] = {
        { Kind::MenuButton, 0, "II", 1920 - 6 * u, 8 * u, 5.5f * u },
        { Kind::Stick, 0, "", 23 * u, 1080 - 23 * u, 17 * u },
        { Kind::Look, 0, "", 0.62f * 1920, 540, 0 },
        { Kind::PadButton, pad::RT, "Fire", 1920 - 17 * u, 1080 - 17 * u, 11 * u },
        { Kind::PadButton, pad::A, "Use", 1920 - 41 * u, 1080 - 15 * u, 8 * u },
        { Kind::PadButton, pad::RB, "Gun", 1920 - 16 * u, 1080 - 40 * u, 7 * u },
        { Kind::PadButton, pad::Select, "Map", 1920 - 22 * u, 8 * u, 5.5f * u },
        { Kind::PadButton, pad::Start, "Menu", 1920 - 38 * u, 8 * u, 5.5f * u },
    };
    ASSERT_EQ(touch.controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(touch.controls[i].kind, expected[i].kind) << i;
        EXPECT_EQ(touch.controls[i].mask, expected[i].mask) << i;
        EXPECT_EQ(touch.controls[i].label, expected[i].label) << i;
        expect_at(touch.controls[i], expected[i].x, expected[i].y, expected[i].radius);
    }
}

TEST(TouchControls, HitTesting)
{
    auto touch = doom();
    auto const& fire = touch.controls[find(touch, "Fire")];
    struct Case {
        char const* what;
        float x, y;
        std::optional<std::string_view> label; // nullopt: nothing
        bool look;
    };
    // The reach of Fire (radius 11u = 118.8) lies between 1.3 and 1.4 radii. A miss at x 1200
    // falls to Look, while misses at x 700 and at exactly 0.4 × 1920 = 768 hit nothing. A touch on
    // the stick reports the stick, whose label is empty.
    Case const cases[] = {
        { "1.3 radii from Fire", fire.x + 1.3f * fire.radius, fire.y, "Fire", false },
        { "1.4 radii from Fire", fire.x + 1.4f * fire.radius, fire.y, std::nullopt, true },
        { "right 60 % away from buttons", 1200, 300, std::nullopt, true },
        { "left 40 %, away from the stick", 700, 100, std::nullopt, false },
        { "exactly at 40 % of the width", 768, 100, std::nullopt, false },
        { "on the stick", 250, 830, "", false },
    };
    for (auto const& c : cases) {
        auto hit = touch.control_at(c.x, c.y);
        if (c.look) {
            ASSERT_TRUE(hit) << c.what;
            EXPECT_EQ(touch.controls[*hit].kind, Kind::Look) << c.what;
        } else if (c.label) {
            ASSERT_TRUE(hit) << c.what;
            EXPECT_EQ(touch.controls[*hit].label, *c.label) << c.what;
            EXPECT_NE(touch.controls[*hit].kind, Kind::Look) << c.what;
        } else {
            EXPECT_FALSE(hit) << c.what;
        }
    }

    // Overlapping reach: the nearer centre wins, and on a tie the earlier control.
    TouchControls pair;
    // The two centres are 10 apart. At x 108 the distances are 8 and 2, so the second control
    // wins. At x 105 both are 5, and the tie goes to index 0.
    pair.controls = { { Kind::PadButton, 0, 1, "first", 100, 100, 10 }, { Kind::PadButton, 0, 2, "second", 110, 100, 10 } };
    pair.screen_w = 1000;
    EXPECT_EQ(pair.control_at(108, 100), 1u);
    EXPECT_EQ(pair.control_at(105, 100), 0u);
}

TEST(TouchControls, SlidesBetweenButtons)
{
    auto touch = doom();
    auto const& fire = touch.controls[find(touch, "Fire")];
    auto const& use = touch.controls[find(touch, "Use")];

    // A finger keeps a hold on buttons as it slides: entering another button swaps the pressed
    // mask. Once it has left every button it stays empty, even when it comes back over Fire.
    touch.press(1, fire.x, fire.y);
    EXPECT_EQ(touch.state().pad.pressed, pad::RT);
    touch.move(1, use.x, use.y);
    EXPECT_EQ(touch.state().pad.pressed, pad::A) << "sliding onto Use releases Fire";
    touch.move(1, 900, 100);
    EXPECT_EQ(touch.state().pad.pressed, 0u) << "sliding off every button holds nothing";
    touch.move(1, fire.x, fire.y);
    EXPECT_EQ(touch.state().pad.pressed, 0u) << "a finger holding nothing never picks a button up";

    // The menu button reports once on press; sliding onto it holds nothing.
    auto const& menu = touch.controls[0];
    touch.press(2, menu.x, menu.y);
    // `std::exchange` reads the flag and clears it, so the check that follows sees only what the
    // slide onto the menu did.
    EXPECT_TRUE(std::exchange(touch.menu_requested, false));
    touch.press(3, use.x, use.y);
    touch.move(3, menu.x, menu.y);
    EXPECT_FALSE(touch.menu_requested);
    EXPECT_EQ(touch.state().pad.pressed, 0u);

    // The d-pad keeps the finger wherever it goes.
    auto pad = console(profile_with(three_buttons));
    auto const& dpad = pad.controls[1];
    // The finger goes down on the rim and is moved far outside. Relative to the centre the offset
    // is (400, 230), about 29.9°, which the angle table maps to Right plus Down. Finger 7 stays
    // the only active entry after the moves and releases with id 99.
    pad.press(7, dpad.x + dpad.radius, dpad.y);
    pad.move(7, dpad.x + 400, dpad.y + 230);
    EXPECT_EQ(pad.active.at(7).control, 1u);
    EXPECT_EQ(pad.state().core_bits, button_bit(Button::Right) | button_bit(Button::Down));

    // Unknown ids change nothing.
    pad.move(99, 0, 0);
    pad.release(99);
    EXPECT_EQ(pad.active.size(), 1u);
}

TEST(TouchControls, DPadAngles)
{
    auto const up = button_bit(Button::Up), down = button_bit(Button::Down);
    auto const left = button_bit(Button::Left), right = button_bit(Button::Right);
    struct Case {
        float degrees;
        uint16_t bits;
    };
    // Screen y grows downward, so 90° is Down and -90° is Up. The pure right sector ends between
    // 20° and 25°, since -20 gives Right alone and -25 adds Up. Likewise -160 is Left alone and
    // -150 adds Up.
    Case const cases[] = {
        { 0, right }, { 30, uint16_t(right | down) }, { 60, uint16_t(right | down) }, { 90, down },
        { 135, uint16_t(left | down) }, { 180, left }, { -90, up }, { -45, uint16_t(up | right) },
        { -20, right }, { -25, uint16_t(up | right) }, { -160, left }, { -150, uint16_t(up | left) },
    };
    for (auto const& c : cases) {
        double radians = c.degrees * std::numbers::pi / 180;
        EXPECT_EQ(dpad_bits(0.8f * float(std::cos(radians)), 0.8f * float(std::sin(radians))), c.bits) << c.degrees;
    }
    // The length is about 0.196, inside the dead zone, so no direction is set.
    EXPECT_EQ(dpad_bits(0.19f, 0.05f), 0) << "within 0.2 radius of the centre";
}

TEST(TouchControls, StateFold)
{
    auto touch = doom();
    auto const& stick = touch.controls[1];
    auto const& fire = touch.controls[find(touch, "Fire")];

    auto idle = touch.state();
    EXPECT_FALSE(idle.pad.connected);

    touch.press(1, 100, 100); // holds nothing
    EXPECT_TRUE(touch.state().pad.connected) << "any finger down counts, even one holding nothing";

    // The stick measures from touch-down and clamps each axis.
    touch.press(2, stick.x - 50, stick.y);
    touch.move(2, stick.x - 50 + stick.radius / 2, stick.y + 3 * stick.radius);
    touch.press(3, fire.x, fire.y);
    touch.press(4, 1500, 300); // look
    touch.move(4, 1530, 310);
    auto state = touch.state();
    EXPECT_FLOAT_EQ(state.pad.left_x, 0.5f);
    EXPECT_FLOAT_EQ(state.pad.left_y, 1.0f);
    EXPECT_EQ(state.pad.pressed, pad::RT);
    EXPECT_EQ(state.pad.rt, 1.0f);
    EXPECT_EQ(state.look, 30.0f);
    // Each `state()` resets the look motion. The next move, from 1530 to 1520, therefore reports
    // -10 relative to the last position and not to the touch-down point.
    EXPECT_EQ(touch.state().look, 0.0f) << "look counts only motion since the last fold";
    touch.move(4, 1520, 310);
    EXPECT_EQ(touch.state().look, -10.0f);

    // Core buttons press their bit; a press replaces the record of the same id.
    auto pad = console(profile_with(three_buttons));
    auto const& c_button = pad.controls[4];
    // A second press with the same id replaces the first. The finger on C at (10, 10) is replaced
    // and holds nothing, so no bit is set until C is pressed again.
    pad.press(5, c_button.x, c_button.y);
    pad.press(5, 10, 10);
    EXPECT_EQ(pad.state().core_bits, 0);
    pad.press(5, c_button.x, c_button.y);
    EXPECT_EQ(pad.state().core_bits, button_bit(Button::C));
}

TEST(TouchControls, ShrunkenListUnderAHeldFinger)
{
    auto touch = console(profile_with(six_buttons));
    auto const& last = touch.controls.back();
    // On the six-button console layout the last control is index 7. After the relayout there are
    // only 3 controls, so the finger's stored index points past the list.
    touch.press(1, last.x, last.y);
    ASSERT_EQ(touch.active.at(1).control, touch.controls.size() - 1);

    // Another game with fewer controls arrives while the finger is still down.
    touch.layout(1920, 1080, profile_with(one_button, {}), TouchControls::Game::Console);
    ASSERT_LT(touch.controls.size(), 8u);
    auto state = touch.state();
    EXPECT_EQ(state.core_bits, 0);
    EXPECT_TRUE(state.pad.connected);
    touch.move(1, touch.controls[2].x, touch.controls[2].y);
    EXPECT_EQ(touch.state().core_bits, 0) << "an index past the list holds nothing, even after a slide";
    touch.release(1);
    EXPECT_TRUE(touch.active.empty());

    // An empty target gives zero-sized controls without anything going wrong.
    touch.layout(0, 0, profile_with(three_buttons), TouchControls::Game::Console);
    touch.press(2, 0, 0);
    EXPECT_EQ(touch.state().core_bits, 0);
}

TEST(TouchControls, AFingerNeverHoldsAControlOfAnotherLayout)
{
    // A finger on DOOM's look area, still down when a console game's controls are laid out:
    // their index 2 is the first button.
    auto touch = doom();
    // x 1000 lies right of 768 and away from every button, so the finger lands on Look.
    touch.press(1, 1000, 300);
    ASSERT_EQ(touch.controls.at(touch.active.at(1).control.value()).kind, Kind::Look);
    touch.layout(1920, 1080, profile_with(three_buttons), TouchControls::Game::Console);
    ASSERT_EQ(touch.controls[2].label, "A");
    auto state = touch.state();
    EXPECT_EQ(state.core_bits, 0) << "the look finger does not press A";
    EXPECT_TRUE(state.pad.connected);
    EXPECT_FALSE(touch.active.at(1).control);
    touch.move(1, touch.controls[2].x, touch.controls[2].y);
    EXPECT_EQ(touch.state().core_bits, 0) << "nor does it pick a button up by sliding";

    // The same game at another size: fingers keep their controls, moved with the layout.
    auto resized = doom();
    auto fire = find(resized, "Fire");
    resized.press(2, resized.controls[fire].x, resized.controls[fire].y);
    // The Doom layout at 1280 x 720 still has Fire at the same index, so the finger's hold carries
    // over and RT stays pressed.
    resized.layout(1280, 720, no_buttons, TouchControls::Game::Doom);
    EXPECT_EQ(resized.state().pad.pressed, pad::RT);
}

TEST(TouchControls, Drawing)
{
    vorla::test::RecordingRenderer recording;
    auto& renderer = recording.renderer;
    renderer.begin_frame(1920, 1080, 0);
    auto touch = doom();
    auto const& stick = touch.controls[1];
    auto const& fire = touch.controls[find(touch, "Fire")];
    touch.press(1, stick.x, stick.y);
    // Pushed three radii out, the knob centre is clamped onto the rim at stick.x + radius.
    touch.move(1, stick.x + 3 * stick.radius, stick.y); // far past the rim
    touch.press(2, fire.x, fire.y);
    touch.draw(renderer);

    // Stick: two discs and the knob; look: nothing; six buttons: two discs and a label each.
    size_t glyphs = 0;
    for (auto const& inst : renderer.insts)
        glyphs += inst.p[0] == MAT_GLYPH;
    // Glyph instances depend on the labels, so only the non-glyph ones are counted: 3 for the
    // stick and 2 discs for each of the six labelled buttons, 15 in all.
    ASSERT_EQ(renderer.insts.size() - glyphs, 3u + 6 * 2);

    auto const& knob = renderer.insts[4 + 2];
    EXPECT_FLOAT_EQ(knob.rect[0] + knob.rect[2] / 2, stick.x + stick.radius) << "the knob stays within the radius";
    // The knob's rect width is 0.84 stick radii, and it is drawn at half alpha.
    EXPECT_FLOAT_EQ(knob.rect[2], 2 * 0.42f * stick.radius);
    EXPECT_FLOAT_EQ(knob.c0[3], 0.5f);

    std::vector<std::string> labels;
    for (auto const& run : recording.log->text_runs)
        labels.push_back(run.text);
    EXPECT_EQ(labels, (std::vector<std::string> { "II", "Fire", "Use", "Gun", "Map", "Menu" }));
    auto const& fire_run = recording.log->text_runs[1];
    // A Fire radius of 118.8 would give a larger label, so the size is capped at 34. The run is
    // centred on x and starts 0.55 × 34 = 18.7 px above the centre.
    EXPECT_FLOAT_EQ(fire_run.size, 34) << "label size is clamped to 34";
    EXPECT_FLOAT_EQ(fire_run.x, fire.x - fire_run.width / 2);
    EXPECT_FLOAT_EQ(fire_run.y, fire.y - 0.55f * 34);

    // A held button lights up; the others stay dark.
    bool fire_lit = false, use_dark = false;
    for (auto const& inst : renderer.insts) {
        // The lit disc is found by its exact rect and its 0.45 alpha. The unlit one is found by
        // Use's diameter and translucent black.
        if (inst.rect[2] == 2 * fire.radius && inst.rect[0] == fire.x - fire.radius && inst.c0[3] == 0.45f)
            fire_lit = true;
        if (inst.rect[2] == 2 * touch.controls[find(touch, "Use")].radius && inst.c0 == Float4 { 0, 0, 0, 0.3f })
            use_dark = true;
    }
    EXPECT_TRUE(fire_lit);
    EXPECT_TRUE(use_dark);
}
