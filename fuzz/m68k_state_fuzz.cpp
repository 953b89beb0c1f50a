// Feeds arbitrary bytes to the 68000's state section, then runs whatever loaded.
#include "fuzz/seeds.h"
#include "m68k/m68k.h"
#include "support/m68k_flat_bus.h"

#include <cstddef>
#include <cstdint>

namespace {

// The CPU's state after reset and after a few instructions of a small loop.
vorla::fuzz::Seeds seeds()
{
    vorla::test::M68kFlatBus bus;
    bus.poke_long(0, 0x8000);
    bus.poke_long(4, 0x100);
    static constexpr uint16_t program[] = { 0x7005, 0xD040, 0x5281, 0x60FA }; // MOVEQ; ADD D0,D0; ADDQ.L #1,D1; BRA
    for (size_t i = 0; i < std::size(program); ++i)
        bus.poke_word(uint32_t(0x100 + 2 * i), program[i]);
    vorla::fuzz::Seeds out;
    vorla::m68k::M68kCpu cpu;
    cpu.reset(bus);
    for (int steps : { 0, 7 }) {
        for (int i = 0; i < steps; ++i) {
            cpu.cycles = 0;
            cpu.step(bus);
        }
        out.push_back({ steps ? "looping" : "reset", {} });
        vorla::core::StateWriter writer(out.back().bytes);
        cpu.save_state(writer);
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static vorla::test::M68kFlatBus bus;
    vorla::m68k::M68kCpu cpu;
    vorla::core::StateReader reader({ data, size });
    if (!cpu.load_state(reader).ok())
        return 0;
    for (int i = 0; i < 64; ++i) {
        cpu.cycles = 0;
        cpu.step(bus);
    }
    return 0;
}
