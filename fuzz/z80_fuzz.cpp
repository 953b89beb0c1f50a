// Runs the Z80 over arbitrary bytes: the input fills RAM and the window above it, the first
// bytes set the registers and interrupt inputs, then a few thousand steps run.
#include "fuzz/seeds.h"
#include "z80/cpu.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct Bus {
    std::array<uint8_t, 0x2000> ram {};
    std::array<uint8_t, 0x10000> high {};
    uint8_t* z80_ram() { return ram.data(); }
    uint8_t z80_read(uint16_t address) { return high[address]; }
    void z80_write(uint16_t address, uint8_t value) { high[address] = value; }
};

// Register bytes, then a short program: a loop of arithmetic, a block copy, the stack and an
// interrupt routine in mode 1 (at 0x38).
vorla::fuzz::Seeds seeds()
{
    std::vector<uint8_t> bytes { 1, 0x03, 0x00, 0x1F, 0x00, 0x10, 0x00, 0x18 };
    static constexpr uint8_t program[] = {
        0x31, 0x00, 0x1F,       // LD SP,0x1F00
        0x3E, 0x05,             // LD A,5
        0x06, 0x0A,             // LD B,10
        0x80,                   // loop: ADD A,B
        0x10, 0xFD,             // DJNZ loop
        0x21, 0x00, 0x10,       // LD HL,0x1000
        0x77,                   // LD (HL),A
        0x11, 0x00, 0x11,       // LD DE,0x1100
        0x01, 0x20, 0x00,       // LD BC,32
        0xED, 0xB0,             // LDIR
        0xDD, 0x21, 0x00, 0x12, // LD IX,0x1200
        0xDD, 0x34, 0x05,       // INC (IX+5)
        0xCB, 0x27,             // SLA A
        0xC5, 0xC1,             // PUSH BC, POP BC
        0xFB,                   // EI
        0x76,                   // HALT
        0x18, 0xFE,             // JR -2
    };
    bytes.insert(bytes.end(), std::begin(program), std::end(program));
    bytes.resize(8 + 0x38, 0);
    bytes.insert(bytes.end(), { 0x3C, 0xFB, 0xC9 }); // 0x38: INC A, EI, RET
    return { { "loop-copy-interrupt", std::move(bytes) } };
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static Bus bus;
    bus.ram.fill(0);
    bus.high.fill(0);
    vorla::z80::Z80Cpu cpu;
    cpu.power_on();
    if (size >= 8) {
        cpu.im = data[0] % 3;
        cpu.iff1 = cpu.iff2 = data[1] & 1;
        cpu.int_line = data[1] & 2;
        cpu.nmi_pending = data[1] & 4;
        cpu.prefix = (data[1] & 8) ? 0xDD : (data[1] & 16) ? 0xFD : 0;
        cpu.sp = uint16_t(data[2] | data[3] << 8);
        cpu.set_hl(uint16_t(data[4] | data[5] << 8));
        cpu.ix = uint16_t(data[6] | data[7] << 8);
        data += 8;
        size -= 8;
    }
    std::memcpy(bus.ram.data(), data, std::min(size, bus.ram.size()));
    if (size > bus.ram.size())
        std::memcpy(bus.high.data() + 0x4000, data + bus.ram.size(), std::min(size - bus.ram.size(), size_t(0xC000)));
    for (int i = 0; i < 4000; ++i) {
        if (i % 500 == 0)
            cpu.int_line = !cpu.int_line;
        int t_states = cpu.step(bus);
        // The longest step is a DD-prefixed repeating block instruction.
        if (t_states < 4 || t_states > 25)
            __builtin_trap();
    }
    return 0;
}
