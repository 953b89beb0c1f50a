#include "md/cartridge.h"

namespace vorla::md {

namespace {

bool is_interleaved(std::span<uint8_t const> file)
{
    return file.size() > smd_header_size && file.size() % smd_block_size == smd_header_size
        && file[8] == 0xAA && file[9] == 0xBB;
}

uint32_t read_be24(std::span<uint8_t const> image, uint64_t at)
{
    return uint32_t(image[at]) << 16 | uint32_t(image[at + 1]) << 8 | image[at + 2];
}

}

std::vector<uint8_t> deinterleave(std::span<uint8_t const> file)
{
    if (!is_interleaved(file))
        return { file.begin(), file.end() };
    auto blocks = file.subspan(smd_header_size);
    std::vector<uint8_t> image(blocks.size());
    constexpr uint64_t half = smd_block_size / 2;
    for (uint64_t block = 0; block < blocks.size(); block += smd_block_size) {
        for (uint64_t i = 0; i < half; ++i) {
            image[block + 2 * i + 1] = blocks[block + i];
            image[block + 2 * i] = blocks[block + half + i];
        }
    }
    return image;
}

MdRegion detect_region(std::span<uint8_t const> image)
{
    auto field = image.subspan(0x1F0, 3);
    auto contains = [&](uint8_t letter) {
        for (auto byte : field)
            if (byte == letter)
                return true;
        return false;
    };
    // Letters first, in this order, so "JUE" plays as an American cartridge.
    if (contains('U'))
        return MdRegion::America;
    if (contains('J'))
        return MdRegion::Japan;
    if (contains('E'))
        return MdRegion::Europe;

    // Otherwise the first character is a hex digit of region bits (1 Japan, 4 America,
    // 8 Europe). A byte that is not plain ASCII decodes to a character far above 'F', so it
    // falls to America with every value that has bit 2 or a bit above 3.
    uint32_t first = field[0];
    if (first >= 0x80)
        return MdRegion::America;
    uint32_t digit = first < ':' ? first - '0' : ((first - 'A') & ~0x20u) + 10;
    if (digit & ~0xBu)
        return MdRegion::America;
    if (digit & 1)
        return MdRegion::Japan;
    if (digit & 8)
        return MdRegion::Europe;
    return MdRegion::America;
}

std::optional<Sram> detect_sram(std::span<uint8_t const> image)
{
    if (image[0x1B0] != 'R' || image[0x1B1] != 'A')
        return std::nullopt;
    // The header holds 32-bit addresses; the top byte is ignored.
    uint32_t start = read_be24(image, 0x1B5);
    uint32_t end = read_be24(image, 0x1B9);
    if (end <= start || end - start > 0xFFFFF)
        return std::nullopt;

    Sram sram;
    sram.start = start;
    sram.end = end;
    switch (image[0x1B2] & 0x18) {
    case 0x18:
        sram.odd_lane = true;
        break;
    case 0x10:
        sram.even_lane = true;
        break;
    default:
        sram.odd_lane = (start & 1) != 0;
        break;
    }
    uint32_t size = (sram.odd_lane || sram.even_lane) ? ((end - start) >> 1) + 1 : (end - start) + 1;
    sram.bytes.assign(size, 0xFF);
    return sram;
}

Result<Cartridge, core::LoadError> load_cartridge(std::span<uint8_t const> file)
{
    Cartridge cart;
    cart.rom = deinterleave(file);
    if (cart.rom.size() < 512)
        return fail(core::LoadError::corrupt("too small for a Mega Drive cartridge"));
    cart.region = detect_region(cart.rom);
    cart.sram = detect_sram(cart.rom);
    if (cart.sram)
        cart.sram->mapped = sram_mapped_at_power_on(cart.rom.size());
    cart.mapper_present = cart.rom.size() > 0x400000;
    return cart;
}

}
