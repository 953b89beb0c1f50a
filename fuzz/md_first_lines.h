#pragma once

// A short stretch of a Mega Drive frame for the fuzz targets, where a whole frame costs far
// too much per input: the first lines of the picture and the first blank line, each drawn and
// then run on both CPUs as the frame loop does (the vertical interrupt included, the
// horizontal counter left out), then the sound made so far mixed. The frame start does not
// move, so a state loaded afterwards starts from the same time.

#include "md/lib.h"

#include <vector>

namespace vorla::fuzz {

inline void run_first_lines(md::MegaDriveCore& machine, uint32_t lines)
{
    // As far into the blank line as the frame loop raises the vertical interrupt.
    constexpr uint64_t vint_delay = 600;
    static std::vector<float> audio;
    machine.vdp.begin_frame();
    for (uint32_t i = 0; i < lines; ++i) {
        uint64_t start = machine.frame_base + uint64_t(i) * md::clocks_per_line;
        uint64_t end = start + md::clocks_per_line;
        machine.line_start = machine.bus_time = start;
        uint32_t line = i + 1 < lines ? i : machine.vdp.active_lines();
        if (machine.vdp.render_line(line)) {
            machine.vint_line_end = end;
            machine.run_until(start + vint_delay);
            machine.vdp.vint_pending = true;
        }
        machine.run_until(end);
    }
    machine.bus_time = machine.frame_base + uint64_t(lines) * md::clocks_per_line;
    machine.sync_fm();
    machine.sync_psg();
    audio.clear();
    machine.mix_audio(audio);
}

}
