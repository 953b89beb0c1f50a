/*
 * Checks play_controls, which reads the Tab and R keys and the third pad's triggers into a
 * PlayControls of two flags. Tab and R count under any profile. The triggers count only when the
 * profile binds neither of them and only when pressed past 0.5: 0.6 sets both flags, 0.5 sets
 * neither.
 */
#include "app/play_controls.h"

#include <gtest/gtest.h>

using namespace vorla::app;
using namespace vorla::core;

namespace {

// trigger_pads binds LT and RT to game buttons, so under it the triggers belong to the game; plain
// binds A only and leaves them free.
constexpr PadBinding trigger_pads[] = { { pad::A, uint32_t(Button::A) }, { pad::LT, uint32_t(Button::L) }, { pad::RT, uint32_t(Button::C) } };
constexpr ControlProfile binds_triggers { "Triggers", trigger_pads, {}, {}, {}, {} };
constexpr PadBinding plain_pads[] = { { pad::A, uint32_t(Button::A) } };
constexpr ControlProfile plain { "Plain", plain_pads, {}, {}, {}, {} };

}

TEST(PlayControls, KeysAlwaysTriggersOnlyWhenUnbound)
{
    struct Case {
        char const* name;
        ControlProfile const& profile;
        bool tab, r;
        float rt, lt; // on the third pad slot
        PlayControls expected;
    };
    Case const cases[] = {
        { "nothing held", plain, false, false, 0, 0, {} },
        { "Tab and R", binds_triggers, true, true, 0, 0, { true, true } },
        { "free triggers", plain, false, false, 0.6f, 0.6f, { true, true } },
        { "half-pressed triggers", plain, false, false, 0.5f, 0.5f, {} },
        { "bound triggers belong to the game", binds_triggers, false, false, 1.0f, 1.0f, {} },
    };
    for (auto const& test : cases) {
        // Each case starts from a fresh InputState, with nothing held but what the case sets.
        InputState input(nullptr);
        input.keys.set(Key::Tab, test.tab);
        input.keys.set(Key::R, test.r);
        input.pads[2].rt = test.rt;
        input.pads[2].lt = test.lt;
        EXPECT_EQ(play_controls(input, test.profile), test.expected) << test.name;
    }
}
