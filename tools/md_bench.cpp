// Headless speed of the Mega Drive core: runs a ROM for a fixed number of frames after a
// warm-up and prints frames per second.
//
//   md-bench ROM [FRAMES] [WARMUP]      defaults 3000 and 120

#include "md/lib.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using namespace vorla;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: md-bench ROM [FRAMES] [WARMUP]\n");
        return 2;
    }
    uint64_t frames = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 3000;
    uint64_t warmup = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 120;
    std::ifstream stream(argv[1], std::ios::binary);
    if (!stream) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    auto loaded = md::MegaDriveCore::load(bytes);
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
    auto start = std::chrono::steady_clock::now();
    for (uint64_t frame = 0; frame < frames; ++frame) {
        audio.clear();
        machine.run_frame(input, audio);
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%s: %llu frames in %.3f s: %.0f frames/s\n", argv[1], (unsigned long long)frames, elapsed.count(),
        double(frames) / elapsed.count());
    return 0;
}
