// Frames per second of the DOOM engine playing the IWAD's demos on its title loop.
//   doom-bench IWAD [--frames N] [--warmup N]
// The warm-up runs past the title picture into the first demo; every measured frame runs one
// tic of the game (play simulation, rendering, sound mixing) exactly as the player does.
#include "doom/doom_core.h"
#include "doom/engine/g_state.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: doom-bench IWAD [--frames N] [--warmup N]\n");
        return 2;
    }
    uint64_t frames = 2000;
    uint64_t warmup = 200;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc)
            frames = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--warmup" && i + 1 < argc)
            warmup = std::strtoull(argv[++i], nullptr, 10);
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<uint8_t> iwad((std::istreambuf_iterator<char>(file)), {});
    std::string name = std::string(argv[1]).substr(std::string(argv[1]).find_last_of("/\\") + 1);
    auto core = vorla::doom::DoomCore::create({ name, std::move(iwad), {} });
    if (!core) {
        std::fprintf(stderr, "doom-bench: %s\n", core.error().text().c_str());
        return 1;
    }
    std::vector<float> audio;
    audio.reserve(4096);
    for (uint64_t i = 0; i < warmup; ++i) {
        audio.clear();
        (*core)->run_frame({}, audio);
    }
    namespace engine = vorla::doom::engine;
    uint64_t demo_frames = 0;
    auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < frames; ++i) {
        audio.clear();
        (*core)->run_frame({}, audio);
        if (engine::demo_playback && engine::game_state == engine::GameState::Level)
            ++demo_frames;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu frames (%llu in demos) in %.3f s: %.1f frames per second (%.1fx real time)\n",
        (unsigned long long)frames, (unsigned long long)demo_frames, seconds, double(frames) / seconds,
        double(frames) / seconds / 35.0);
    return 0;
}
