// The NES machine on hostile input. The first byte picks what the rest is:
//   even: a game image, built and run for two frames;
//   odd:  a patch (2-byte offset, then bytes XORed in) over a valid save state of a small
//         program, cut short when the byte's bit 1 is set, then loaded and run for two frames
//         whether the load succeeded or not.
// Whatever loaded, nothing may index outside a table, a failed load must leave the clocks in
// order with the deadline and palette cache recomputed, and every frame must end within a
// frame's worth of CPU cycles (the watchdog traps otherwise, instead of hanging).
#include "nes/nes_core.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using vorla::nes::NesCore;

// A frame is 29781 CPU cycles at most, plus the instruction, interrupt entry and OAM DMA that
// can be under way at the vertical-blank dot.
constexpr uint64_t frame_cycle_limit = 29781 + 600;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void run_frames(NesCore& core)
{
    static std::vector<float> audio;
    vorla::core::CoreInput input;
    input.pads[0].button_bits = 0x1F;
    // The first frame instruction by instruction, so that a frame that would never end is
    // caught; then a real frame step.
    core.ppu.frame_done = false;
    uint64_t start = core.cpu_cycles;
    while (!core.ppu.frame_done) {
        core.cpu.step(core);
        check(core.cpu_cycles - start <= frame_cycle_limit);
    }
    start = core.cpu_cycles;
    audio.clear();
    core.run_frame(input, audio);
    check(core.cpu_cycles - start <= frame_cycle_limit);
    check(audio.size() <= 4096 && audio.size() % 2 == 0);
}

void check_settled(NesCore& core)
{
    check(core.dot_clock >= core.ppu.clock && core.dot_clock - core.ppu.clock <= vorla::nes::dots_per_frame);
    uint64_t deadline = core.ppu_deadline;
    core.schedule_ppu_sync();
    check(core.ppu_deadline == deadline);
    auto cache = core.ppu.palette_cache;
    core.ppu.rebuild_palette_cache();
    check(core.ppu.palette_cache == cache);
}

// NROM with CHR RAM and a battery: rendering and NMI on, then a loop; the NMI handler starts
// an OAM DMA, plays a DMC sample and a pulse, and returns.
std::vector<uint8_t> small_program()
{
    std::vector<uint8_t> image { 'N', 'E', 'S', 0x1A, 1, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    std::vector<uint8_t> prg(16384, 0xEA);
    uint8_t const reset[] = { 0xA9, 0x80, 0x8D, 0x00, 0x20, 0xA9, 0x1E, 0x8D, 0x01, 0x20, 0x4C, 0x0A, 0xC0 };
    uint8_t const nmi[] = { 0xA9, 0x02, 0x8D, 0x14, 0x40, 0xA9, 0x0F, 0x8D, 0x10, 0x40, 0xA9, 0x1F, 0x8D, 0x15, 0x40,
        0xA9, 0xBF, 0x8D, 0x00, 0x40, 0x8D, 0x03, 0x40, 0x40 };
    std::copy(std::begin(reset), std::end(reset), prg.begin());
    std::copy(std::begin(nmi), std::end(nmi), prg.begin() + 0x1000);
    uint8_t const vectors[] = { 0x00, 0xD0, 0x00, 0xC0, 0x00, 0xD0 };
    std::copy(std::begin(vectors), std::end(vectors), prg.end() - 6);
    image.insert(image.end(), prg.begin(), prg.end());
    return image;
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 1)
        return 0;
    if ((data[0] & 1) == 0) {
        auto core = NesCore::load({ data + 1, size - 1 });
        if (core)
            run_frames(*core.value());
        return 0;
    }
    static auto const program = small_program();
    static std::vector<uint8_t> saved;
    auto core = NesCore::load(program);
    check(bool(core));
    if (saved.empty()) {
        NesCore& source = *core.value();
        for (int frame = 0; frame < 3; ++frame)
            run_frames(source);
        source.save_state(saved);
        core = NesCore::load(program);
    }
    std::vector<uint8_t> state = saved;
    size_t offset = 0;
    if (size >= 3) {
        offset = (size_t(data[1]) | size_t(data[2]) << 8) % state.size();
        for (size_t i = 3, at = offset; i < size && at < state.size(); ++i, ++at)
            state[at] ^= data[i];
    }
    if (data[0] & 2)
        state.resize(offset);
    vorla::core::StateReader reader(state);
    if (!core.value()->load_state(reader).ok())
        check_settled(*core.value());
    run_frames(*core.value());
    run_frames(*core.value());
    return 0;
}
