// Runs arbitrary bytes as a 68000 program on a flat bus: the input is the vector table and
// the code after it, and every step must keep the CPU within its own invariants.
#include "fuzz/seeds.h"
#include "m68k/m68k.h"
#include "support/m68k_flat_bus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void put_word(std::vector<uint8_t>& bytes, uint32_t at, uint16_t value)
{
    if (bytes.size() < at + 2)
        bytes.resize(at + 2, 0);
    bytes[at] = uint8_t(value >> 8);
    bytes[at + 1] = uint8_t(value);
}

// A vector table and a short program: a counted loop, a store, a trap and interrupts that
// return at once.
vorla::fuzz::Seeds seeds()
{
    std::vector<uint8_t> bytes;
    put_word(bytes, 0x00, 0x0000); // stack at 0x8000
    put_word(bytes, 0x02, 0x8000);
    put_word(bytes, 0x06, 0x0100); // start at 0x100
    for (uint32_t vector = 24; vector < 48; ++vector)
        put_word(bytes, vector * 4 + 2, 0x0140); // autovectors and traps: RTE
    static constexpr uint16_t program[] = {
        0x7005,         // MOVEQ #5,D0
        0x7203,         // MOVEQ #3,D1
        0xD041,         // loop: ADD.W D1,D0
        0x31C0, 0x2000, // MOVE.W D0,($2000).W
        0x51C9, 0xFFF8, // DBF D1,loop
        0x46FC, 0x2000, // MOVE #$2000,SR: interrupts on
        0x4E40,         // TRAP #0
        0x60FE,         // BRA.S *
    };
    for (size_t i = 0; i < std::size(program); ++i)
        put_word(bytes, uint32_t(0x100 + 2 * i), program[i]);
    put_word(bytes, 0x140, 0x4E73); // RTE
    return { { "loop-trap-interrupts", std::move(bytes) } };
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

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
