// Frames per second of the Game Boy core over a fixed number of frames after a warm-up, sound
// included. With --run-ahead each shown frame costs what one frame of run-ahead costs in a
// session: save, run a frame, load, run it again. The machine's load average is printed with
// the figures, since the machine may be shared.
//   gb-bench ROM [--frames N] [--warmup N] [--dmg] [--run-ahead]      defaults 6000 and 300
// The game sees Start and A pressed now and then, so it gets past its title screen.
#include "bench_args.h"
#include "gb/lib.h"
#include "support/whole_file.h"

#include <chrono>
#include <cstdio>
#include <vector>

using namespace vorla;

namespace {

core::CoreInput input_for(uint64_t frame)
{
    core::CoreInput input;
    uint64_t phase = frame % 120;
    if (phase < 4)
        input.pads[0].button_bits = core::button_bit(core::Button::Start);
    else if (phase >= 60 && phase < 64)
        input.pads[0].button_bits = core::button_bit(core::Button::A);
    return input;
}

}

int main(int argc, char** argv)
{
    uint64_t frames = tools::take_number(argc, argv, "--frames", 6000);
    uint64_t warmup = tools::take_number(argc, argv, "--warmup", 300);
    bool allow_color = !tools::take_flag(argc, argv, "--dmg");
    bool run_ahead = tools::take_flag(argc, argv, "--run-ahead");
    if (argc < 2) {
        std::fprintf(stderr, "usage: gb-bench ROM [--frames N] [--warmup N] [--dmg] [--run-ahead]\n");
        return 2;
    }
    auto rom = test::read_whole_file(argv[1]);
    if (!rom) {
        std::fprintf(stderr, "gb-bench: %s\n", rom.error().c_str());
        return 2;
    }
    auto created = gb::GameBoyCore::create(*rom, allow_color);
    if (!created) {
        std::fprintf(stderr, "gb-bench: %s\n", created.error().text().c_str());
        return 1;
    }
    auto& core = **created;
    std::vector<float> audio;
    audio.reserve(4096);
    uint64_t frame = 0;
    for (; frame < warmup; ++frame) {
        audio.clear();
        core.run_frame(input_for(frame), audio);
    }
    // Reserved once, as a session does.
    std::vector<uint8_t> state;
    core.save_state(state);
    float sink = 0;
    auto start = std::chrono::steady_clock::now();
    double cpu_start = tools::process_seconds();
    for (uint64_t i = 0; i < frames; ++i, ++frame) {
        auto input = input_for(frame);
        if (run_ahead) {
            state.clear();
            core.save_state(state);
            audio.clear();
            core.run_frame(input, audio);
            core::StateReader reader(state);
            if (!core.load_state(reader)) {
                std::fprintf(stderr, "gb-bench: the run-ahead state did not load\n");
                return 1;
            }
        }
        audio.clear();
        core.run_frame(input, audio);
        for (float sample : audio)
            sink += sample;
    }
    double cpu_seconds = tools::process_seconds() - cpu_start;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s%s: %llu frames in %.3f s: %.0f frames per second, %.1fx real time (process time: %.0f frames per "
                "second), load average %s%s\n",
        argv[1], run_ahead ? " with run-ahead" : "", (unsigned long long)frames, seconds, double(frames) / seconds,
        double(frames) / seconds / gb::GameBoyCore::frames_per_second, double(frames) / cpu_seconds,
        tools::load_average().c_str(), sink == 12345.0f ? " " : "");
    return 0;
}
