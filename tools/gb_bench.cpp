// Frames per second of the Game Boy core over a fixed number of frames after a warm-up, sound
// included. With --run-ahead each shown frame costs what one frame of run-ahead costs in a
// session: save, run a frame, load, run it again.
//   gb-bench ROM [--frames N] [--warmup N] [--dmg] [--run-ahead]
// The game sees Start and A pressed now and then, so it gets past its title screen.
#include "gb/lib.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

vorla::core::CoreInput input_for(uint64_t frame)
{
    vorla::core::CoreInput input;
    uint64_t phase = frame % 120;
    if (phase < 4)
        input.pads[0].button_bits = vorla::core::button_bit(vorla::core::Button::Start);
    else if (phase >= 60 && phase < 64)
        input.pads[0].button_bits = vorla::core::button_bit(vorla::core::Button::A);
    return input;
}

// Time this process spent running, which a busy machine disturbs less than wall time.
double process_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gb-bench ROM [--frames N] [--warmup N] [--dmg] [--run-ahead]\n");
        return 2;
    }
    uint64_t frames = 6000;
    uint64_t warmup = 300;
    bool allow_color = true;
    bool run_ahead = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc)
            frames = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--warmup" && i + 1 < argc)
            warmup = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--dmg")
            allow_color = false;
        else if (arg == "--run-ahead")
            run_ahead = true;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<uint8_t> rom((std::istreambuf_iterator<char>(file)), {});
    auto created = vorla::gb::GameBoyCore::create(rom, allow_color);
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
    double cpu_start = process_seconds();
    for (uint64_t i = 0; i < frames; ++i, ++frame) {
        auto input = input_for(frame);
        if (run_ahead) {
            state.clear();
            core.save_state(state);
            audio.clear();
            core.run_frame(input, audio);
            vorla::core::StateReader reader(state);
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
    double cpu_seconds = process_seconds() - cpu_start;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s%s: %llu frames in %.3f s: %.0f frames per second, %.1fx real time (process time: %.0f frames per "
                "second)%s\n",
        argv[1], run_ahead ? " with run-ahead" : "", (unsigned long long)frames, seconds, double(frames) / seconds,
        double(frames) / seconds / vorla::gb::GameBoyCore::frames_per_second, double(frames) / cpu_seconds,
        sink == 12345.0f ? " " : "");
    return 0;
}
