// Feeds arbitrary bytes to the Z80's state reader, then runs on whatever loaded.
#include "fuzz/seeds.h"
#include "z80/cpu.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

struct Bus {
    std::array<uint8_t, 0x2000> ram {};
    uint8_t* z80_ram() { return ram.data(); }
    uint8_t z80_read(uint16_t address) { return uint8_t(address); }
    void z80_write(uint16_t, uint8_t) { }
};

// The CPU's state at power-on and in the middle of a prefixed instruction with interrupts on.
vorla::fuzz::Seeds seeds()
{
    vorla::fuzz::Seeds out;
    for (int busy : { 0, 1 }) {
        vorla::z80::Z80Cpu cpu;
        cpu.power_on();
        if (busy) {
            cpu.im = 2;
            cpu.iff1 = cpu.iff2 = true;
            cpu.int_line = true;
            cpu.prefix = 0xDD;
            cpu.sp = 0x1FF0;
            cpu.set_hl(0x1234);
        }
        std::vector<uint8_t> bytes;
        vorla::core::StateWriter writer(bytes);
        cpu.save_state(writer);
        out.push_back({ busy ? "busy" : "power-on", std::move(bytes) });
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static Bus bus;
    vorla::z80::Z80Cpu cpu;
    cpu.power_on();
    vorla::core::StateReader reader({ data, size });
    (void)cpu.load_state(reader);
    for (int i = 0; i < 200; ++i)
        (void)cpu.step(bus);
    return 0;
}
