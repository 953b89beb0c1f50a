// Feeds arbitrary bytes to the Z80's state reader, then runs on whatever loaded.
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

}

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
