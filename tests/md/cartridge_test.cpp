/*
 * Tests cartridge loading from raw images: the minimum size, undoing interleaved dumps, region and
 * SRAM detection from the header, and how ROM size decides whether SRAM starts mapped and whether
 * bank registers exist. Each test builds the image with MdRom or a plain vector and calls the free
 * loading functions or the core's constructors directly.
 */
#include "md/cartridge.h"
#include "rom_builder.h"

#include <gtest/gtest.h>

using namespace vorla;
using namespace vorla::md;
using vorla::test::MdRom;

TEST(MdCartridge, TooSmallImagesAreRejected)
{
    // Anything under 512 bytes fails with the corrupt-file error; exactly 512 loads.
    for (size_t size : { size_t(0), size_t(100), size_t(511) }) {
        std::vector<uint8_t> file(size, 0);
        auto loaded = MegaDriveCore::create(file);
        ASSERT_FALSE(loaded.ok()) << size;
        EXPECT_EQ(loaded.error().text(), "corrupt file: too small for a Mega Drive cartridge");
    }
    std::vector<uint8_t> smallest(512, 0);
    auto machine = MegaDriveCore::load(smallest);
    ASSERT_TRUE(machine.ok());
    EXPECT_EQ(machine.value()->rom.size(), 512u);
    EXPECT_EQ(machine.value()->read_byte(0x200), 0xFF);
    // Reads past the 512 bytes but inside the 4 MiB cartridge area give 0xFF.
    EXPECT_EQ(machine.value()->read_word(0x3FFFFE), 0xFFFF);
}

TEST(MdCartridge, InterleavedDumpsAreUndone)
{
    // Bytes 8 and 9 of the file, 0xAA and 0xBB, mark it as interleaved; the 512-byte header is
    // dropped and each 16 KiB block has its odd bytes first and its even bytes second.
    std::vector<uint8_t> file(512 + 16384, 0);
    for (size_t i = 0; i < 8192; ++i) {
        file[512 + i] = uint8_t(i * 3);        // odd bytes of the block
        file[512 + 8192 + i] = uint8_t(i * 7); // even bytes
    }
    file[8] = 0xAA;
    file[9] = 0xBB;
    auto image = deinterleave(file);
    ASSERT_EQ(image.size(), 16384u);
    for (size_t i : { size_t(0), size_t(1), size_t(4000), size_t(8191) }) {
        // With i = 1, image[2] is 7 from the second half and image[3] is 3 from the first.
        EXPECT_EQ(image[2 * i], uint8_t(i * 7));
        EXPECT_EQ(image[2 * i + 1], uint8_t(i * 3));
    }
    file[9] = 0xBC;
    EXPECT_EQ(deinterleave(file).size(), file.size()) << "without the marker the file is taken whole";
}

TEST(MdCartridge, RegionFromTheHeader)
{
    struct Case {
        char const* field;
        MdRegion region;
    } const cases[] = {
        { "JUE", MdRegion::America }, { "E  ", MdRegion::Europe }, { "J  ", MdRegion::Japan },
        { "EJ ", MdRegion::Japan },   { "1  ", MdRegion::Japan },  { "8  ", MdRegion::Europe },
        { "4  ", MdRegion::America }, { "2  ", MdRegion::America }, { "   ", MdRegion::America },
        { "A  ", MdRegion::Europe },  { "a  ", MdRegion::Europe }, { "B  ", MdRegion::Japan },
        { "F  ", MdRegion::America }, { "G  ", MdRegion::America }, { "\xC3\xA9 ", MdRegion::America },
    };
    // Lowercase 'a' is taken like 'A', and a field matching none of the cases shown, blank, 'G' or
    // non-ASCII, falls back to America.
    for (auto const& c : cases) {
        MdRom rom;
        rom.region(c.field);
        EXPECT_EQ(detect_region(rom.bytes), c.region) << c.field;
    }
}

TEST(MdCartridge, SramFromTheHeader)
{
    struct Case {
        uint8_t type;
        uint32_t start, end;
        size_t size; // 0: none
        bool odd, even;
    } const cases[] = {
        { 0xF8, 0x200001, 0x203FFF, 8192, true, false },
        { 0xE0, 0x200000, 0x20FFFF, 65536, false, false },
        { 0xE0, 0x200001, 0x20FFFF, 32768, true, false },
        { 0xF0, 0x200000, 0x203FFF, 8192, false, true },
        { 0xF8, 0x200001, 0x200001, 0, false, false },
        { 0xF8, 0x200001, 0x200000, 0, false, false },
        { 0xE0, 0x200000, 0x300000, 0, false, false }, // more than a megabyte apart
        // The top byte of each address is ignored.
        { 0xE0, 0xAB200000, 0xCD20FFFF, 65536, false, false },
    };
    for (auto const& c : cases) {
        MdRom rom;
        rom.sram(c.type, c.start, c.end);
        auto sram = detect_sram(rom.bytes);
        if (c.size == 0) {
            EXPECT_FALSE(sram) << std::hex << c.start;
            continue;
        }
        ASSERT_TRUE(sram) << std::hex << c.start;
        EXPECT_EQ(sram->bytes.size(), c.size);
        EXPECT_EQ(sram->odd_lane, c.odd);
        EXPECT_EQ(sram->even_lane, c.even);
        // New SRAM starts filled with 0xFF.
        EXPECT_EQ(sram->bytes[0], 0xFF);
    }
}

TEST(MdCartridge, LargeRomsHideTheSramAndGetBankRegisters)
{
    struct Case {
        size_t size;
        bool mapped, mapper;
    } const cases[] = {
        { 0x200000, true, false },
        { 0x200001, false, false },
        { 0x400000, false, false },
        { 0x400001, false, true },
    };
    for (auto const& c : cases) {
        MdRom rom(c.size);
        rom.sram(0xF8, 0x200001, 0x203FFF);
        auto cart = load_cartridge(rom.bytes);
        ASSERT_TRUE(cart.ok());
        EXPECT_EQ(cart.value().sram->mapped, c.mapped) << c.size;
        EXPECT_EQ(cart.value().mapper_present, c.mapper) << c.size;
    }
}
