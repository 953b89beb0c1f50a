// Feeds arbitrary bytes to the 68000's state section, then runs whatever loaded.
#include "m68k/m68k.h"
#include "support/m68k_flat_bus.h"

#include <cstddef>
#include <cstdint>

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
