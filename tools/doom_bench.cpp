// Frames per second of the DOOM engine playing the IWAD's demos on its title loop.
//   doom-bench IWAD
// Runs the title loop from the start until DEMO3 has ended, with every screen on, exactly as
// the player runs it (one tic a frame, sound mixed, no frame cap), and prints each demo's
// frames per second and the overall figure, counted in the process's own CPU time so other
// work on the machine disturbs it less. Allocations are counted only over frames in which a
// running level advanced by one tic: setting a level up and the screen wipes allocate by
// design. The hashes of every picture and every sound sample show whether a change to the
// engine left its output as it was; the zone's largest free block at the end shows whether
// blocks kept for good were left scattered through it.
#include "doom/doom_core.h"
#include "doom/engine/game/d_main.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/system/z_zone.h"
#include "support/whole_file.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

uint64_t heap_allocations = 0;

}

// AddressSanitizer brings heap functions of its own, which these would replace before it is
// ready: under it the heap is not counted.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLA_BENCH_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VORLA_BENCH_ASAN 1
#endif

#if defined(__GLIBC__) && !defined(VORLA_BENCH_ASAN)
// Every heap block of the process passes through these, operator new included.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size)
{
    ++heap_allocations;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    ++heap_allocations;
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    ++heap_allocations;
    return __libc_realloc(block, size);
}
}
constexpr bool counts_heap = true;
#else
constexpr bool counts_heap = false;
#endif

namespace {

namespace engine = vorla::doom::engine;

double process_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The title steps that play DEMO1, DEMO2 and DEMO3.
constexpr int32_t demo_steps[3] = { 1, 3, 5 };

int demo_of_step(int32_t step)
{
    for (int i = 0; i < 3; ++i) {
        if (demo_steps[i] == step)
            return i;
    }
    return -1;
}

// FNV-1a over 32-bit words: enough to tell two runs apart, and fast beside a frame.
struct OutputHash {
    uint64_t value = 0xCBF29CE484222325ull;
    void add(void const* data, size_t words)
    {
        auto const* bytes = static_cast<uint8_t const*>(data);
        for (size_t i = 0; i < words; ++i) {
            uint32_t word;
            std::memcpy(&word, bytes + 4 * i, 4);
            value = (value ^ word) * 0x100000001B3ull;
        }
    }
};

struct DemoFigures {
    uint64_t frames = 0;
    double seconds = 0;
};

// A demo that ends early stops the loop too: the title goes on to the next page.
constexpr uint64_t frame_limit = 200000;

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: doom-bench IWAD\n");
        return 2;
    }
    auto iwad = vorla::test::read_whole_file(argv[1]);
    if (!iwad) {
        std::fprintf(stderr, "doom-bench: %s\n", iwad.error().c_str());
        return 1;
    }
    std::string name = std::string(argv[1]).substr(std::string(argv[1]).find_last_of("/\\") + 1);
    auto core = vorla::doom::DoomCore::create({ name, std::move(iwad.value()), {} });
    if (!core) {
        std::fprintf(stderr, "doom-bench: %s\n", core.error().text().c_str());
        return 1;
    }

    std::vector<float> audio;
    audio.reserve(4096);
    DemoFigures demos[3];
    uint64_t level_frames = 0;
    uint64_t level_heap = 0;
    uint64_t level_zone = 0;
    OutputHash pictures;
    OutputHash sound;
    for (uint64_t frame = 0; frame < frame_limit; ++frame) {
        bool playing = engine::demo_playback;
        int32_t step = engine::title_step;
        bool in_level = playing && engine::game_state == engine::GameState::Level && engine::level_time > 0;
        int32_t level_time = engine::level_time;
        uint64_t heap_before = heap_allocations;
        uint64_t zone_before = engine::zone_allocations;
        double start = process_seconds();

        audio.clear();
        (*core)->run_frame({}, audio);

        double seconds = process_seconds() - start;
        auto view = (*core)->frame_view();
        for (uint64_t row = 0; row < view.height; ++row)
            pictures.add(view.pixels + row * view.stride, view.width);
        sound.add(audio.data(), audio.size());
        int demo = demo_of_step(playing ? step : (engine::demo_playback ? engine::title_step : -1));
        if (demo >= 0) {
            demos[demo].frames++;
            demos[demo].seconds += seconds;
        }
        if (in_level && engine::demo_playback && engine::game_state == engine::GameState::Level
            && engine::level_time == level_time + 1) {
            ++level_frames;
            level_heap += heap_allocations - heap_before;
            level_zone += engine::zone_allocations - zone_before;
        }
        if (playing && step == demo_steps[2] && !engine::demo_playback)
            break;
    }

    DemoFigures total;
    for (int i = 0; i < 3; ++i) {
        auto const& demo = demos[i];
        std::printf("DEMO%d    %6llu frames in %6.3f s: %7.1f frames per second\n", i + 1,
            (unsigned long long)demo.frames, demo.seconds, demo.seconds > 0 ? double(demo.frames) / demo.seconds : 0.0);
        total.frames += demo.frames;
        total.seconds += demo.seconds;
    }
    std::printf("overall  %6llu frames in %6.3f s: %7.1f frames per second\n", (unsigned long long)total.frames,
        total.seconds, total.seconds > 0 ? double(total.frames) / total.seconds : 0.0);
    std::printf("hashes: pictures %016llx, sound %016llx\n", (unsigned long long)pictures.value,
        (unsigned long long)sound.value);
    if (level_frames > 0) {
        double frames = double(level_frames);
        if (counts_heap)
            std::printf("per level frame: %.3f heap allocations, %.3f zone allocations (%llu frames)\n",
                double(level_heap) / frames, double(level_zone) / frames, (unsigned long long)level_frames);
        else
            std::printf("per level frame: %.3f zone allocations (%llu frames)\n", double(level_zone) / frames,
                (unsigned long long)level_frames);
    }
    // What a level can still get without purging: the zone is fixed, so this shrinking over
    // the run shows blocks kept for good scattering through it.
    std::printf("zone: largest free block %d bytes\n", engine::Z_LargestFreeBlock());
    return 0;
}
