// Runs a fixed 68000 instruction mix (moves, ALU, shifts, multiply, branches, a subroutine
// call, a DBRA loop) on a bus laid out like the Mega Drive's ROM and work RAM, and prints
// the emulated instructions and cycles per second.
//
//   m68k-bench [steps]     (default 100,000,000)

#include "m68k/m68k.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct BenchBus {
    uint8_t rom[0x10000] {};
    uint8_t ram[0x10000] {};

    uint8_t read_byte(uint32_t address)
    {
        if (address >= 0xE00000)
            return ram[address & 0xFFFF];
        return address < sizeof rom ? rom[address] : 0xFF;
    }
    uint16_t read_word(uint32_t address) { return uint16_t(read_byte(address) << 8 | read_byte(address + 1)); }
    uint16_t fetch_word(uint32_t address) { return read_word(address); }
    void write_byte(uint32_t address, uint8_t value)
    {
        if (address >= 0xE00000)
            ram[address & 0xFFFF] = value;
    }
    void write_word(uint32_t address, uint16_t value)
    {
        write_byte(address, uint8_t(value >> 8));
        write_byte(address + 1, uint8_t(value));
    }
    void acknowledge_interrupt(uint8_t) { }
};

constexpr uint16_t PROGRAM[] = {
    0x41F9, 0x00FF, 0x0000, // 0x200 start: LEA $FF0000,A0
    0x43F9, 0x00FF, 0x4000, // 0x206        LEA $FF4000,A1
    0x3E3C, 0x00FF,         // 0x20C        MOVE.W #255,D7
    0x2018,                 // 0x210 loop:  MOVE.L (A0)+,D0
    0xD280,                 // 0x212        ADD.L D0,D1
    0x22C1,                 // 0x214        MOVE.L D1,(A1)+
    0xE74A,                 // 0x216        LSL.W #3,D2
    0xB342,                 // 0x218        EOR.W D1,D2
    0xC6C2,                 // 0x21A        MULU D2,D3
    0x610C,                 // 0x21C        BSR.S sub
    0xB843,                 // 0x21E        CMP.W D3,D4
    0x6602,                 // 0x220        BNE.S skip
    0x5245,                 // 0x222        ADDQ.W #1,D5
    0x51CF, 0xFFEA,         // 0x224 skip:  DBRA D7,loop
    0x60D6,                 // 0x228        BRA.S start
    0x4843,                 // 0x22A sub:   SWAP D3
    0x0243, 0x0FFF,         // 0x22C        ANDI.W #$0FFF,D3
    0x4E75,                 // 0x230        RTS
};

void poke_word(BenchBus& bus, uint32_t address, uint16_t value)
{
    bus.rom[address] = uint8_t(value >> 8);
    bus.rom[address + 1] = uint8_t(value);
}

}

int main(int argc, char** argv)
{
    long long steps = argc > 1 ? std::atoll(argv[1]) : 100'000'000;
    if (steps <= 0) {
        std::fprintf(stderr, "usage: m68k-bench [steps]\n");
        return 1;
    }
    auto bus = std::make_unique<BenchBus>();
    poke_word(*bus, 0, 0x00FF);
    poke_word(*bus, 2, 0xFE00);
    poke_word(*bus, 4, 0x0000);
    poke_word(*bus, 6, 0x0200);
    uint32_t address = 0x200;
    for (uint16_t word : PROGRAM) {
        poke_word(*bus, address, word);
        address += 2;
    }
    vorla::m68k::M68kCpu cpu;
    cpu.reset(*bus);

    long long total_cycles = 0;
    auto start = std::chrono::steady_clock::now();
    for (long long i = 0; i < steps; ++i) {
        cpu.cycles = 0;
        cpu.step(*bus);
        total_cycles += cpu.cycles;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The Mega Drive runs its 68000 at 53,693,175 / 7 Hz.
    constexpr double clock = 53693175.0 / 7.0;
    std::printf("m68k: %lld instructions, %lld cycles in %.3f s\n", steps, total_cycles, seconds);
    std::printf("m68k: %.1f M instructions/s, %.1f M cycles/s, %.1f x real time (D5 = %u)\n", steps / seconds / 1e6,
        total_cycles / seconds / 1e6, total_cycles / seconds / clock, cpu.d(5));
    return 0;
}
