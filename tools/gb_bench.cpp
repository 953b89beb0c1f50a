// Frames per second of the Game Boy core over a fixed number of frames after a warm-up.
//   gb-bench ROM [--frames N] [--warmup N] [--dmg]
// The game sees Start and A pressed now and then, so it gets past its title screen.
#include "gb/lib.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gb-bench ROM [--frames N] [--warmup N] [--dmg]\n");
        return 2;
    }
    uint64_t frames = 6000;
    uint64_t warmup = 300;
    bool allow_color = true;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc)
            frames = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--warmup" && i + 1 < argc)
            warmup = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--dmg")
            allow_color = false;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<uint8_t> rom((std::istreambuf_iterator<char>(file)), {});
    auto core = vorla::gb::GameBoyCore::create(rom, allow_color);
    if (!core) {
        std::fprintf(stderr, "gb-bench: %s\n", core.error().text().c_str());
        return 1;
    }
    std::vector<float> audio;
    audio.reserve(4096);
    uint64_t frame = 0;
    for (; frame < warmup; ++frame) {
        audio.clear();
        (*core)->run_frame(input_for(frame), audio);
    }
    auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < frames; ++i, ++frame) {
        audio.clear();
        (*core)->run_frame(input_for(frame), audio);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu frames in %.3f s: %.1f frames per second (%.1fx real time)\n", (unsigned long long)frames, seconds,
        double(frames) / seconds, double(frames) / seconds / vorla::gb::GameBoyCore::frames_per_second);
    return 0;
}
