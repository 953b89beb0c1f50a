// Headless speed of the NES core: runs a ROM for a fixed number of frames after a warm-up and
// prints frames per second and nanoseconds per CPU cycle.
//
//   nes-bench ROM [FRAMES] [WARMUP]      defaults 6000 and 300

#include "nes_rom_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace vorla;

namespace {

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
        std::fprintf(stderr, "usage: nes-bench ROM [FRAMES] [WARMUP]\n");
        return 2;
    }
    uint64_t frames = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 6000;
    uint64_t warmup = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 300;
    auto bytes = nes::romtest::read_file(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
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
    auto input_for = nes::romtest::game_input;
    for (uint64_t frame = 0; frame < warmup; ++frame) {
        audio.clear();
        core.run_frame(input_for(frame), audio);
    }
    uint64_t cycles_before = core.cpu_cycles;
    auto start = std::chrono::steady_clock::now();
    double cpu_start = process_seconds();
    for (uint64_t frame = 0; frame < frames; ++frame) {
        audio.clear();
        core.run_frame(input_for(warmup + frame), audio);
    }
    double cpu_seconds = process_seconds() - cpu_start;
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    double cycles = double(std::max<uint64_t>(1, core.cpu_cycles - cycles_before));
    std::printf("%s: %llu frames in %.3f s: %.0f frames/s, %.2f ns per CPU cycle (process time: %.0f frames/s, "
                "%.2f ns per CPU cycle)\n",
        argv[1], (unsigned long long)frames, elapsed.count(), double(frames) / elapsed.count(),
        elapsed.count() * 1e9 / cycles, double(frames) / cpu_seconds, cpu_seconds * 1e9 / cycles);
    return 0;
}
