#pragma once

// Shared by the cartridge and mapper tests: build a cartridge from a spec and read its bank
// tables back as bank numbers.

#include "nes/cart.h"
#include "support/ines_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace vorla::test {

inline nes::Cart make_cart(InesSpec const& spec)
{
    auto image = ines_image(spec);
    auto cart = nes::Cart::create(image);
    if (!cart)
        ADD_FAILURE() << cart.error().text();
    return std::move(cart).value();
}

// 8 KiB bank number of each PRG window.
inline std::array<uint32_t, 4> prg_windows(nes::CartBoard const& cart)
{
    std::array<uint32_t, 4> banks {};
    for (size_t w = 0; w < 4; ++w)
        banks[w] = cart.prg_banks[w] / 8192;
    return banks;
}

// 1 KiB bank number of each CHR window.
inline std::array<uint32_t, 8> chr_windows(nes::CartBoard const& cart)
{
    std::array<uint32_t, 8> banks {};
    for (size_t w = 0; w < 8; ++w)
        banks[w] = cart.chr_banks[w] / 1024;
    return banks;
}

struct Write {
    uint16_t address;
    uint8_t value;
};

// Writes on cycles far apart, as separate instructions would make them.
inline void write_all(nes::Cart& cart, std::vector<Write> const& writes)
{
    uint64_t cycle = 100;
    for (auto write : writes) {
        cart.cpu_write(write.address, write.value, cycle);
        cycle += 10;
    }
}

inline std::vector<uint8_t> saved(nes::Cart const& cart)
{
    std::vector<uint8_t> out;
    core::StateWriter writer(out);
    cart.save_state(writer);
    return out;
}

}
