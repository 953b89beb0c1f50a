// Feeds arbitrary bytes to the cartridge loader, then, when an image loads, the same bytes as
// a cartridge state, and pokes the mapper and the bank tables the way the machine does.
#include "nes/cart.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto cart = vorla::nes::Cart::create({ data, size });
    if (!cart)
        return 0;
    vorla::core::StateReader reader({ data, size });
    (void)cart->load_state(reader);

    // Every table entry must stay readable whatever the state and the writes did.
    uint8_t sum = 0;
    for (size_t i = 0; i + 3 <= size && i < 96; i += 3) {
        uint16_t address = uint16_t(0x4020 + ((data[i] << 8 | data[i + 1]) % 0xBFE0));
        cart->cpu_write(address, data[i + 2], i);
        cart->ppu_address(uint16_t((data[i] << 8 | data[i + 2]) & 0x3FFF), i * 3);
        for (uint32_t window = 0; window < 8; ++window) {
            sum ^= cart->prg_byte(uint16_t(0x8000 + window * 0x1000 + 0xFFF));
            sum ^= cart->read_chr(uint16_t(window * 0x400 + 0x3FF));
            sum ^= cart->read_nametable(uint16_t(0x2000 + window * 0x400 + 0x3FF));
            sum ^= cart->read_prg_ram(uint16_t(0x6000 + window * 0x400 + 0x3FF), 0);
        }
    }
    (void)cart->irq_hint();
    std::vector<uint8_t> out;
    vorla::core::StateWriter writer(out);
    cart->save_state(writer);
    return sum == 0x100; // never; keeps the reads
}
