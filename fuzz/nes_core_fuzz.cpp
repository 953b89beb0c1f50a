// The NES machine on hostile input. The first byte picks what the rest is:
//   even: a game image, built and run for a few thousand CPU cycles (the loader, the mapper
//         and the program's first steps);
//   odd:  a patch (2-byte offset, then bytes XORed in) over a valid save state of a small
//         program, cut short when the byte's bit 1 is set, then loaded and run to the end of
//         its frame and into the next (a few thousand cycles when the load failed: the
//         machine stands where it was, at the start of its first frame, and a whole frame
//         there costs many times the load).
// The state is taken a few lines before the vertical blank, so an input reaches the frame's
// end, the NMI and its DMA in a few thousand cycles instead of whole frames.
// Whatever loaded, nothing may index outside a table, a refused state must leave the machine
// as it was (its state, clocks, deadline and palette cache), and a frame must end within a
// frame's worth of CPU cycles.
#include "fuzz/seeds.h"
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

void run_cycles(NesCore& core, uint64_t cycles)
{
    uint64_t start = core.cpu_cycles;
    while (core.cpu_cycles - start < cycles)
        core.cpu.step(core);
}

// The rest of the current frame, then the start of the next. A frame that never ends hangs
// here; the fuzzer's time limit reports it.
void finish_frame(NesCore& core)
{
    static std::vector<float> audio;
    vorla::core::CoreInput input;
    input.pads[0].button_bits = 0x1F;
    uint64_t start = core.cpu_cycles;
    audio.clear();
    core.run_frame(input, audio);
    check(core.cpu_cycles - start <= frame_cycle_limit);
    check(audio.size() <= 4096 && audio.size() % 2 == 0);
    run_cycles(core, 600);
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

// A valid state of the small program, a few lines before the vertical blank of its third
// frame.
std::vector<uint8_t> const& saved_state()
{
    static std::vector<uint8_t> const saved = [] {
        auto core = NesCore::load(small_program());
        check(bool(core));
        NesCore& source = *core.value();
        std::vector<float> audio;
        for (int frame = 0; frame < 2; ++frame)
            source.run_frame({}, audio);
        while (source.ppu.scanline != 232) {
            source.cpu.step(source);
            source.sync_ppu();
        }
        std::vector<uint8_t> state;
        source.save_state(state);
        return state;
    }();
    return saved;
}

// The small program as an image; patches that leave the state whole, at its start, middle and
// end, and one that cuts it in the middle.
vorla::fuzz::Seeds seeds()
{
    vorla::fuzz::Seeds out;
    std::vector<uint8_t> image { 0 };
    vorla::fuzz::append(image, small_program());
    out.push_back({ "small-program", std::move(image) });
    size_t size = saved_state().size();
    struct Patch {
        char const* name;
        uint8_t mode;
        size_t offset;
    };
    for (Patch patch : { Patch { "state-start", 1, 0 }, Patch { "state-middle", 1, size / 2 }, Patch { "state-end", 1, size - 8 },
             Patch { "state-cut", 3, size / 2 } }) {
        std::vector<uint8_t> bytes { patch.mode, uint8_t(patch.offset), uint8_t(patch.offset >> 8), 0, 0, 0, 0 };
        out.push_back({ patch.name, std::move(bytes) });
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 1)
        return 0;
    if ((data[0] & 1) == 0) {
        auto core = NesCore::load({ data + 1, size - 1 });
        if (core)
            run_cycles(*core.value(), 3000);
        return 0;
    }
    static auto const program = small_program();
    // A freshly built machine's state, the same for every input; what a refusal must leave.
    static std::vector<uint8_t> const fresh = [] {
        std::vector<uint8_t> bytes;
        NesCore::load(program).value()->save_state(bytes);
        return bytes;
    }();
    // Kept from input to input: the sanitizer maps a new block for each.
    static std::vector<uint8_t> state;
    static std::vector<uint8_t> after;
    auto core = NesCore::load(program);
    check(bool(core));
    state = saved_state();
    size_t offset = 0;
    if (size >= 3) {
        offset = (size_t(data[1]) | size_t(data[2]) << 8) % state.size();
        for (size_t i = 3, at = offset; i < size && at < state.size(); ++i, ++at)
            state[at] ^= data[i];
    }
    if (data[0] & 2)
        state.resize(offset);
    vorla::core::StateReader reader(state);
    if (core.value()->load_state(reader).ok()) {
        finish_frame(*core.value());
        return 0;
    }
    // A refused state leaves the machine as it was, which runs on.
    after.clear();
    core.value()->save_state(after);
    check(after == fresh);
    check_settled(*core.value());
    run_cycles(*core.value(), 2000);
    return 0;
}
