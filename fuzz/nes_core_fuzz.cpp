// The NES machine on hostile input. The first byte picks what the rest is:
//   even: a game image, built and run for two frames;
//   odd:  a patch (2-byte offset, then bytes XORed in) over a valid save state of a small
//         program, loaded and run for two frames.
// A frame must end and nothing may index outside a table, whatever loaded.
#include "nes/nes_core.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using vorla::nes::NesCore;

void run_frames(NesCore& core)
{
    static std::vector<float> audio;
    vorla::core::CoreInput input;
    input.pads[0].button_bits = 0x1F;
    for (int frame = 0; frame < 2; ++frame) {
        audio.clear();
        core.run_frame(input, audio);
    }
}

// NROM with CHR RAM and a battery: rendering and NMI on, then a loop; the NMI handler starts
// an OAM DMA and returns.
std::vector<uint8_t> small_program()
{
    std::vector<uint8_t> image { 'N', 'E', 'S', 0x1A, 1, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    std::vector<uint8_t> prg(16384, 0xEA);
    uint8_t const reset[] = { 0xA9, 0x80, 0x8D, 0x00, 0x20, 0xA9, 0x1E, 0x8D, 0x01, 0x20, 0x4C, 0x0A, 0xC0 };
    uint8_t const nmi[] = { 0xA9, 0x02, 0x8D, 0x14, 0x40, 0x40 };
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
    if (!core)
        __builtin_trap();
    if (saved.empty()) {
        run_frames(*core.value());
        core.value()->save_state(saved);
    }
    std::vector<uint8_t> state = saved;
    if (size >= 3) {
        size_t offset = (size_t(data[1]) | size_t(data[2]) << 8) % state.size();
        for (size_t i = 3; i < size && offset < state.size(); ++i, ++offset)
            state[offset] ^= data[i];
    }
    vorla::core::StateReader reader(state);
    if (core.value()->load_state(reader).ok())
        run_frames(*core.value());
    return 0;
}
