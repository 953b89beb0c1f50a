// Feeds arbitrary bytes to the Mega Drive cartridge loader as a game file and runs the first
// lines of a frame of whatever program they make, with the pads pressed by the first byte.
// Building a machine costs more than the run, so one machine per timing takes each new
// cartridge: its state as built is loaded back first, then the cartridge goes in and the
// console is reset.
#include "fuzz/md_first_lines.h"
#include "fuzz/seeds.h"
#include "md/lib.h"
#include "rom_builder.h"
#include "support/game_images.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using vorla::md::MegaDriveCore;

struct Machine {
    std::unique_ptr<MegaDriveCore> machine;
    std::vector<uint8_t> as_built;
};

// A machine built from a blank cartridge of the given timing, run for a frame.
Machine& machine_for(bool pal)
{
    auto build = [](bool pal) {
        std::vector<uint8_t> blank(0x200, 0);
        blank[0x1F0] = pal ? 'E' : 'U';
        Machine made { std::move(MegaDriveCore::load(blank).value()), {} };
        std::vector<float> audio;
        made.machine->run_frame({}, audio);
        made.machine->save_state(made.as_built);
        return made;
    };
    static Machine ntsc = build(false);
    static Machine europe = build(true);
    return pal ? europe : ntsc;
}

// A 4 KiB cartridge with SRAM whose program sets up the VDP, writes a colour, wakes the Z80,
// touches both sound chips and then counts into the colour forever.
vorla::fuzz::Seeds seeds()
{
    vorla::test::MdRom built;
    built.bytes = vorla::test::mega_drive_image("SEED", "SEED");
    built.bytes.resize(0x1000, 0);
    built.long_at(0, 0x00FFFE00).long_at(4, 0x200); // stack in work RAM, start at 0x200
    built.sram(0xF8, 0x200001, 0x20000F);            // 8 bytes of SRAM
    built.code(0x200, {
        0x41F9, 0x00C0, 0x0004,         // LEA $C00004,A0
        0x43F9, 0x00C0, 0x0000,         // LEA $C00000,A1
        0x30BC, 0x8164,                 // display and vertical interrupt on
        0x30BC, 0x8F02,                 // auto-increment 2
        0x20BC, 0xC000, 0x0000,         // CRAM write at 0
        0x32BC, 0x0E0E,                 // a colour
        0x33FC, 0x0100, 0x00A1, 0x1100, // Z80 bus request
        0x33FC, 0x0100, 0x00A1, 0x1200, // Z80 out of reset
        0x13FC, 0x002B, 0x00A0, 0x4000, // YM2612 register 0x2B
        0x13FC, 0x0080, 0x00A0, 0x4001, // DAC on
        0x13FC, 0x009F, 0x00C0, 0x0011, // PSG tone 0 loud
        0x13FC, 0x0042, 0x0020, 0x0001, // SRAM byte
        0x46FC, 0x2000,                 // interrupts on
        0x5240,                         // loop: ADDQ.W #1,D0
        0x3280,                         // MOVE.W D0,(A1)
        0x60FA,                         // BRA.S loop
    });
    built.interrupt(6, 0x300, { 0x4E73 }); // vertical interrupt: RTE
    std::vector<uint8_t> rom = std::move(built.bytes);
    std::vector<uint8_t> europe = rom;
    europe[0x1F0] = 'E';
    return { { "vdp-sound-sram", std::move(rom) }, { "europe", std::move(europe) } };
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto cartridge = vorla::md::load_cartridge({ data, size });
    if (!cartridge)
        return 0;
    Machine& built = machine_for(cartridge->region == vorla::md::MdRegion::Europe);
    MegaDriveCore& machine = *built.machine;
    machine.sram.reset();
    vorla::core::StateReader reader(built.as_built);
    if (!machine.load_state(reader).ok())
        __builtin_trap();
    machine.rom = std::move(cartridge->rom);
    machine.sram = std::move(cartridge->sram);
    machine.mapper_present = cartridge->mapper_present;
    machine.region = cartridge->region;
    machine.reset(vorla::core::ResetKind::Hard);
    machine.pad1.buttons = uint16_t(size ? data[0] * 0x0101 : 0);
    machine.pad2.buttons = uint16_t(~machine.pad1.buttons);
    vorla::fuzz::run_first_lines(machine, 12);
    (void)machine.frame_view();
    return 0;
}
