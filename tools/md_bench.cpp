// Headless speed of the Mega Drive core, sound included: runs a ROM for a fixed number of
// frames after a warm-up and prints frames per second. With --run-ahead each shown frame
// costs what one frame of run-ahead costs in a session: save, run a frame, load, run it again.
// The machine's load average is printed with the figures, since the machine may be shared.
//
//   md-bench ROM [FRAMES] [WARMUP] [--run-ahead]      defaults 3000 and 120

#include "bench_args.h"
#include "md/lib.h"
#include "support/whole_file.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace vorla;

int main(int argc, char** argv)
{
    bool run_ahead = tools::take_flag(argc, argv, "--run-ahead");
    if (argc < 2) {
        std::fprintf(stderr, "usage: md-bench ROM [FRAMES] [WARMUP] [--run-ahead]\n");
        return 2;
    }
    uint64_t frames = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 3000;
    uint64_t warmup = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 120;
    auto bytes = test::read_whole_file(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "md-bench: %s\n", bytes.error().c_str());
        return 2;
    }
    auto loaded = md::MegaDriveCore::load(*bytes);
    if (!loaded) {
        std::fprintf(stderr, "%s: %s\n", argv[1], loaded.error().text().c_str());
        return 2;
    }
    auto& machine = *loaded.value();
    std::vector<float> audio;
    audio.reserve(8192);
    core::CoreInput input;
    for (uint64_t frame = 0; frame < warmup; ++frame) {
        audio.clear();
        machine.run_frame(input, audio);
    }
    // Reserved once, as a session does.
    std::vector<uint8_t> state;
    machine.save_state(state);
    float sink = 0;
    auto start = std::chrono::steady_clock::now();
    double cpu_start = tools::process_seconds();
    for (uint64_t frame = 0; frame < frames; ++frame) {
        if (run_ahead) {
            state.clear();
            machine.save_state(state);
            audio.clear();
            machine.run_frame(input, audio);
            core::StateReader reader(state);
            if (!machine.load_state(reader).ok()) {
                std::fprintf(stderr, "the run-ahead state did not load\n");
                return 1;
            }
        }
        audio.clear();
        machine.run_frame(input, audio);
        for (float sample : audio)
            sink += sample;
    }
    double cpu_seconds = tools::process_seconds() - cpu_start;
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%s%s: %llu frames in %.3f s: %.0f frames/s (process time: %.0f frames/s), load average %s%s\n", argv[1],
        run_ahead ? " with run-ahead" : "", (unsigned long long)frames, elapsed.count(), double(frames) / elapsed.count(),
        double(frames) / cpu_seconds, tools::load_average().c_str(), sink == 12345.0f ? " " : "");
    return 0;
}
