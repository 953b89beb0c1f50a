// Loads damaged save states into a running Mega Drive and runs a frame after each load that
// succeeds. Input: a 32-bit little-endian length to cut the state to, then patches of a
// 32-bit offset and a byte applied to a real state, so every section is reached.
#include "md/lib.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::vector<uint8_t> game()
{
    std::vector<uint8_t> rom(0x1000, 0);
    rom[2] = 0xFF, rom[3] = 0xFE; // stack at the top of work RAM
    rom[6] = 0x02;                 // start at 0x200: an endless loop
    rom[0x200] = 0x60, rom[0x201] = 0xFE;
    rom[0x1B0] = 'R', rom[0x1B1] = 'A', rom[0x1B2] = 0xF8; // 8 bytes of SRAM
    rom[0x1B5] = 0x20, rom[0x1B7] = 0x01, rom[0x1B9] = 0x20, rom[0x1BB] = 0x0F;
    return rom;
}

uint32_t read_u32(uint8_t const* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static auto const rom = game();
    static std::vector<uint8_t> const clean = [] {
        auto machine = std::move(vorla::md::MegaDriveCore::load(rom).value());
        std::vector<float> audio;
        machine->run_frame({}, audio);
        std::vector<uint8_t> state;
        machine->save_state(state);
        return state;
    }();
    if (size < 4)
        return 0;
    std::vector<uint8_t> state = clean;
    state.resize(std::min<size_t>(state.size(), read_u32(data)));
    for (size_t i = 4; i + 5 <= size; i += 5)
        if (!state.empty())
            state[read_u32(data + i) % state.size()] = data[i + 4];

    auto machine = std::move(vorla::md::MegaDriveCore::load(rom).value());
    vorla::core::StateReader reader(state);
    std::vector<float> audio;
    if (machine->load_state(reader).ok())
        machine->run_frame({}, audio);
    return 0;
}
