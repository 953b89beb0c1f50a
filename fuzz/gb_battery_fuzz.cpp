// Feeds arbitrary battery bytes to Game Boy cartridges of several kinds, then lets the clock
// run and reads the bytes back. Input: a kind selector byte, a time byte, then the battery.
#include "gb/cart.h"

#include "fuzz/seeds.h"
#include "rom_builder.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

struct Kind {
    uint8_t type;
    uint8_t ram_code;
};
constexpr std::array<Kind, 6> kinds { { { 0x0F, 0 }, { 0x10, 1 }, { 0x10, 3 }, { 0x03, 2 }, { 0x06, 0 }, { 0xFF, 4 } } };

// Battery files as the cartridges write them: a clock's footer with and without RAM, plain RAM.
vorla::fuzz::Seeds seeds()
{
    vorla::fuzz::Seeds out;
    for (uint8_t index : { 0, 1, 3 }) {
        auto cart = vorla::gb::GbCart::create(vorla::test::build_image({ .type = kinds[index].type, .ram_code = kinds[index].ram_code }));
        cart->write_control(0x0000, 0x0A);
        for (uint16_t at = 0; at < 64; ++at)
            cart->write_ram(uint16_t(0xA000 + at * 3), uint8_t(at));
        cart->tick_clock(70224 * 200);
        cart->store_clock_footer(1'700'000'000);
        std::vector<uint8_t> bytes { index, 0x21 };
        vorla::fuzz::append(bytes, cart->ram);
        out.push_back({ "kind-" + std::to_string(index), std::move(bytes) });
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 2)
        return 0;
    auto const& kind = kinds[data[0] % kinds.size()];
    auto cart = vorla::gb::GbCart::create(vorla::test::build_image({ .type = kind.type, .ram_code = kind.ram_code }));
    if (!cart)
        __builtin_trap();
    std::optional<uint64_t> now;
    if (data[1] != 0)
        now = uint64_t(data[1]) << (data[1] & 31);
    cart->load_battery({ data + 2, size - 2 }, now);
    cart->tick_clock(uint32_t(data[1]) * 70224u);
    cart->store_clock_footer(now);
    cart->write_control(0x0000, 0x0A);
    for (uint8_t bank = 0; bank < 16; ++bank) {
        cart->write_control(0x4000, bank);
        cart->write_control(0x6000, bank & 1);
        (void)cart->read_ram(uint16_t(0xA000 + bank * 0x111));
        cart->write_ram(uint16_t(0xBFFF - bank), bank);
    }
    return 0;
}
