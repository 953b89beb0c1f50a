#pragma once

// On-screen controls for touch screens: a menu button, a d-pad or a stick, and round
// buttons laid out over the running game. Fingers are followed from touch-down to touch-up
// and folded into one TouchState per emulated step. Positions are render-target pixels.

#include "app/control_profile.h"
#include "core/input.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace vorla::app {

class Renderer;

struct TouchControl {
    enum class Kind : uint8_t { DPad = 0, Stick = 1, Look = 2, CoreButton = 3, PadButton = 4, MenuButton = 5 };
    Kind kind {};
    uint8_t bit { 0 };   // CoreButton: the Button index it presses
    uint32_t mask { 0 }; // PadButton: the PadState bits it presses
    std::string_view label;
    float x { 0 };
    float y { 0 };
    float radius { 0 };
};

struct TouchPoint {
    float x { 0 };
    float y { 0 };
};

// One finger that is down.
struct TouchRecord {
    std::optional<size_t> control; // index into the control list, or nothing held
    TouchPoint pos;
    TouchPoint start;
    float last_x { 0 }; // x at the last look update
};

struct TouchState {
    float look { 0 };     // horizontal look motion in pixels since the last fold
    core::PadState pad;   // connected while any finger is down
    uint16_t core_bits { 0 };
};

class TouchControls {
public:
    enum class Game : uint8_t { Console, Doom };

    // Rebuilds the control list for a target of w x h pixels. Fingers keep their controls
    // across a rebuild for the same game at any size; a finger whose index now names another
    // control (another game's list) holds nothing.
    void layout(float w, float h, ControlProfile const& profile, Game game);

    void press(uint64_t id, float x, float y);
    void move(uint64_t id, float x, float y);
    void release(uint64_t id);

    // Folds the fingers into one step's input; advances the look reference.
    TouchState state();

    void draw(Renderer&) const;

    // The control under a point: the nearest non-look control within 1.35 radii, else the
    // look area when the point is right of 40 % of the width.
    std::optional<size_t> control_at(float x, float y) const;

    std::vector<TouchControl> controls;
    std::map<uint64_t, TouchRecord> active;
    float screen_w { 0 };
    float screen_h { 0 };
    bool menu_requested { false };

private:
    // The control a record holds; nothing when the list shrank under it since the press.
    TouchControl const* held(TouchRecord const&) const;

    std::vector<TouchControl> m_previous; // the list before the last rebuild
};

// The d-pad directions (Button bits) for a finger at (dx, dy) from the centre, in radii.
uint16_t dpad_bits(float dx, float dy);

}
