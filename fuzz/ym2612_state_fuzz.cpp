// Feeds arbitrary bytes to the FM synthesiser's state reader, then plays the rest of the input
// as port accesses (two bytes each: the port and its value, with a little time between) and
// runs a frame's worth of samples.
#include "fuzz/seeds.h"
#include "ym2612/lib.h"

#include <cstddef>
#include <cstdint>

namespace {

// A state, then port accesses: one channel set up and keyed on, the timers, the DAC.
vorla::fuzz::Seeds seeds()
{
    // (register, value) pairs for part I.
    static constexpr uint8_t registers[][2] = { { 0x22, 0x0B }, { 0x30, 0x71 }, { 0x40, 0x23 }, { 0x50, 0x5F },
        { 0x60, 0x05 }, { 0x70, 0x02 }, { 0x80, 0x11 }, { 0x90, 0x00 }, { 0xA4, 0x22 }, { 0xA0, 0x69 }, { 0xB0, 0x32 },
        { 0xB4, 0xC0 }, { 0x24, 0xF0 }, { 0x27, 0x15 }, { 0x28, 0xF0 }, { 0x2B, 0x80 }, { 0x2A, 0x40 } };
    std::vector<uint8_t> accesses;
    for (auto const& pair : registers) {
        // Port 0 (address) and port 1 (data), a little time before each.
        accesses.insert(accesses.end(), { uint8_t(40 << 2 | 0), pair[0], uint8_t(40 << 2 | 1), pair[1] });
    }
    accesses.insert(accesses.end(), { uint8_t(63 << 2 | 2), 0 }); // a status read
    vorla::fuzz::Seeds out;
    for (int played : { 0, 1 }) {
        vorla::ym2612::Ym2612 chip;
        chip.reset();
        std::vector<float> samples;
        if (played) {
            for (size_t i = 0; i + 1 < accesses.size(); i += 2)
                chip.write(accesses[i] & 3, accesses[i + 1]);
            chip.advance(3000, samples);
        }
        std::vector<uint8_t> bytes;
        vorla::core::StateWriter writer(bytes);
        chip.save_state(writer);
        bytes.insert(bytes.end(), accesses.begin(), accesses.end());
        out.push_back({ played ? "keyed-on" : "reset", std::move(bytes) });
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static vorla::ym2612::Ym2612 chip;
    static std::vector<float> out;
    chip.reset();
    vorla::core::StateReader reader({ data, size });
    (void)chip.load_state(reader);
    out.clear();
    for (size_t i = reader.position(); i + 1 < size; i += 2) {
        chip.advance(data[i] >> 2, out);
        if (data[i] & 2)
            (void)chip.read_status();
        else
            chip.write(data[i] & 3, data[i + 1]);
    }
    chip.advance(20000, out);
    return 0;
}
