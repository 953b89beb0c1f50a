// Headless speed of the Z80: a sound-driver-like loop (indexed loads, arithmetic, shifts,
// calls, a block move, a read of the FM status port) on the Mega Drive's bus shape, timed over
// a fixed number of T-states.
//
//   z80-bench [T-STATES]      default 500,000,000

#include "z80/cpu.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

struct Bus {
    std::array<uint8_t, 0x2000> ram {};
    uint8_t status { 0 };
    uint8_t* z80_ram() { return ram.data(); }
    uint8_t z80_read(uint16_t) { return status; }
    void z80_write(uint16_t, uint8_t value) { status = value; }
};

constexpr uint8_t program[] = {
    0x31, 0x00, 0x20,       // 0000 LD SP,0x2000
    0xDD, 0x21, 0x00, 0x10, // 0003 LD IX,0x1000
    0x21, 0x00, 0x11,       // 0007 LD HL,0x1100
    0x11, 0x00, 0x12,       // 000A LD DE,0x1200
    0x06, 0x40,             // 000D LD B,0x40
    0xDD, 0x7E, 0x00,       // 000F LD A,(IX+0)
    0x86,                   // 0012 ADD A,(HL)
    0x23,                   // 0013 INC HL
    0xDD, 0x77, 0x01,       // 0014 LD (IX+1),A
    0xCB, 0x3F,             // 0017 SRL A
    0x12,                   // 0019 LD (DE),A
    0x13,                   // 001A INC DE
    0x10, 0xF2,             // 001B DJNZ 0x000F
    0xCD, 0x30, 0x00,       // 001D CALL 0x0030
    0x3A, 0x00, 0x40,       // 0020 LD A,(0x4000)
    0x32, 0x00, 0x40,       // 0023 LD (0x4000),A
    0x18, 0xE5,             // 0026 JR 0x000D
};

constexpr uint8_t subroutine[] = {
    0x21, 0x00, 0x11, // 0030 LD HL,0x1100
    0x11, 0x00, 0x12, // 0033 LD DE,0x1200
    0x01, 0x20, 0x00, // 0036 LD BC,0x0020
    0xED, 0xB0,       // 0039 LDIR
    0x21, 0x00, 0x11, // 003B LD HL,0x1100
    0x11, 0x00, 0x12, // 003E LD DE,0x1200
    0xC9,             // 0041 RET
};

}

int main(int argc, char** argv)
{
    uint64_t budget = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 500'000'000;
    Bus bus;
    std::copy(std::begin(program), std::end(program), bus.ram.begin());
    std::copy(std::begin(subroutine), std::end(subroutine), bus.ram.begin() + 0x30);
    vorla::z80::Z80Cpu cpu;
    cpu.power_on();
    uint64_t t_states = 0;
    uint64_t instructions = 0;
    auto start = std::chrono::steady_clock::now();
    while (t_states < budget) {
        t_states += uint64_t(cpu.step(bus));
        ++instructions;
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The Mega Drive's Z80 runs at 53,693,175 / 15 Hz.
    double hardware = 53693175.0 / 15;
    std::printf("z80: %llu T-states, %llu steps in %.3f s: %.1f million T-states/s, %.2f ns per step, %.0fx the console's Z80\n",
        (unsigned long long)t_states, (unsigned long long)instructions, elapsed.count(), double(t_states) / elapsed.count() / 1e6,
        elapsed.count() * 1e9 / double(instructions), double(t_states) / elapsed.count() / hardware);
    return cpu.pc < 0x42 ? 0 : 1;
}
