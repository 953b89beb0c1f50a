// Feeds arbitrary bytes to the Game Boy cartridge loader, runs the first few thousand
// instructions of whatever code the image holds (whole frames cost too much per input) and
// loads battery bytes into it. Input: a 16-bit little-endian image length,
// the image, then the battery bytes.
#include "fuzz/seeds.h"
#include "gb/lib.h"
#include "rom_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Small cartridges: a plain one, a colour one with banked RAM, and one with a clock whose
// battery holds RAM and the clock footer.
vorla::fuzz::Seeds seeds()
{
    // The bank marker at 0x4010 into NR13 and SCX, over and over: the sound and the picture move.
    static constexpr uint8_t program[] = { 0xFA, 0x10, 0x40, 0xE0, 0x13, 0xE0, 0x43, 0x18, 0xF7 };
    auto seed = [](char const* name, vorla::test::GbImage spec, uint64_t extra, uint64_t battery) {
        auto image = vorla::test::build_image(spec);
        // The length's low bit chooses colour hardware, its high byte the buttons.
        image.resize(image.size() + extra, 0);
        std::vector<uint8_t> bytes;
        vorla::fuzz::append_u16(bytes, uint32_t(image.size()));
        vorla::fuzz::append(bytes, image);
        for (uint64_t i = 0; i < battery; ++i)
            bytes.push_back(uint8_t(i * 7));
        return vorla::fuzz::Seed { name, std::move(bytes) };
    };
    return {
        seed("rom-only", { .program = program }, 0, 0),
        seed("colour-mbc5-ram", { .type = 0x1B, .ram_code = 2, .colour_flag = 0x80, .program = program }, 1, 8192),
        seed("mbc3-clock-battery", { .type = 0x10, .ram_code = 1, .program = program }, 0, 2048 + 48),
    };
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t image_size = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
    std::span<uint8_t const> image(data + 2, image_size);
    std::span<uint8_t const> battery(data + 2 + image_size, size - 2 - image_size);

    auto core = vorla::gb::GameBoyCore::build(image, (data[0] & 1) != 0, [] { return std::optional<uint64_t>(1'700'000'000); });
    if (!core)
        return 0;
    (*core)->load_battery(battery);
    vorla::gb::GameBoyCore& machine = **core;
    machine.set_buttons(uint8_t(data[1]));
    for (int i = 0; i < 2000; ++i)
        machine.cpu.step(machine.hw);
    (void)(*core)->battery();
    std::vector<uint8_t> state;
    (*core)->save_state(state);
    return 0;
}
