// Headless speed of the NES core: runs a ROM for a fixed number of frames after a warm-up, with
// its sound, and prints frames per second and nanoseconds per CPU cycle. With --run-ahead each
// shown frame costs what one frame of run-ahead costs in a session: save, run a frame, load,
// run it again.
//
//   nes-bench ROM [FRAMES] [WARMUP] [--run-ahead]      defaults 6000 and 300

#include "bench_args.h"
#include "nes_rom_runner.h"
#include "support/whole_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace vorla;

int main(int argc, char** argv)
{
    bool run_ahead = tools::take_flag(argc, argv, "--run-ahead");
    if (argc < 2) {
        std::fprintf(stderr, "usage: nes-bench ROM [FRAMES] [WARMUP] [--run-ahead]\n");
        return 2;
    }
    uint64_t frames = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 6000;
    uint64_t warmup = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 300;
    auto bytes = test::read_whole_file(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "nes-bench: %s\n", bytes.error().c_str());
        return 2;
    }
    auto loaded = nes::NesCore::load(*bytes);
    if (!loaded) {
        std::fprintf(stderr, "%s: %s\n", argv[1], loaded.error().text().c_str());
        return 2;
    }
    auto& core = *loaded.value();
    std::vector<float> audio;
    audio.reserve(8192);
    std::vector<uint8_t> state;
    auto input_for = nes::romtest::game_input;
    for (uint64_t frame = 0; frame < warmup; ++frame) {
        audio.clear();
        core.run_frame(input_for(frame), audio);
    }
    // Reserved once, as a session does.
    core.save_state(state);
    uint64_t cycles_run = 0;
    float sink = 0;
    auto start = std::chrono::steady_clock::now();
    double cpu_start = tools::process_seconds();
    for (uint64_t frame = 0; frame < frames; ++frame) {
        auto input = input_for(warmup + frame);
        uint64_t before = core.cpu_cycles;
        if (run_ahead) {
            state.clear();
            core.save_state(state);
            audio.clear();
            core.run_frame(input, audio);
            cycles_run += core.cpu_cycles - before;
            core::StateReader reader(state);
            if (!core.load_state(reader).ok()) {
                std::fprintf(stderr, "the run-ahead state did not load\n");
                return 1;
            }
            before = core.cpu_cycles;
        }
        audio.clear();
        core.run_frame(input, audio);
        cycles_run += core.cpu_cycles - before;
        for (float sample : audio)
            sink += sample;
    }
    double cpu_seconds = tools::process_seconds() - cpu_start;
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    double cycles = double(std::max<uint64_t>(1, cycles_run));
    std::printf("%s%s: %llu frames in %.3f s: %.0f frames/s, %.2f ns per CPU cycle (process time: %.0f frames/s, "
                "%.2f ns per CPU cycle)%s\n",
        argv[1], run_ahead ? " with run-ahead" : "", (unsigned long long)frames, elapsed.count(),
        double(frames) / elapsed.count(), elapsed.count() * 1e9 / cycles, double(frames) / cpu_seconds,
        cpu_seconds * 1e9 / cycles, sink == 12345.0f ? " " : "");
    return 0;
}
