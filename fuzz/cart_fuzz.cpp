// Feeds arbitrary bytes to the cartridge loader and its state reader, then pokes the mapper
// and reads through every bank table the way the machine does. Input: a 16-bit little-endian
// image length, the image, then the cartridge state.
#include "fuzz/seeds.h"
#include "nes/cart.h"
#include "support/ines_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Keeps the reads from being optimised away.
volatile uint8_t cart_fuzz_sink;

namespace {

// Small images of the common boards, each with its cartridge's state after a few bank writes.
vorla::fuzz::Seeds seeds()
{
    struct Board {
        char const* name;
        vorla::test::InesSpec spec;
    };
    Board const boards[] = {
        { "nrom", { .mapper = 0, .prg_16k = 1, .chr_8k = 1 } },
        { "mmc1-chr-ram-battery", { .mapper = 1, .prg_16k = 2, .chr_8k = 0, .flags6 = 0x02 } },
        { "uxrom", { .mapper = 2, .prg_16k = 2, .chr_8k = 0 } },
        { "mmc3", { .mapper = 4, .prg_16k = 2, .chr_8k = 1 } },
        { "mmc2", { .mapper = 9, .prg_16k = 2, .chr_8k = 2 } },
    };
    vorla::fuzz::Seeds out;
    for (Board const& board : boards) {
        auto image = vorla::test::ines_image(board.spec);
        auto cart = vorla::nes::Cart::create(image);
        if (!cart)
            continue;
        for (uint16_t address : { 0x8000, 0xA001, 0xC000, 0xE000 })
            cart->cpu_write(address, uint8_t(address >> 12), 100);
        std::vector<uint8_t> bytes;
        vorla::fuzz::append_u16(bytes, uint32_t(image.size()));
        vorla::fuzz::append(bytes, image);
        vorla::core::StateWriter writer(bytes);
        cart->save_state(writer);
        out.push_back({ board.name, std::move(bytes) });
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t image_size = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
    std::span<uint8_t const> image(data + 2, image_size);
    std::span<uint8_t const> state(data + 2 + image_size, size - 2 - image_size);

    auto cart = vorla::nes::Cart::create(image);
    if (!cart)
        return 0;
    vorla::core::StateReader reader(state);
    (void)cart->load_state(reader);

    // Every table entry must stay inside its memory whatever the state and the writes did.
    uint8_t sum = 0;
    for (size_t i = 0; i + 3 <= state.size() && i < 96; i += 3) {
        uint16_t address = uint16_t(0x4020 + ((state[i] << 8 | state[i + 1]) % 0xBFE0));
        cart->cpu_write(address, state[i + 2], i);
        cart->ppu_address(uint16_t((state[i] << 8 | state[i + 2]) & 0x3FFF), i * 3);
        for (uint32_t window = 0; window < 8; ++window) {
            sum ^= cart->prg_byte(uint16_t(0x8000 + window * 0x1000 + 0xFFF));
            sum ^= cart->read_chr(uint16_t(window * 0x400 + 0x3FF));
            sum ^= cart->read_nametable(uint16_t(0x2000 + window * 0x400 + 0x3FF));
            sum ^= cart->read_prg_ram(uint16_t(0x6000 + window * 0x400 + 0x3FF), 0);
        }
    }
    cart_fuzz_sink = sum;
    (void)cart->irq_hint();
    std::vector<uint8_t> out;
    vorla::core::StateWriter writer(out);
    cart->save_state(writer);
    return 0;
}
