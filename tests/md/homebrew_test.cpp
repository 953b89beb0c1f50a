// The homebrew ROMs boot and run: the picture and the sound after a fixed number of frames
// are pinned by CRC, and the contract's own properties hold on two of them and on a game built
// here.

#include "md/lib.h"
#include "rom_builder.h"
#include "support/conformance.h"
#include "support/shared_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

using namespace vorla;
using vorla::test::CoreConformance;

namespace {

std::filesystem::path homebrew_dir()
{
    auto roms = test::testroms_dir();
    return roms ? *roms / "md" / "homebrew" : std::filesystem::path();
}

std::vector<uint8_t> read_rom(std::string const& relative)
{
    std::ifstream stream(homebrew_dir() / relative, std::ios::binary);
    return { std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>() };
}

struct HomebrewCase {
    char const* rom;
    uint32_t frames;
    uint32_t picture_crc;
    uint32_t audio_crc;
    // Button A held over these frames (0, 0: none).
    uint32_t press_from, press_to;
};

std::string name_of(testing::TestParamInfo<HomebrewCase> const& info)
{
    std::string name = info.param.rom;
    name = name.substr(0, name.find('/'));
    for (auto& c : name)
        if (!isalnum(uint8_t(c)))
            c = '_';
    return name;
}

class MdHomebrew : public testing::TestWithParam<HomebrewCase> { };

}

TEST_P(MdHomebrew, RunsToAKnownPictureAndSound)
{
    auto const& param = GetParam();
    auto bytes = read_rom(param.rom);
    if (bytes.empty())
        GTEST_SKIP() << "no homebrew ROMs";
    auto machine = md::MegaDriveCore::load(bytes);
    ASSERT_TRUE(machine.ok());
    std::vector<float> audio;
    uLong audio_crc = crc32(0, nullptr, 0);
    for (uint32_t frame = 0; frame < param.frames; ++frame) {
        core::CoreInput input;
        if (frame >= param.press_from && frame < param.press_to)
            input.pads[0].button_bits = core::button_bit(core::Button::A);
        audio.clear();
        machine.value()->run_frame(input, audio);
        audio_crc = crc32(audio_crc, reinterpret_cast<Bytef const*>(audio.data()), uInt(audio.size() * sizeof(float)));
    }
    EXPECT_NE(machine.value()->m68k.run_state, m68k::M68kRunState::Halted);
    auto view = machine.value()->frame_view();
    uLong picture_crc = crc32(0, nullptr, 0);
    for (uint64_t y = 0; y < view.height; ++y)
        picture_crc = crc32(picture_crc, reinterpret_cast<Bytef const*>(view.pixels + y * view.stride), uInt(view.width * 4));
    EXPECT_EQ(picture_crc, param.picture_crc) << std::hex << picture_crc;
    EXPECT_EQ(audio_crc, param.audio_crc) << std::hex << audio_crc;
}

INSTANTIATE_TEST_SUITE_P(Roms, MdHomebrew,
    testing::Values(HomebrewCase { "sega-2048/sega-2048.bin", 400, 0x36ce7ffe, 0xad764435, 100, 110 },
        HomebrewCase { "sgdk-basics-hello-world/rom.bin", 120, 0x69e8bdd2, 0x7e7c3b84, 0, 0 },
        HomebrewCase { "sgdk-bitmap-cube-3D/rom.bin", 240, 0xc60dba26, 0x7086cc1c, 0, 0 },
        HomebrewCase { "sgdk-demo-starfield-donut/rom.bin", 240, 0x79ad87ac, 0xb1c86fc0, 0, 0 },
        HomebrewCase { "sgdk-fx-h-int-scaling/rom.bin", 240, 0x15936655, 0xb1c86fc0, 0, 0 },
        HomebrewCase { "sgdk-fx-hilight-shadow/rom.bin", 240, 0xbddd9ece, 0xb1c86fc0, 0, 0 },
        HomebrewCase { "sgdk-joy-test/rom.bin", 240, 0x30be8023, 0xb1c86fc0, 0, 0 }),
    name_of);

namespace {

test::CoreCase conformance_case(char const* name, char const* rom)
{
    test::CoreCase c;
    c.name = name;
    std::string path = rom;
    c.make = [path]() -> std::unique_ptr<core::Core> {
        auto bytes = read_rom(path);
        auto core = md::MegaDriveCore::create(bytes);
        return core ? std::move(core.value()) : nullptr;
    };
    // Demo mode of the puzzle starts on A, so the frames compared keep changing.
    c.input = [](uint64_t frame) {
        core::CoreInput input;
        if (frame % 40 < 4)
            input.pads[0].button_bits = core::button_bit(core::Button::A);
        return input;
    };
    c.warmup_frames = 60;
    c.compared_frames = 20;
    return c;
}

// A game built here always: it sounds a PSG tone and counts in work RAM, with SRAM on the
// cartridge; the homebrew games when the shared ROMs are there.
std::vector<test::CoreCase> conformance_cases()
{
    std::vector<test::CoreCase> cases;
    test::CoreCase counter;
    counter.name = "ToneAndCounter";
    counter.make = []() -> std::unique_ptr<core::Core> {
        test::MdRom rom;
        rom.sram(0xF8, 0x200001, 0x20000F);
        rom.code(0x200,
            {
                0x13FC, 0x008F, 0x00C0, 0x0011, // move.b #$8F,$C00011: tone 0 period, low bits
                0x13FC, 0x0003, 0x00C0, 0x0011, // move.b #$03,$C00011: high bits
                0x13FC, 0x0090, 0x00C0, 0x0011, // move.b #$90,$C00011: tone 0 loud
                0x5279, 0x00FF, 0x0000, //         addq.w #1,$FF0000
                0x60F8, //                         bra.s to the addq
            });
        return rom.load();
    };
    cases.push_back(counter);
    if (read_rom("sega-2048/sega-2048.bin").empty())
        return cases;
    cases.push_back(conformance_case("Puzzle", "sega-2048/sega-2048.bin"));
    cases.push_back(conformance_case("Donut", "sgdk-demo-starfield-donut/rom.bin"));
    return cases;
}

}

INSTANTIATE_TEST_SUITE_P(MegaDrive, CoreConformance, testing::ValuesIn(conformance_cases()), test::CoreCase::name_of);
