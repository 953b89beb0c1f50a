// The test-ROM runner's pass rules, on tiny NROM programs that follow them.

#include "nes_rom_runner.h"
#include "nes/machine_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorla;
using namespace vorla::nes;
using namespace vorla::test;

namespace {

// CPX #value, BNE over, JMP address.
Code& jump_if_x(Code& code, uint8_t value, uint16_t address)
{
    code.op({ 0xE0, value, 0xD0, 0x03 });
    return code.jump(address);
}

constexpr uint16_t status = 0x6000;
constexpr uint16_t runs = 0x6010; // PRG-RAM keeps it across the reset button
constexpr uint16_t frames_asking = 0x6011;

// Asks for the reset button twice. After each press it keeps $81 at $6000 for 20 frames, as a
// reset-timing test measuring after the press does; between the two requests $6000 holds $80
// for a few frames. Fails with 3 when a press came sooner than 6 frames after the request and
// with 2 when the button was pressed more often than asked; passes after the second press.
Program two_requests_program()
{
    constexpr uint16_t ask = 0xC100, ask_again = 0xC200, too_soon = 0xC300, passed = 0xC400;
    Code start;
    start.op({ 0x78, 0xD8, 0xA2, 0xFF, 0x9A });
    start.write(0x6001, 0xDE).write(0x6002, 0xB0).write(0x6003, 0x61);
    // INC runs, LDX runs.
    start.op({ 0xEE, uint8_t(runs), uint8_t(runs >> 8), 0xAE, uint8_t(runs), uint8_t(runs >> 8) });
    jump_if_x(start, 1, ask);
    // LDA frames_asking, CMP #6, BCS over, JMP too_soon.
    start.op({ 0xAD, uint8_t(frames_asking), uint8_t(frames_asking >> 8), 0xC9, 0x06, 0xB0, 0x03 }).jump(too_soon);
    start.wait_frames(20);
    jump_if_x(start, 2, ask_again);
    jump_if_x(start, 3, passed);
    start.write(status, 0x02).stop();

    // Counts the frames until the press: BIT $2002, BPL back, INC frames_asking, JMP back.
    Code asking(ask);
    asking.write(frames_asking, 0).write(status, 0x81);
    uint16_t const loop = asking.here();
    asking.op({ 0x2C, 0x02, 0x20, 0x10, 0xFB, 0xEE, uint8_t(frames_asking), uint8_t(frames_asking >> 8) }).jump(loop);

    Code asking_again(ask_again);
    asking_again.write(status, 0x80).wait_frames(3).jump(ask);
    Code early(too_soon);
    early.write(status, 0x03).stop();
    Code pass(passed);
    pass.write(status, 0x00).stop();
    return { .reset = reset_area({ start, asking, asking_again, early, pass }) };
}

// Asks for the reset button again at once after each press, its reset code writing $81 with
// no other value between, until it has run three times; then passes.
Program asks_again_at_once_program()
{
    constexpr uint16_t passed = 0xC100;
    Code start;
    start.op({ 0x78, 0xD8, 0xA2, 0xFF, 0x9A });
    start.write(0x6001, 0xDE).write(0x6002, 0xB0).write(0x6003, 0x61);
    start.op({ 0xEE, uint8_t(runs), uint8_t(runs >> 8), 0xAE, uint8_t(runs), uint8_t(runs >> 8) });
    jump_if_x(start, 3, passed);
    start.write(status, 0x81).stop();
    Code pass(passed);
    pass.write(status, 0x00).stop();
    return { .reset = reset_area({ start, pass }) };
}

// About `frames` frames of CPU cycles, counted rather than read from $2002, whose flag a read at
// the moment it is set never shows: a wait on it takes longer by the frames it misses.
Code& wait_whole_frames(Code& code, uint8_t frames)
{
    constexpr unsigned frame_cycles = 29781;
    code.op({ 0xA0, frames }); // LDY #frames
    uint16_t const loop = code.here();
    code.idle(frame_cycles - 5);
    auto back = int(loop) - int(code.here()) - 3;
    return code.op({ 0x88, 0xD0, uint8_t(int8_t(back)) }); // DEY, BNE loop
}

// Waits out the PPU's warm-up, then prints each line of text on a line of nametable 0 of its
// own, from line 2, after waiting the frames given with it; $6000 stays alone.
struct Printed {
    std::string text;
    uint8_t frames_before { 0 };
};

Program screen_program(std::vector<Printed> const& lines)
{
    Code code;
    code.op({ 0x78, 0xD8, 0xA2, 0xFF, 0x9A }).wait_frames(2);
    uint16_t address = 0x2042;
    for (auto const& line : lines) {
        if (line.frames_before)
            wait_whole_frames(code, line.frames_before);
        code.read(0x2002).write(0x2006, uint8_t(address >> 8)).write(0x2006, uint8_t(address));
        for (char c : line.text)
            code.write(0x2007, uint8_t(c));
        address += 32;
    }
    code.stop();
    return { .reset = code.bytes };
}
}

TEST(NesRomRunner, TheResetButtonIsPressedOnceForEachRequest)
{
    auto core = make_machine(two_requests_program());
    ASSERT_TRUE(core);
    auto result = romtest::run_status_protocol(*core, 600);
    EXPECT_EQ(result.outcome, romtest::Outcome::Passed)
        << romtest::outcome_name(result.outcome) << " with code " << result.code << " after " << result.frames << " frames";
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(core->cart.prg_ram[runs - 0x6000], 3) << "runs of the program";
}

TEST(NesRomRunner, AResetRequestedAgainAtOnceIsPressedAgain)
{
    auto core = make_machine(asks_again_at_once_program());
    ASSERT_TRUE(core);
    auto result = romtest::run_status_protocol(*core, 600);
    EXPECT_EQ(result.outcome, romtest::Outcome::Passed) << romtest::outcome_name(result.outcome) << " after " << result.frames << " frames";
    EXPECT_EQ(core->cart.prg_ram[runs - 0x6000], 3) << "runs of the program";
}

// A failure anywhere on the screen decides at once; a pass only from a screen that no longer
// changes, however long a ROM waits between its tests; a code counts only standing alone.
TEST(NesRomRunner, TheScreenRuleNeverPassesAFailingRom)
{
    using romtest::Outcome;
    struct Case {
        std::vector<Printed> lines;
        Outcome outcome;
        uint64_t frames { 400 }; // past the wait for the screen to settle
    };
    Case const cases[] = {
        { { { "Passed" } }, Outcome::Passed },
        { { { "PASSED" } }, Outcome::Passed },
        { { { "Failed #2" } }, Outcome::Failed },
        { { { "FAIL OP :$6D" } }, Outcome::Failed },
        { { { "FAILURE" } }, Outcome::Failed },
        { { { "NOT PASSED" } }, Outcome::Failed },
        { { { "4 passed, 1 failed" } }, Outcome::Failed },
        { { { "Test 1 passed" }, { "Test 2 FAILED", 30 } }, Outcome::Failed },
        { { { "Test 1 passed" }, { "Test 2 failed", 240 } }, Outcome::Failed },
        { { { "Test 1 passed" }, { "All 2 tests passed", 240 } }, Outcome::Passed, 700 },
        { { { "bypassed" } }, Outcome::TimedOut },
        { { { "  $01  " } }, Outcome::Passed },
        { { { "$03" } }, Outcome::Failed },
        { { { "reads $2002" } }, Outcome::TimedOut },
        { { { "3$23 3$73" } }, Outcome::TimedOut },
        { { { "$01" }, { "$02", 100 } }, Outcome::Failed },
    };
    for (auto const& c : cases) {
        auto core = make_machine(screen_program(c.lines));
        ASSERT_TRUE(core);
        auto result = romtest::run_screen_protocol(*core, c.frames);
        EXPECT_EQ(result.outcome, c.outcome) << c.lines.front().text << ", " << c.lines.back().text << ": " << romtest::outcome_name(result.outcome)
                                             << " after " << result.frames << " frames on\n" << result.text;
    }
}
