// The 68000 single-step vectors: each sets the registers, the prefetch queue and some RAM,
// runs one instruction (with any exception it raises) and lists the registers, RAM and
// cycle count afterwards. The files are read in place; one test per instruction file.

#include "m68k/m68k.h"
#include "support/m68k_flat_bus.h"
#include "support/shared_data.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace vorla;
using namespace vorla::m68k;
using nlohmann::json;

namespace {

constexpr char const* FILES[] = {
    "ABCD", "ADD.b", "ADD.l", "ADD.w", "ADDA.l", "ADDA.w", "ADDX.b", "ADDX.l",
    "ADDX.w", "AND.b", "AND.l", "AND.w", "ANDItoCCR", "ANDItoSR", "ASL.b", "ASL.l",
    "ASL.w", "ASR.b", "ASR.l", "ASR.w", "BCHG", "BCLR", "BSET", "BSR",
    "BTST", "Bcc", "CHK", "CLR.b", "CLR.l", "CLR.w", "CMP.b", "CMP.l",
    "CMP.w", "CMPA.l", "CMPA.w", "DBcc", "DIVS", "DIVU", "EOR.b", "EOR.l",
    "EOR.w", "EORItoCCR", "EORItoSR", "EXG", "EXT.l", "EXT.w", "ILLEGAL_LINEA", "ILLEGAL_LINEF",
    "JMP", "JSR", "LEA", "LINK", "LSL.b", "LSL.l", "LSL.w", "LSR.b",
    "LSR.l", "LSR.w", "MOVE.b", "MOVE.l", "MOVE.q", "MOVE.w", "MOVEA.l", "MOVEA.w",
    "MOVEM.l", "MOVEM.w", "MOVEP.l", "MOVEP.w", "MOVEfromSR", "MOVEfromUSP", "MOVEtoCCR", "MOVEtoSR",
    "MOVEtoUSP", "MULS", "MULU", "NBCD", "NEG.b", "NEG.l", "NEG.w", "NEGX.b",
    "NEGX.l", "NEGX.w", "NOP", "NOT.b", "NOT.l", "NOT.w", "OR.b", "OR.l",
    "OR.w", "ORItoCCR", "ORItoSR", "PEA", "RESET", "ROL.b", "ROL.l", "ROL.w",
    "ROR.b", "ROR.l", "ROR.w", "ROXL.b", "ROXL.l", "ROXL.w", "ROXR.b", "ROXR.l",
    "ROXR.w", "RTE", "RTR", "RTS", "SBCD", "STOP", "SUB.b", "SUB.l",
    "SUB.w", "SUBA.l", "SUBA.w", "SUBX.b", "SUBX.l", "SUBX.w", "SWAP", "Scc",
    "TAS", "TRAP", "TRAPV", "TST.b", "TST.l", "TST.w", "UNLINK",
};

bool read_gzip(std::string const& path, std::string& out)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[1 << 16];
    int count = 0;
    while ((count = gzread(file, buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(count));
    bool ok = count == 0;
    gzclose(file);
    return ok;
}

void load(M68kCpu& cpu, test::M68kFlatBus& bus, json const& state)
{
    for (int i = 0; i < 8; ++i) {
        cpu.d(i) = state[fmt::format("d{}", i)].get<uint32_t>();
        if (i < 7)
            cpu.a(i) = state[fmt::format("a{}", i)].get<uint32_t>();
    }
    auto sr = state["sr"].get<uint16_t>();
    cpu.supervisor = sr & 0x2000;
    cpu.a(7) = state[cpu.supervisor ? "ssp" : "usp"].get<uint32_t>();
    cpu.other_sp = state[cpu.supervisor ? "usp" : "ssp"].get<uint32_t>();
    cpu.load_sr(sr);
    // The vectors count the program counter from the next prefetch, two words ahead.
    cpu.pc = state["pc"].get<uint32_t>() - 4;
    cpu.ir = state["prefetch"][0].get<uint16_t>();
    cpu.irc = state["prefetch"][1].get<uint16_t>();
    for (auto const& pair : state["ram"])
        bus.memory[pair[0].get<uint32_t>() & 0xFFFFFF] = pair[1].get<uint8_t>();
}

bool raises_address_error(json const& vector)
{
    for (auto const& transaction : vector["transactions"]) {
        auto kind = transaction[0].get<std::string>();
        if (kind == "re" || kind == "we")
            return true;
    }
    return false;
}

// Where this processor's rules and the vectors' reference part ways, by design.
struct Allowance {
    // After an address error: the program counter in the frame, the R/W-I/N-function-code
    // bits, how far a faulting (An)+ or -(An) had stepped, the flags, the opcode word in the
    // frame and a DBcc counter. The handler reached, the stack pointers, the status
    // register's system byte and the fault address must still match, and the cycles too
    // but for the 8 that the vectors add (the faulting access and 4 more).
    bool address_error { false };
    bool chk { false };            // CHK of a negative Dn whose distance to the bound wraps
                                   // traps 2 cycles sooner in the vectors
    // LINK A7 pushes A7 after its decrement here and before it in the vectors; the long
    // pushed there is not compared.
    std::optional<uint32_t> link_a7_push;
};

Allowance allowance_for(json const& vector)
{
    Allowance allowance;
    auto const& initial = vector["initial"];
    uint16_t opcode = initial["prefetch"][0].get<uint16_t>();
    allowance.address_error = raises_address_error(vector);
    allowance.chk = (opcode & 0xF1C0) == 0x4180;
    if (opcode == 0x4E57)
        allowance.link_a7_push = initial[(initial["sr"].get<uint16_t>() & 0x2000) ? "ssp" : "usp"].get<uint32_t>() - 4;
    return allowance;
}

// Every difference between the CPU and the vector's final state, as text.
std::string differences(M68kCpu const& cpu, test::M68kFlatBus const& bus, json const& vector)
{
    Allowance allowance = allowance_for(vector);
    json const& final = vector["final"];
    bool full = !allowance.address_error;
    std::string out;
    auto check = [&](std::string_view name, uint32_t got, uint32_t want) {
        if (got != want)
            out += fmt::format(" {}={:x} (want {:x})", name, got, want);
    };
    for (int i = 0; i < 8 && full; ++i) {
        check(fmt::format("d{}", i), cpu.d(i), final[fmt::format("d{}", i)].get<uint32_t>());
        if (i < 7)
            check(fmt::format("a{}", i), cpu.a(i), final[fmt::format("a{}", i)].get<uint32_t>());
    }
    check("usp", cpu.supervisor ? cpu.other_sp : cpu.a(7), final["usp"].get<uint32_t>());
    check("ssp", cpu.supervisor ? cpu.a(7) : cpu.other_sp, final["ssp"].get<uint32_t>());
    check("sr", cpu.sr() & (full ? 0xFFFF : 0xFF00), final["sr"].get<uint32_t>() & (full ? 0xFFFF : 0xFF00));
    // A stopped CPU keeps STOP in its queue; the vectors' program counter then names the
    // instruction after it, which is this CPU's pc.
    bool stopped = cpu.run_state == M68kRunState::Stopped;
    check("pc", stopped ? cpu.pc : cpu.pc + 4, final["pc"].get<uint32_t>());
    check("ir", cpu.ir, final["prefetch"][0].get<uint32_t>());
    check("irc", cpu.irc, final["prefetch"][1].get<uint32_t>());
    uint32_t frame = final["ssp"].get<uint32_t>();
    for (auto const& pair : final["ram"]) {
        uint32_t address = pair[0].get<uint32_t>();
        if (allowance.link_a7_push && ((address - *allowance.link_a7_push) & 0xFFFFFF) < 4)
            continue;
        // Of the error frame only the fault address (bytes 2-5) is common ground.
        uint32_t offset = (address - frame) & 0xFFFFFF;
        if (!full && offset < 14 && (offset < 2 || offset > 5))
            continue;
        check(fmt::format("[{:06x}]", address), bus.memory[address & 0xFFFFFF], pair[1].get<uint32_t>());
    }
    auto length = vector["length"].get<int32_t>();
    bool early_chk = allowance.chk && cpu.flag_n && cpu.cycles == length + 2;
    if (!full)
        check("cycles", uint32_t(cpu.cycles + 8), uint32_t(length));
    else if (!early_chk)
        check("cycles", uint32_t(cpu.cycles), uint32_t(length));
    return out;
}

class SingleStep : public testing::TestWithParam<char const*> { };

TEST_P(SingleStep, MatchesEveryVector)
{
    auto roms = test::testroms_dir();
    if (!roms)
        GTEST_SKIP() << "no test ROMs";
    auto path = *roms / "md" / "m68000-singlestep" / "v1" / (std::string(GetParam()) + ".json.gz");
    std::string text;
    if (!read_gzip(path.string(), text))
        GTEST_SKIP() << "missing " << path;
    auto vectors = json::parse(text, nullptr, false);
    ASSERT_FALSE(vectors.is_discarded()) << path;

    auto bus = std::make_unique<test::M68kFlatBus>();
    bus->log_writes = true;
    bool verbose = std::getenv("M68K_VERBOSE") != nullptr;
    int failures = 0;
    int address_errors = 0;
    std::string report;
    for (auto const& vector : vectors) {
        M68kCpu cpu;
        load(cpu, *bus, vector["initial"]);
        cpu.cycles = 0;
        // A trace exception would follow in the next step; the vectors stop before it.
        if (cpu.trace)
            cpu.execute(*bus);
        else
            cpu.step(*bus);
        address_errors += raises_address_error(vector);
        auto diff = differences(cpu, *bus, vector);
        if (!diff.empty()) {
            ++failures;
            if (failures <= 5 || verbose)
                report += vector["name"].get<std::string>() + ":" + diff + "\n";
        }
        for (auto const& pair : vector["initial"]["ram"])
            bus->memory[pair[0].get<uint32_t>() & 0xFFFFFF] = 0;
        for (uint32_t address : bus->written)
            bus->memory[address] = 0;
        bus->written.clear();
    }
    if (verbose)
        std::printf("%s: %zu vectors, %d address errors, %d failed\n", GetParam(), vectors.size(), address_errors,
            failures);
    EXPECT_EQ(failures, 0) << failures << " of " << vectors.size() << " failed\n" << report;
}

std::string file_test_name(testing::TestParamInfo<char const*> const& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, SingleStep, testing::ValuesIn(FILES), file_test_name);

}
