// The single-step vectors: one file of 100 cases per opcode; each case sets the registers
// and memory, runs one step and compares every register, the listed memory, the port writes
// and the T-states.
#include "z80/cpu.h"

#include "support/shared_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

using namespace vorla;
using nlohmann::json;

namespace {

// 64 KiB of flat memory and an I/O space that answers with the values the case lists.
struct FlatBus {
    // Indexed directly by a 16-bit address, so every address the CPU can form is in range; a new
    // bus per case starts it all zero.
    std::array<uint8_t, 0x10000> memory {};
    // The port reads the case lists, as (port, value) in the order they must happen; next_input is
    // the index of the one to answer next.
    std::vector<std::pair<uint16_t, uint8_t>> inputs;
    // Every port write in the order made, compared as a whole against the case's "w" entries.
    std::vector<std::pair<uint16_t, uint8_t>> outputs;
    size_t next_input { 0 };
    // Counts reads that did not match the next listed port, or came after the list ran out.
    int unexpected_inputs { 0 };

    uint8_t z80_read(uint16_t address) { return memory[address]; }
    void z80_write(uint16_t address, uint8_t value) { memory[address] = value; }
    uint8_t z80_port_in(uint16_t port)
    {
        // A read is answered only when it is the next one listed for that port: with (0x12FE,
        // 0x34) listed, a read of 0x12FE gets 0x34 and moves on, and a second read gets 0xFF and
        // counts as unexpected.
        if (next_input < inputs.size() && inputs[next_input].first == port)
            return inputs[next_input++].second;
        ++unexpected_inputs;
        return 0xFF;
    }
    void z80_port_out(uint16_t port, uint8_t value) { outputs.emplace_back(port, value); }
};
// A change to the bus's members or to either concept stops the build here rather than in the test.
static_assert(z80::Z80BusWithPorts<FlatBus> && !z80::Z80BusWithRam<FlatBus>);

std::filesystem::path vector_dir()
{
    auto roms = test::testroms_dir();
    // An empty path stands for no vector directory, which vector_files treats as no vectors.
    return roms ? *roms / "md" / "z80-singlestep" / "v1" : std::filesystem::path();
}

std::vector<std::string> vector_files()
{
    std::vector<std::string> names;
    std::error_code error;
    auto dir = vector_dir();
    // The error_code overloads make a missing or unreadable directory give an empty list rather
    // than throw.
    if (!dir.empty() && std::filesystem::is_directory(dir, error)) {
        for (auto const& entry : std::filesystem::directory_iterator(dir, error))
            if (entry.path().filename().string().ends_with(".json.gz"))
                names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting keeps the test order, and the files the stride
    // keeps, the same on every run.
    std::sort(names.begin(), names.end());
#ifdef VORLA_SINGLESTEP_STRIDE
    // Under the sanitizers every file costs a process start of half a second; a spread of
    // them checks the memory safety, the optimised build checks every opcode.
    std::vector<std::string> spread;
    // With a stride of 4 the files at sorted positions 0, 4, 8 and so on are kept.
    for (size_t i = 0; i < names.size(); i += VORLA_SINGLESTEP_STRIDE)
        spread.push_back(names[i]);
    names = std::move(spread);
#endif
    // An empty list would instantiate no test at all; the one empty name gives a single test that
    // skips and is named "absent".
    if (names.empty())
        names.push_back("");
    return names;
}

std::string read_gzip(std::filesystem::path const& path)
{
    std::string text;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return text;
    char buffer[65536];
    int count;
    // gzread returns 0 at the end and a negative count on error; both end the loop with what was
    // read so far.
    while ((count = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(count));
    gzclose(file);
    return text;
}

void load(z80::Z80Cpu& cpu, FlatBus& bus, json const& state)
{
    cpu.pc = state["pc"], cpu.sp = state["sp"], cpu.wz = state["wz"], cpu.ix = state["ix"], cpu.iy = state["iy"];
    cpu.a = state["a"], cpu.f = state["f"], cpu.b = state["b"], cpu.c = state["c"];
    cpu.d = state["d"], cpu.e = state["e"], cpu.h = state["h"], cpu.l = state["l"];
    cpu.i = state["i"], cpu.r = state["r"], cpu.im = state["im"];
    cpu.af_alt = state["af_"], cpu.bc_alt = state["bc_"], cpu.de_alt = state["de_"], cpu.hl_alt = state["hl_"];
    cpu.q = state["q"];
    // These four are stored as 0 or 1 in the JSON and become bools.
    cpu.ld_a_ir = state["p"] != 0;
    cpu.ei_delay = state["ei"] != 0;
    cpu.iff1 = state["iff1"] != 0;
    cpu.iff2 = state["iff2"] != 0;
    // Each cell is an [address, value] pair; memory that is not listed keeps the zeros of the new
    // bus.
    for (auto const& cell : state["ram"])
        bus.memory[cell[0].get<uint16_t>()] = cell[1];
}

// Every difference of one case as "name: got x, want y" lines.
std::string compare(z80::Z80Cpu const& cpu, FlatBus const& bus, json const& want)
{
    std::string report;
    // Adds " name got/want" in decimal: a pc of 4661 where 4660 was wanted adds " pc 4661/4660".
    auto check = [&](char const* name, unsigned got) {
        unsigned expected = want[name];
        if (got != expected)
            report += std::string(" ") + name + " " + std::to_string(got) + "/" + std::to_string(expected);
    };
    check("pc", cpu.pc), check("sp", cpu.sp), check("wz", cpu.wz), check("ix", cpu.ix), check("iy", cpu.iy);
    check("a", cpu.a), check("f", cpu.f), check("b", cpu.b), check("c", cpu.c), check("d", cpu.d);
    check("e", cpu.e), check("h", cpu.h), check("l", cpu.l), check("i", cpu.i), check("r", cpu.r);
    check("im", cpu.im), check("af_", cpu.af_alt), check("bc_", cpu.bc_alt), check("de_", cpu.de_alt);
    check("hl_", cpu.hl_alt), check("q", cpu.q), check("p", cpu.ld_a_ir), check("ei", cpu.ei_delay);
    check("iff1", cpu.iff1), check("iff2", cpu.iff2);
    // Only the listed cells are compared; writes to any other address go unchecked.
    for (auto const& cell : want["ram"]) {
        uint16_t address = cell[0];
        if (bus.memory[address] != cell[1].get<unsigned>())
            report += " ram[" + std::to_string(address) + "] " + std::to_string(bus.memory[address]) + "/"
                + cell[1].dump();
    }
    return report;
}

class SingleStep : public testing::TestWithParam<std::string> { };

TEST_P(SingleStep, MatchesEveryCase)
{
    if (GetParam().empty())
        GTEST_SKIP() << "no single-step vectors";
    std::string text = read_gzip(vector_dir() / GetParam());
    ASSERT_FALSE(text.empty()) << "cannot read " << GetParam();
    // Malformed JSON throws out of parse, which fails this file's test.
    json cases = json::parse(text);
    int failures = 0;
    for (auto const& test_case : cases) {
        // A new bus and CPU for each case, so nothing from the case before carries over.
        auto bus = std::make_unique<FlatBus>();
        z80::Z80Cpu cpu;
        load(cpu, *bus, test_case["initial"]);
        // Only the "r" entries are queued, in their listed order, before the step runs.
        if (test_case.contains("ports"))
            for (auto const& port : test_case["ports"])
                if (port[2] == "r")
                    bus->inputs.emplace_back(port[0].get<uint16_t>(), port[1].get<uint8_t>());
        int t_states = cpu.step(*bus);
        std::string report = compare(cpu, *bus, test_case["final"]);
        // The "cycles" array has one entry per T-state, so its length is the count step must
        // return.
        if (t_states != int(test_case["cycles"].size()))
            report += " cycles " + std::to_string(t_states) + "/" + std::to_string(test_case["cycles"].size());
        // A case without "ports" has its port writes left unchecked.
        if (test_case.contains("ports")) {
            std::vector<std::pair<uint16_t, uint8_t>> outputs;
            for (auto const& port : test_case["ports"])
                if (port[2] == "w")
                    outputs.emplace_back(port[0].get<uint16_t>(), port[1].get<uint8_t>());
            // Vector equality compares order as well as the pairs.
            if (outputs != bus->outputs)
                report += " port writes differ";
        }
        if (bus->unexpected_inputs)
            report += " unexpected port reads";
        // Every failing case is counted, but only the first five per file are printed.
        if (!report.empty() && ++failures <= 5)
            ADD_FAILURE() << test_case["name"].get<std::string>() << ":" << report;
    }
    EXPECT_EQ(failures, 0);
}

std::string test_name(testing::TestParamInfo<std::string> const& info)
{
    // The file name up to ".json", with spaces made '_' and underscores made 'x': "ed 4a.json.gz"
    // gives "ed_4a".
    std::string name = info.param.empty() ? "absent" : info.param.substr(0, info.param.find(".json"));
    for (char& ch : name)
        if (ch == ' ')
            ch = '_';
        else if (ch == '_')
            ch = 'x';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Z80, SingleStep, testing::ValuesIn(vector_files()), test_name);

}
