// The instruction exercisers: CP/M programs that run every instruction group over many operand
// values and compare a CRC of the results. A tiny CP/M: the program at 0x0100, BDOS calls at
// 5 (C = 2 prints E, C = 9 prints the string at DE up to '$'), a jump to 0 ends the run.
// Built in the optimised build only: each program runs billions of T-states.
#include "z80/cpu.h"

#include "support/shared_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

using namespace vorla;

namespace {

struct CpmBus {
    std::array<uint8_t, 0x10000> memory {};
    uint8_t z80_read(uint16_t address) { return memory[address]; }
    void z80_write(uint16_t address, uint8_t value) { memory[address] = value; }
};

// Runs the program and returns what it printed.
std::string run_cpm(std::string const& program)
{
    auto bus = std::make_unique<CpmBus>();
    std::copy(program.begin(), program.end(), bus->memory.begin() + 0x100);
    // The word at 6 is where the program puts its stack.
    bus->memory[5] = 0xC9;
    bus->memory[6] = 0x00;
    bus->memory[7] = 0xF0;
    z80::Z80Cpu cpu;
    cpu.power_on();
    cpu.pc = 0x100;
    cpu.sp = 0xF000;
    std::string printed;
    uint64_t t_states = 0;
    while (cpu.pc != 0) {
        if (cpu.pc == 5) {
            size_t before = printed.size();
            if (cpu.c == 2) {
                printed += char(cpu.e);
            } else if (cpu.c == 9) {
                for (uint16_t at = cpu.de(); bus->memory[at] != '$' && printed.size() - before < 0x10000; ++at)
                    printed += char(bus->memory[at]);
            }
            std::fputs(printed.c_str() + before, stdout);
            std::fflush(stdout);
        }
        t_states += cpu.step(*bus);
    }
    std::printf("\n%llu T-states\n", (unsigned long long)t_states);
    return printed;
}

class Exerciser : public testing::TestWithParam<char const*> { };

TEST_P(Exerciser, PassesEveryGroup)
{
    auto roms = test::testroms_dir();
    if (!roms)
        GTEST_SKIP() << "no test ROMs";
    std::ifstream file(*roms / "md" / "zexall" / GetParam(), std::ios::binary);
    if (!file)
        GTEST_SKIP() << GetParam() << " absent";
    std::string program((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string printed = run_cpm(program);
    EXPECT_NE(printed.find("Tests complete"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(Z80, Exerciser, testing::Values("zexdoc.com", "zexall.com"),
    [](auto const& info) { return std::string(info.param).substr(0, 6); });

}
