#pragma once

// Running hardware test ROMs on the NES machine by their own pass rules: the golden CPU log,
// the status block at $6000, the result byte in zero page, and plain frame runs with CRCs of
// picture and sound. Shared by the nes-romtest tool and the test table.

#include "nes/nes_core.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorla::nes::romtest {

// Every step of the CPU compared with the log's PC, A, X, Y, P, SP and cycle count, starting
// at $C000 with the log's start state.
struct GoldenResult {
    uint64_t lines_matched { 0 };
    uint64_t lines_total { 0 };
    // Empty when every line matched.
    std::string mismatch;
    bool passed() const { return mismatch.empty() && lines_matched == lines_total && lines_total > 0; }
};
GoldenResult run_golden_log(NesCore& core, std::string const& log_text);

enum class Outcome : uint8_t { Passed, Failed, TimedOut };
char const* outcome_name(Outcome);

struct RunResult {
    Outcome outcome { Outcome::TimedOut };
    // The final result code ($6000 protocol) or result byte (zero-page protocol).
    int code { -1 };
    // The text the ROM wrote at $6004, when it uses that protocol.
    std::string text;
    uint64_t frames { 0 };
};

// Called after every frame with the frame's samples; lets a caller compare pictures and
// sound or collect CRCs.
using FrameHook = std::function<void(NesCore&, uint64_t frame, std::vector<float> const& audio)>;

// $6001-$6003 hold DE B0 61 once the block is valid; $6000 is $80 while running, $81 asks
// for the reset button (pressed once per request: the runner writes $80 there after the press),
// below $80 the result (0 = passed); text from $6004.
RunResult run_status_protocol(NesCore& core, uint64_t max_frames, FrameHook const& hook = {});

// The older protocol: the byte at `address` holds the current test number while running and
// 1 once every test passed.
RunResult run_zero_page_protocol(NesCore& core, uint16_t address, uint64_t max_frames, FrameHook const& hook = {});

// The suites that keep no result in memory print it: "$01" for passed and "$02" and up for
// the failing check (the 2005 APU suite), standing alone, or the word "Passed", in any case
// (the CPU timing test, and the newer ROMs). A failure word ("Fail", "Failed", "Failure", "not
// passed") or a failing code decides at once, wherever it stands; a pass only once the screen
// has stayed unchanged for 5 seconds, so that a ROM running its next test can still print its
// failure. Read from nametable 0, whose tiles these ROMs number in ASCII.
RunResult run_screen_protocol(NesCore& core, uint64_t max_frames, FrameHook const& hook = {});

// Nametable 0 as text: 30 lines of 32 characters, tiles outside printable ASCII as spaces.
std::string screen_text(NesCore const& core);

// The input a game run holds on a given frame: Start twice, so games leave their title and
// menu screens, then the pad walked round with A pressed now and then.
core::CoreInput game_input(uint64_t frame);

// CRC-32 of the visible picture (RGBA bytes, row by row).
uint32_t picture_crc(core::FrameView const& view);
uint32_t audio_crc(std::vector<float> const& samples, uint32_t crc = 0);

}
