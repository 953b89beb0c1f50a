// Runs arbitrary bytes as a 68000 program on a flat bus: the input is the vector table and
// the code after it, and every step must keep the CPU within its own invariants.
#include "m68k/m68k.h"
#include "support/m68k_flat_bus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static vorla::test::M68kFlatBus bus;
    static size_t loaded = 0;
    // Undo the previous run: its input and everything it wrote.
    std::memset(bus.memory.data(), 0, loaded);
    for (uint32_t address : bus.written)
        bus.memory[address] = 0;
    bus.written.clear();
    bus.acknowledged.clear();
    bus.log_writes = true;

    loaded = size < 0x10000 ? size : 0x10000;
    std::memcpy(bus.memory.data(), data, loaded);
    vorla::m68k::M68kCpu cpu;
    cpu.reset(bus);
    for (int i = 0; i < 4096; ++i) {
        // An interrupt now and then, drawn from the program's own bytes.
        cpu.set_ipl(uint8_t(i % 97 == 0 ? bus.memory[i & 0xFFFF] & 7 : 0));
        cpu.cycles = 0;
        cpu.step(bus);
        if (cpu.cycles <= 0 || cpu.int_mask > 7)
            std::abort();
    }
    return 0;
}
