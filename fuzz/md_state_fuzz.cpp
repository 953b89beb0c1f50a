// Loads damaged save states into a running Mega Drive, runs the first lines of a frame after
// each load that succeeds and checks that each refused one left the machine as it was.
// Input: a 32-bit little-endian length to cut the state to, then patches of a 32-bit offset
// and a byte applied to a real state, so every section is reached. One machine serves every
// input: the real state loaded first puts it back.
#include "fuzz/md_first_lines.h"
#include "fuzz/seeds.h"
#include "md/lib.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

using vorla::md::MegaDriveCore;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<uint8_t> game()
{
    std::vector<uint8_t> rom(0x1000, 0);
    rom[2] = 0xFF, rom[3] = 0xFE; // stack at the top of work RAM
    rom[6] = 0x02;                 // start at 0x200: an endless loop
    rom[0x200] = 0x60, rom[0x201] = 0xFE;
    rom[0x1B0] = 'R', rom[0x1B1] = 'A', rom[0x1B2] = 0xF8; // 8 bytes of SRAM
    rom[0x1B5] = 0x20, rom[0x1B7] = 0x01, rom[0x1B9] = 0x20, rom[0x1BB] = 0x0F;
    return rom;
}

uint32_t read_u32(uint8_t const* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

struct Fixture {
    std::unique_ptr<MegaDriveCore> machine;
    std::vector<uint8_t> clean; // the state after one whole frame
    // The damaged state and the refused machine's state, kept from input to input: a new
    // block of a state's size per input cost more than the loads (the sanitizer maps each).
    std::vector<uint8_t> state;
    std::vector<uint8_t> after;
};

Fixture& fixture()
{
    static Fixture fixture = [] {
        Fixture made { std::move(MegaDriveCore::load(game()).value()), {}, {}, {} };
        std::vector<float> audio;
        made.machine->run_frame({}, audio);
        made.machine->save_state(made.clean);
        return made;
    }();
    return fixture;
}

// Where the sections after the CPUs and memories begin in the real state.
size_t vdp_offset()
{
    MegaDriveCore const& machine = *fixture().machine;
    std::vector<uint8_t> bytes;
    vorla::core::StateWriter writer(bytes);
    writer.write_header("MD01", 2);
    machine.m68k.save_state(writer);
    machine.z80.save_state(writer);
    return bytes.size() + machine.work_ram.size() + machine.z80_memory.size();
}

// The real state whole and cut before its sound path (as it is, and marked as the earlier
// layout that may end there) and inside the VDP, and patches of the VDP's first register and of
// the 68000's program counter area.
vorla::fuzz::Seeds seeds()
{
    std::vector<uint8_t> const& clean = fixture().clean;
    size_t sound_path = 0;
    for (size_t at = clean.size() - 4; at > 0 && !sound_path; --at)
        sound_path = std::memcmp(clean.data() + at, "MDAU", 4) == 0 ? at : 0;
    size_t vdp = vdp_offset();
    size_t registers = vdp + 0x10000 + 64 * 2 + 40 * 2;
    auto seed = [](char const* name, uint32_t length, std::initializer_list<std::pair<uint32_t, uint8_t>> patches) {
        std::vector<uint8_t> bytes;
        vorla::fuzz::append_u32(bytes, length);
        for (auto [at, value] : patches) {
            vorla::fuzz::append_u32(bytes, at);
            bytes.push_back(value);
        }
        return vorla::fuzz::Seed { name, std::move(bytes) };
    };
    return {
        seed("whole", 0xFFFFFFFF, {}),
        seed("no-sound-path", uint32_t(sound_path), {}),
        seed("no-sound-path-version-1", uint32_t(sound_path), { { 4, 1 } }),
        seed("cut-in-vdp", uint32_t(vdp + 100), {}),
        seed("display-and-dma", 0xFFFFFFFF, { { uint32_t(registers + 1), 0x74 }, { uint32_t(registers + 23), 0x80 } }),
    };
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 4)
        return 0;
    Fixture& fixture = ::fixture();
    vorla::core::StateReader clean(fixture.clean);
    check(fixture.machine->load_state(clean).ok());

    std::vector<uint8_t>& state = fixture.state;
    state = fixture.clean;
    state.resize(std::min<size_t>(state.size(), read_u32(data)));
    for (size_t i = 4; i + 5 <= size; i += 5)
        if (!state.empty())
            state[read_u32(data + i) % state.size()] = data[i + 4];
    vorla::core::StateReader reader(state);
    if (fixture.machine->load_state(reader).ok()) {
        vorla::fuzz::run_first_lines(*fixture.machine, 12);
        return 0;
    }
    // A refused state leaves the machine as it was.
    fixture.after.clear();
    fixture.machine->save_state(fixture.after);
    check(fixture.after == fixture.clean);
    return 0;
}
